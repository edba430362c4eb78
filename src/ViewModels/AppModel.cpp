// The model's state: the observers of the store, the monitor, the lock flag
// and the migration flag, the paste flags and queue, the sidebar's list, and
// a few derived values.
#include "ViewModels/AppModel.h"

#include "Platform/DeviceOwnerAuthenticator.h"
#include "Platform/FileRevealing.h"
#include "Platform/IdleTime.h"
#include "Platform/OwnInputIdleTime.h"
#include "Platform/Pasteboard.h"
#include "Platform/SoundPlayer.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/CaptureControl.h"
#include "ViewModels/PasteQueueState.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/StoreWorkRunners.h"
#include "ViewModels/VaultLock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace kavra {

// Running work is outdated first, then the timers and the monitor are stopped, and only then are
// the stores let go. The store's callback is removed before its release because other holders may
// keep the store alive longer than the model.
AppModel::~AppModel() {
    advanceRecognitionEpoch();
    advanceMigrationGeneration();  // a running switch stops at its next clip
    historyRetentionCleanupTimer_.cancel();
    freedMemoryRelease_.cancel();
    if (monitor_) monitor_->stop();
    if (store_) store_->setOnPutOffIndexingDone(nullptr);
    releaseOffMainThread(std::move(store_));
    releaseOffMainThread(std::move(pendingMigrationSourceStore_));
}

// The lock state lives in vaultLock_ alone; the model keeps no copy that could fall out of step.
bool AppModel::isUnlocked() const { return vaultLock_->isUnlocked(); }
bool AppModel::needsSetup() const { return vaultLock_->needsSetup(); }
bool AppModel::needsReauthentication() const { return vaultLock_->needsReauthentication(); }
bool AppModel::isUnlockInProgress() const { return vaultLock_->isUnlockInProgress(); }

// If this is the last reference, the store's destructor runs on a pool thread and does not hold up
// the main one. If others still hold the store, only this reference goes. The lambda is mutable so
// that it can reset its captured pointer.
void AppModel::releaseOffMainThread(std::shared_ptr<ClipStoring> store) {
    if (!store) return;
    QThreadPool::globalInstance()->start([store = std::move(store)]() mutable { store.reset(); });
}

void AppModel::setUnlocked(bool unlocked) {
    // A false return ends the call, so the generation and the epoch advance only for a change the
    // lock took up.
    if (!vaultLock_->setUnlocked(unlocked)) return;
    ++clipboardStoreGeneration_;
    advanceRecognitionEpoch();
    // Locking drops the waiting paste and the queue; unlocking has nothing to drop.
    if (!unlocked) {
        cancelPendingAutomaticPaste();
        clearPasteQueue();
    }
}

// Swaps the store and resets what was derived from the old one: waiting pastes, the queue, both
// caches and the explicitly sensitive ids. Passing the store already in use skips the release but
// still performs these resets and advances the generation. Null is accepted and leaves the model
// without a store.
void AppModel::setStore(std::shared_ptr<ClipStoring> store) {
    std::shared_ptr<ClipStoring> previous = std::exchange(store_, std::move(store));
    if (previous != store_) {
        // A store let go of announces nothing more.
        if (previous) previous->setOnPutOffIndexingDone(nullptr);
        releaseOffMainThread(std::move(previous));
    }
    // Delivered as a copy's write is: posted from the store's thread.
    if (store_) {
        // Both captures are weak. A strong pointer to the store inside its own callback would keep
        // it alive for good, and the QPointer turns null when the model is destroyed before the
        // posted work runs.
        store_->setOnPutOffIndexingDone([model = QPointer<AppModel>(this), store = std::weak_ptr<ClipStoring>(store_)] {
            postToMainThread([model, store] {
                // Compares ownership, not addresses: neither pointer is locked, so the check does
                // not prolong a store's life, and a new store that happens to sit at a freed one's
                // address does not match.
                const auto same = [](const std::weak_ptr<ClipStoring>& a, const std::shared_ptr<ClipStoring>& b) {
                    return !a.owner_before(b) && !b.owner_before(a);
                };
                // Tested on the main thread when the work runs, not when it is posted, because the
                // store may have been replaced or the model destroyed in between.
                if (!model || !model->store_ || !same(store, model->store_)) return;
                model->rerunSearchesForActiveSurfaces();
                model->releaseFreedMemorySoon();
            });
        });
    }
    ++clipboardStoreGeneration_;
    advanceRecognitionEpoch();
    cancelPendingAutomaticPaste();
    clearPasteQueue();
    eventDetailsCache_.clear();
    sensitiveItemCache_.clear();
    setExplicitlySensitiveContentIds({});
    // What the old store refused is no longer so.
    if (captureFailureBanner_ && errorMessage() == captureFailureBanner_) setErrorMessage(std::nullopt);
    // Forgotten in either case. The banner itself was cleared only if it still showed this text,
    // so another error set since then stays on screen.
    captureFailureBanner_.reset();
}

