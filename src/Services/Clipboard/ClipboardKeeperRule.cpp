#include "Services/Clipboard/ClipboardKeeperRule.h"

#include <QList>

#include <utility>

namespace kavra {

bool ClipboardKeeperRule::isReoffer(const PasteboardSnapshot& snapshot, const std::optional<QString>& text) {
    QSet<QString> types;
    if (snapshot.items)
        for (const PasteboardItem& item : *snapshot.items)
            for (const QString& type : item.types()) types.insert(type);
    const std::optional<Offer> before = std::exchange(
        last_, text ? std::optional<Offer>(Offer{.text = *text, .types = types}) : std::optional<Offer>());
    if (!text || !before || before->text != *text) return false;
    // The keeper's offer: fewer types, every one offered before. The same
    // types again are the owner's own copy made again.
    return types.size() < before->types.size() && before->types.contains(types);
}

}  // namespace kavra
