#include "Services/Clipboard/ClipboardKeeperRule.h"

#include "Platform/Crypto.h"

#include <QByteArrayView>
#include <QList>

#include <utility>

namespace kavra {

namespace {
QByteArray digestOf(const QString& text) {
    return Crypto::sha256(
        QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar))));
}
}  // namespace

ClipboardKeeperRule::Offer ClipboardKeeperRule::offerOf(const QString& text, QSet<QString> types) {
    Offer offer{.length = text.size(), .types = std::move(types)};
    if (text.size() > longText)
        offer.digest = digestOf(text);
    else
        offer.text = text;
    return offer;
}

bool ClipboardKeeperRule::isSameText(const Offer& before, const Offer& now) {
    if (before.length != now.length) return false;
    return before.digest.isEmpty() ? before.text == now.text : before.digest == now.digest;
}

bool ClipboardKeeperRule::isReoffer(const PasteboardSnapshot& snapshot, const std::optional<QString>& text) {
    QSet<QString> types;
    if (snapshot.items)
        for (const PasteboardItem& item : *snapshot.items)
            for (const QString& type : item.types()) types.insert(type);
    const std::optional<Offer> before =
        std::exchange(last_, text ? std::optional<Offer>(offerOf(*text, types)) : std::optional<Offer>());
    // The new offer's digest serves the comparison: a text of megabytes is
    // hashed once.
    if (!text || !before || !isSameText(*before, *last_)) return false;
    // The keeper's offer: fewer types, every one offered before. The same
    // types again are the owner's own copy made again.
    return types.size() < before->types.size() && before->types.contains(types);
}

}  // namespace kavra