void AppModel::setMonitor(std::unique_ptr<ClipboardMonitor> monitor) {
    monitor_ = std::move(monitor);
    // Advances on each call, including one that sets null, so a number handed to an earlier
    // capture handler no longer matches.
    ++clipboardMonitorGeneration_;
}

void AppModel::setPendingMigrationSourceStore(std::shared_ptr<ClipStoring> store) {
    std::shared_ptr<ClipStoring> previous = std::exchange(pendingMigrationSourceStore_, std::move(store));
    // Setting the same store again must not release it as if it had been replaced.
    if (previous != pendingMigrationSourceStore_) releaseOffMainThread(std::move(previous));
}

void AppModel::setMigrating(bool value) {
    storageState_->setMigrating(value);
    // Starting a migration drops the waiting paste and the queue; ending it does not bring them
    // back.
    if (value) {
        cancelPendingAutomaticPaste();
        clearPasteQueue();
    }
}

bool AppModel::isMigrationImportActive() const {
    // A source store still held counts as active by itself. Without one, the migrating flag counts
    // only until the migration is marked finished, so a finished migration whose flag is still up
    // does not block monitoring.
    return pendingMigrationSourceStore_ != nullptr || (isMigrating() && !migrationFinished());
}

void AppModel::postToMainThread(std::function<void()> work) {
    // Queued even when called from the main thread, so the work runs after the current call
    // returns. Its context is the application and not a model, so the work itself has to check
    // that whatever it uses still exists.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void AppModel::startClipboardMonitoring() {
    if (isUITestMode()) return;
    // Calling this again while a monitor exists does nothing, so it can be called whenever one of
    // the conditions may have changed.
    if (monitor_ || !isUnlocked() || isMigrationImportActive()) return;
    // The handler is built before setMonitor() advances the generation, hence the plus one: at
    // generation 4 it gets 5, the value in force once the monitor is installed. If the factory
    // returns null, the generation stays at 4.
    auto monitor = dependencies_.clipboardMonitorFactory(makeCaptureHandler(clipboardMonitorGeneration_ + 1));
    if (!monitor) return;
    setMonitor(std::move(monitor));
    // Started only after setMonitor(), so the generation already matches the handler's when the
    // first capture arrives.
    monitor_->start();
}

// --- Paste flags and queue ---

bool AppModel::isQueueOperationInFlight() const { return pasteQueueState_->isQueueOperationInFlight(); }
bool AppModel::isSidebarPasteInFlight() const { return pasteQueueState_->isSidebarPasteInFlight(); }
qint64 AppModel::lastPasteboardWriteToken() const { return pasteQueueState_->lastPasteboardWriteToken(); }
const PasteQueue& AppModel::pasteQueue() const { return pasteQueueState_->pasteQueue(); }
bool AppModel::isPasteQueueExpanded() const { return pasteQueueState_->isPasteQueueExpanded(); }

// The token tells which operation is running, while the flag only says that one is. Setting both
// here keeps them in step; an empty token ends the operation.
void AppModel::setQueueOperation(std::optional<QUuid> token) {
    queueOperationToken_ = token;
    pasteQueueState_->setQueueOperationInFlight(token.has_value());
}

void AppModel::setSidebarPasteOperation(std::optional<QUuid> token) {
    sidebarPasteOperationToken_ = token;
    pasteQueueState_->setSidebarPasteInFlight(token.has_value());
}

void AppModel::setPasteQueue(PasteQueue queue) { pasteQueueState_->setPasteQueue(std::move(queue)); }

