// The names the model forwards to the capture control (pause and rules), the
// capture gate that skips the model's own clipboard writes, the explicit
// sensitive marks and the sensitive-item check.
#include "ViewModels/AppModel.h"

#include "Models/LanguageManager.h"
#include "Platform/Pasteboard.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/CaptureControl.h"
#include "ViewModels/SensitiveItemRule.h"
#include "ViewModels/StoreWorkRunners.h"

#include <algorithm>
#include <exception>

namespace kavra {

// --- Capture pause and rules, forwarded to the capture control ---

bool AppModel::isCapturePaused() const { return captureControl_->isCapturePaused(); }
void AppModel::setCapturePaused(bool value) { captureControl_->setCapturePaused(value); }
const QList<AppCapturePolicyRule>& AppModel::appCapturePolicies() const {
    return captureControl_->appCapturePolicies();
}
void AppModel::setAppCapturePolicies(QList<AppCapturePolicyRule> rules) {
    captureControl_->setAppCapturePolicies(std::move(rules));
}
void AppModel::upsertAppCapturePolicy(const QString& bundleId, const std::optional<QString>& appName,
                                      AppCapturePolicyAction action) {
    captureControl_->upsertAppCapturePolicy(bundleId, appName, action);
}
void AppModel::removeAppCapturePolicy(const QString& bundleId) { captureControl_->removeAppCapturePolicy(bundleId); }
void AppModel::clearAppCapturePolicies() { captureControl_->clearAppCapturePolicies(); }
std::optional<AppCapturePolicyAction> AppModel::appCapturePolicyAction(const std::optional<QString>& bundleId) const {
    return captureControl_->appCapturePolicyAction(bundleId);
}
const QHash<QString, AppCapturePolicyAction>& AppModel::appCapturePolicyIndex() const {
    return captureControl_->appCapturePolicyIndex();
}
QString AppModel::normalizeBundleId(const QString& bundleId) { return CaptureControl::normalizeBundleId(bundleId); }
QList<AppCapturePolicyRule> AppModel::loadAppCapturePolicies(const std::optional<QByteArray>& data) {
    return CaptureControl::loadAppCapturePolicies(data);
}
QList<AppCapturePolicyRule> AppModel::normalizedAppCapturePolicies(const QList<AppCapturePolicyRule>& rules) {
    return CaptureControl::normalizedAppCapturePolicies(rules);
}

// An empty answer equals no action, so an app without a rule, or a clip without a bundle id that
// gets none, is not ignored.
bool AppModel::shouldIgnoreClipboard(const std::optional<QString>& bundleId) const {
    return appCapturePolicyAction(bundleId) == AppCapturePolicyAction::ignore;
}

// One look-up gives one action, so under the same rules an app is either ignored or sensitive, not
// both. isSensitiveItem asks the same question for clips already stored.
bool AppModel::shouldTreatClipboardAsSensitive(const std::optional<QString>& bundleId) const {
    return appCapturePolicyAction(bundleId) == AppCapturePolicyAction::sensitive;
}

bool AppModel::shouldIgnoreMarkedSensitiveClipboard() const {
    return sensitiveMarkerHandling() == SensitiveClipboardMarkerHandling::ignore;
}

// --- Capture gate ---

bool AppModel::shouldCaptureClipboard(std::optional<std::int64_t> pasteboardChangeCount) {
    // With no change count there is nothing to compare, so the pending entries stay as they are
    // and the pause alone decides.
    if (!suppressedPasteboardChangeCounts_.empty() && pasteboardChangeCount) {
        auto& pending = suppressedPasteboardChangeCounts_;
        // Looked up before the erase below, which removes the entry itself. With {5, 8, 11}
        // pending, change 8 is ours: 5 and 8 go, 11 stays, and the answer is false. Change 9 is
        // not ours: 5 and 8 go as well, 11 stays, and the pause decides.
        const bool own = pending.contains(*pasteboardChangeCount);
        // Writes of ours older than this change were seen already or replaced.
        pending.erase(pending.begin(), pending.upper_bound(own ? *pasteboardChangeCount : *pasteboardChangeCount - 1));
        // The entry is used up by now, so a second question about the same change would no longer
        // find it. Ask once per change.
        if (own) return false;
    }
    // Tested last, so that our own writes leave the pending set during a pause too.
    return !captureControl_->isCapturePaused();
}

// Takes the count noted by markPasteboardWrite, so it has to run after that call, as
// writePreparedCopy does. Before the first noted write it falls back to the pasteboard's present
// count, or to 0 without a pasteboard.
void AppModel::suppressNextClipboardCaptureEvent() {
    suppressedPasteboardChangeCounts_.insert(
        lastPasteboardWriteChangeCount_ ? *lastPasteboardWriteChangeCount_ : (pasteboard_ ? pasteboard_->changeCount() : 0));
}

// --- Explicit marks ---

void AppModel::invalidateSensitiveItemCache(std::int64_t contentId) {
    // A clip can have two verdicts, one from its list form and one from its fully loaded form.
    // Both must go, or the other form would still answer with the old one.
    sensitiveItemCache_.remove(SensitivityCacheKey{.contentId = contentId, .hydrated = false});
    sensitiveItemCache_.remove(SensitivityCacheKey{.contentId = contentId, .hydrated = true});
}

void AppModel::markContentSensitive(std::int64_t contentId) { setContentSensitiveMark(contentId, true); }

void AppModel::removeSensitiveContentMark(std::int64_t contentId) { setContentSensitiveMark(contentId, false); }

// Ids below 1 are ignored. The set is changed on a copy and handed to the setter whole. The store
// is written last, and just for toStore; other callers change the mark in memory alone.
void AppModel::setContentSensitiveMark(std::int64_t contentId, bool isSensitive, SensitiveMarkWrite write) {
    if (contentId < 1) return;
    QSet<std::int64_t> ids = explicitlySensitiveContentIds_;
    if (isSensitive)
        ids.insert(contentId);
    else
        ids.remove(contentId);
    setExplicitlySensitiveContentIds(std::move(ids));
    invalidateSensitiveItemCache(contentId);
    if (write == SensitiveMarkWrite::toStore) writeContentSensitiveFlag(contentId, isSensitive);
}

// Changes memory only and writes nothing to the store. The setter runs once for the whole batch,
// however many ids it holds.
void AppModel::removeSensitiveContentMarks(const QSet<std::int64_t>& contentIds) {
    if (contentIds.isEmpty()) return;
    QSet<std::int64_t> ids = explicitlySensitiveContentIds_;
    for (const std::int64_t id : contentIds) ids.remove(id);
    setExplicitlySensitiveContentIds(std::move(ids));
    for (const std::int64_t id : contentIds) invalidateSensitiveItemCache(id);
}

// Without a store the mark lives in memory only. The work holds its own share of the store, which
// keeps it alive until the write is done.
void AppModel::writeContentSensitiveFlag(std::int64_t contentId, bool isSensitive) {
    if (!store_) return;
    // Off the main thread: the store queue may be busy with a long search.
    // The in-memory mark already answers isSensitiveItem meanwhile.
    std::shared_ptr<ClipStoring> store = store_;
    storeWorkRunners_->runStoreWork<std::optional<QString>>(
        this, "sensitive mark",
        [store = std::move(store), contentId, isSensitive]() mutable -> std::optional<QString> {
            try {
                store->setContentSensitive(contentId, isSensitive);
                return std::nullopt;
            } catch (const std::exception& error) {
                // The failure travels back as a value, its text copied while the exception still
                // exists, so that the second function can show it. An empty optional means
                // success.
                return QString::fromUtf8(error.what());
            }
        },
        [this, isSensitive](std::optional<QString> failure) {
            if (!failure) return;
            showTransientError(isSensitive ? localized("Failed to mark clip sensitive: %@", {*failure})
                                           : localized("Failed to update sensitive flag: %@", {*failure}));
        });
}

// --- Sensitive items ---

bool AppModel::isSensitiveItem(const ClipListItem& item) {
    // The flag, the explicit mark and the app rule are asked before the cache and are not stored
    // in it, so a change to one of them counts at the next call.
    if (item.isSensitive) return true;
    if (explicitlySensitiveContentIds_.contains(item.contentId)) return true;
    if (appCapturePolicyAction(item.appBundle) == AppCapturePolicyAction::sensitive) return true;
    const SensitivityCacheKey key{.contentId = item.contentId, .hydrated = item.isFullyHydrated};
    // This tests whether a verdict is cached, not what it says: a cached false also returns here
    // and saves reading the texts again.
    if (const auto cached = sensitiveItemCache_.value(key)) return *cached;
    const bool verdict = SensitiveItemRule::textsHoldSecret(item);
    sensitiveItemCache_.insert(key, verdict, 1);
    return verdict;
}

bool AppModel::isSensitiveItemLocked(const ClipListItem& item) {
    // The two cheap tests come first; isSensitiveItem may have to search the clip's texts and runs
    // only while reveals are locked.
    return sensitiveRevealRequiresAuth() && !sensitiveRevealUnlocked() && isSensitiveItem(item);
}

SensitiveItemRule AppModel::sensitiveItemRule() const {
    // The lock condition is the one isSensitiveItemLocked uses; a change to either must be made in
    // both.
    return {
        .explicitlySensitiveContentIds = explicitlySensitiveContentIds_,
        .appCapturePolicyIndex = captureControl_->appCapturePolicyIndex(),
        .hidesSensitiveContent = sensitiveRevealRequiresAuth() && !sensitiveRevealUnlocked(),
    };
}

}  // namespace kavra
