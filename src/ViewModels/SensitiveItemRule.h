#pragma once

#include "Models/ClipModels.h"
#include "Models/SensitiveContentHandling.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>

namespace kavra {

// The model's sensitive-content rule as it stood when taken (on the GUI
// thread, AppModel::sensitiveItemRule), applied on any thread: the command
// line's listing decides its rows off the GUI thread. Gives the answers of
// AppModel::isSensitiveItem and isSensitiveItemLocked at the time it was
// taken, without the model's cache. A plain value; any thread.
struct SensitiveItemRule {
    QSet<std::int64_t> explicitlySensitiveContentIds;
    // Normalized application identifier to its capture rule's action.
    QHash<QString, AppCapturePolicyAction> appCapturePolicyIndex;
    // Sensitive content is shown only after the user's unlock, which has not been given.
    bool hidesSensitiveContent = false;

    // The item's flag, an explicit mark, or a "sensitive" rule of its application.
    bool isMarkedSensitive(const ClipListItem& item) const;
    // Marked, else the detector's verdict on its text or recognized text.
    bool isSensitive(const ClipListItem& item) const { return isMarkedSensitive(item) || textsHoldSecret(item); }
    // Sensitive and hidden until the reveal is lifted.
    bool isHidden(const ClipListItem& item) const { return hidesSensitiveContent && isSensitive(item); }

    // The detector's verdict on the item's text or recognized text.
    static bool textsHoldSecret(const ClipListItem& item);

    friend bool operator==(const SensitiveItemRule&, const SensitiveItemRule&) = default;
};

}  // namespace kavra