void AppModel::setPasteQueueExpanded(bool value) { pasteQueueState_->setPasteQueueExpanded(value); }

// Also ends whichever queue operation is running, since its entries are gone. Compare
// cancelPendingAutomaticPaste(), which keeps the queue.
void AppModel::clearPasteQueue() {
    setPasteQueue(PasteQueue());
    queuePasteOperationToken_.reset();
    setQueueOperation(std::nullopt);
}

void AppModel::cancelPendingAutomaticPaste() {
    setSidebarPasteOperation(std::nullopt);
    // Ends the queue operation only if it is the paste being cancelled. With both tokens equal to
    // A it ends; with paste token A and operation token B, B goes on. The first test is needed
    // because two empty tokens also compare equal.
    if (queuePasteOperationToken_ && queuePasteOperationToken_ == queueOperationToken_) setQueueOperation(std::nullopt);
    queuePasteOperationToken_.reset();
}

SidebarPasting& AppModel::sidebarPasting() const { return *sidebarPasting_; }

// --- Sidebar ---

void AppModel::setSidebarKeyboardActive(bool value) {
    assign(sidebarKeyboardActive_, value, &AppModel::sidebarKeyboardActiveChanged);
}

void AppModel::setSidebarFocusToken(qint64 value) {
    assign(sidebarFocusToken_, value, &AppModel::sidebarFocusTokenChanged);
}

void AppModel::setSidebarSearchBarFocused(bool value) {
    assign(sidebarSearchBarFocused_, value, &AppModel::sidebarSearchBarFocusedChanged);
}

void AppModel::setCurrentShortcutDisplayString(const QString& text) {
    // Announced on every call, also when the text is the same.
    currentShortcutDisplayString_ = text;
    emit currentShortcutDisplayStringChanged();
}

void AppModel::releaseHiddenSidebarResults() {
    // The index, the event id and the id set describe one selection, so they are reset together,
    // before the results they refer to are let go.
    sidebarHasExplicitSelection_ = false;
    sidebarSelectedIndex_ = 0;
    sidebarSelectedEventId_.reset();
    sidebarSelectedIds_.clear();
    setSidebarSearchBarFocused(false);
    sidebarSelectionInvalidated_ = false;
    sidebarResults_->releaseTransientResults(QueryReset::clear);
}

void AppModel::refreshRecentResultsForActiveSurfaces() {
    // A visibility callback that was not set counts as a hidden window. UI test mode refreshes
    // regardless.
    if (isUITestMode() || (isMainWindowVisible_ && isMainWindowVisible_())) {
        mainResults_->refreshRecentResultsIfIdle();
        mainResultsStale_ = false;
    } else {
        // A hidden window gets no query now; mainWindowBecameVisible() catches up on the next
        // showing.
        mainResultsStale_ = true;
    }
    // While the user moves through the sidebar by keyboard with an explicit selection, the list is
    // left alone so that rows do not shift under that selection.
    if (sidebarManager_->isVisible() && !(sidebarKeyboardActive_ && sidebarHasExplicitSelection_))
        sidebarResults_->refreshRecentResultsIfIdle();
}

void AppModel::rerunSearchesForActiveSurfaces() {
    // Unlike the refresh above, this does not look at the main window's visibility and leaves the
    // stale mark as it is.
    mainResults_->rerunSearchIfShown();
    if (sidebarManager_->isVisible() && !(sidebarKeyboardActive_ && sidebarHasExplicitSelection_))
        sidebarResults_->rerunSearchIfShown();
}

void AppModel::mainWindowBecameVisible() {
    // Showing the window again with nothing missed costs no query.
    if (!mainResultsStale_) return;
    mainResults_->refreshRecentResultsIfIdle();
    mainResultsStale_ = false;
}

// --- First screens, migration, export and import progress (StorageState) ---

