#pragma once

#include "Platform/PasteboardItem.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavra {

// Tells a clipboard keeper's re-offer from a copy. When the application that
// copied text quits, the compositor (mutter) or an X11 clipboard manager
// puts what it saved of that text back on the clipboard under a new owner,
// with no copy by the user. What it saved is a part of what was offered: the
// same text under fewer types. So a text change is a re-offer when the last
// change that gave content had the same text and its types were a strict
// superset of this change's; changes that gave nothing (unreadable, cleared)
// may lie between. Used by one thread at a time.
class ClipboardKeeperRule {
public:
    // Whether `snapshot`, a change that gave content (`text` when it is
    // text; none for an image or files), is a keeper's re-offer. It becomes
    // the change the next one is compared with. Changes that gave nothing
    // are not passed in.
    bool isReoffer(const PasteboardSnapshot& snapshot, const std::optional<QString>& text);

private:
    // A long text is kept as its digest: held whole, a copied text of
    // megabytes would stay in memory until the next copy.
    static constexpr qsizetype longText = 64 * 1024;
    struct Offer {
        QString text;       // a short one
        QByteArray digest;  // a long one's (SHA-256)
        qsizetype length = 0;
        QSet<QString> types;
    };
    static Offer offerOf(const QString& text, QSet<QString> types);
    static bool isSameText(const Offer& before, const Offer& now);
    std::optional<Offer> last_;
};

}  // namespace kavra
