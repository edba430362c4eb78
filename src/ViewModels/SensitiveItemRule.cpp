/*
 * Decides whether a clip is sensitive: cheap lookups of marks and application rules stand apart
 * from the detector's scan of its texts.
 */
#include "ViewModels/SensitiveItemRule.h"

#include "Services/Security/SensitiveContentDetector.h"
#include "ViewModels/CaptureControl.h"

#include <optional>

namespace kavra {

bool SensitiveItemRule::isMarkedSensitive(const ClipListItem& item) const {
    if (item.isSensitive || explicitlySensitiveContentIds.contains(item.contentId)) return true;
    if (!item.appBundle) return false;
    // The index holds normalized identifiers, so an identifier looked up as it stands could miss
    // its rule.
    const auto found = appCapturePolicyIndex.constFind(CaptureControl::normalizeBundleId(*item.appBundle));
    return found != appCapturePolicyIndex.constEnd() && *found == AppCapturePolicyAction::sensitive;
}

bool SensitiveItemRule::textsHoldSecret(const ClipListItem& item) {
    const auto holdsSecret = [](const std::optional<QString>& text) {
        return text && SensitiveContentDetector::containsSensitiveData(*text);
    };
    return holdsSecret(item.textContent) || holdsSecret(item.ocrText);
}

}  // namespace kavra