bool AppModel::showModePicker() const { return storageState_->showModePicker(); }
void AppModel::setShowModePicker(bool value) { storageState_->setShowModePicker(value); }
bool AppModel::showOnboarding() const { return storageState_->showOnboarding(); }
void AppModel::setShowOnboarding(bool value) { storageState_->setShowOnboarding(value); }
// Its setter, setMigrating(), stands apart from these plain forwarders because it also drops the
// waiting paste and the queue.
bool AppModel::isMigrating() const { return storageState_->isMigrating(); }
bool AppModel::migrationFinished() const { return storageState_->migrationFinished(); }
void AppModel::setMigrationFinished(bool value) { storageState_->setMigrationFinished(value); }
bool AppModel::isPasswordPromptPresented() const { return storageState_->isPasswordPromptPresented(); }
void AppModel::setPasswordPromptPresented(bool value) { storageState_->setPasswordPromptPresented(value); }
const QString& AppModel::migrationTitle() const { return storageState_->migrationTitle(); }
void AppModel::setMigrationTitle(const QString& value) { storageState_->setMigrationTitle(value); }
const QString& AppModel::migrationDetail() const { return storageState_->migrationDetail(); }
void AppModel::setMigrationDetail(const QString& value) { storageState_->setMigrationDetail(value); }
double AppModel::migrationProgress() const { return storageState_->migrationProgress(); }
void AppModel::setMigrationProgress(double value) { storageState_->setMigrationProgress(value); }
qint64 AppModel::migrationTotal() const { return storageState_->migrationTotal(); }
void AppModel::setMigrationTotal(qint64 value) { storageState_->setMigrationTotal(value); }
const QStringList& AppModel::migrationLogs() const { return storageState_->migrationLogs(); }
void AppModel::setMigrationLogs(const QStringList& value) { storageState_->setMigrationLogs(value); }
bool AppModel::isDataTransferInProgress() const { return storageState_->isDataTransferInProgress(); }
void AppModel::setDataTransferInProgress(bool value) { storageState_->setDataTransferInProgress(value); }
const QString& AppModel::dataTransferTitle() const { return storageState_->dataTransferTitle(); }
void AppModel::setDataTransferTitle(const QString& value) { storageState_->setDataTransferTitle(value); }
const QString& AppModel::dataTransferDetail() const { return storageState_->dataTransferDetail(); }
void AppModel::setDataTransferDetail(const QString& value) { storageState_->setDataTransferDetail(value); }
double AppModel::dataTransferProgress() const { return storageState_->dataTransferProgress(); }
void AppModel::setDataTransferProgress(double value) { storageState_->setDataTransferProgress(value); }
const std::optional<QString>& AppModel::dataTransferMessage() const { return storageState_->dataTransferMessage(); }
void AppModel::setDataTransferMessage(const std::optional<QString>& value) {
    storageState_->setDataTransferMessage(value);
}
bool AppModel::dataTransferMessageIsError() const { return storageState_->dataTransferMessageIsError(); }
void AppModel::setDataTransferMessageIsError(bool value) { storageState_->setDataTransferMessageIsError(value); }
QString AppModel::dataTransferMessageText() const { return storageState_->dataTransferMessageText(); }
void AppModel::clearDataTransferMessage() { storageState_->clearDataTransferMessage(); }

// --- Lock, first run, migration ---

void AppModel::setNeedsSetup(bool value) { vaultLock_->setNeedsSetup(value); }

// Only forwards; unlike setUnlocked(), it does not itself advance the store generation or touch
// the paste queue.
void AppModel::setNeedsReauthentication(bool value) { vaultLock_->setNeedsReauthentication(value); }

void AppModel::setExplicitlySensitiveContentIds(QSet<std::int64_t> ids) {
    assign(explicitlySensitiveContentIds_, ids, &AppModel::explicitlySensitiveContentIdsChanged);
}

// --- Time and folders ---

std::int64_t AppModel::currentTimeMillis() {
    std::int64_t now = timerSource_->currentTimeMillis();
    // In UI test mode the offset grows with each call, so calls within the same millisecond still
    // get distinct, ordered times: with the clock at 1000, the first two calls return 1001 and
    // 1002.
    if (isUITestMode()) {
        ++uitestTimestampOffset_;
        now += uitestTimestampOffset_;
    }
    return now;
}

void AppModel::revealDatabaseFolder() {
    // Does nothing, without an error, when there is no database path or no revealer.
    if (!dbPath_ || !fileRevealer_) return;
    fileRevealer_->revealFile(*dbPath_);
}

}  // namespace kavra
