#pragma once

#include "Models/AppLanguage.h"
#include "Models/ClipModels.h"
#include "Models/ClipboardStreamIO.h"
#include "Models/ClipboardStreamRecords.h"
#include "Models/SecurityMode.h"
#include "Models/SensitiveContentHandling.h"
#include "Models/SettingsExport.h"
#include "Models/ThemeMode.h"
#include "Platform/CostCache.h"
#include "Platform/SerialQueue.h"
#include "Platform/SoundPlayer.h"
#include "Platform/TimerSource.h"
#include "Services/Clipboard/PasteQueue.h"
#include "Services/Hotkeys/SidebarPasteFormat.h"
#include "Services/Storage/ClipStoring.h"
#include "Services/System/LoginItemManaging.h"
#include "ViewModels/AppModelDependencies.h"
#include "ViewModels/AppPreferenceKeys.h"
#include "ViewModels/AssignIfChanged.h"
#include "ViewModels/CaptureQuitPacing.h"
#include "ViewModels/ClipboardContentSnapshot.h"
#include "ViewModels/PasteQueueRequests.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/SensitiveItemRule.h"
#include "ViewModels/StorageFolders.h"
#include "ViewModels/Theme.h"
#include "ViewModels/UITestConfig.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QMimeData;

namespace kavra {

class AppMessages;
class AppPreferences;
class BlobFileReader;
class CaptureControl;
class DeviceOwnerAuthenticator;
class FileRevealing;
class IdleTime;
class OwnInputIdleTime;
class Pasteboard;
class PasteQueueState;
class SidebarManager;
class SidebarPasting;
class SidebarPasteWriting;
class StorageState;
class StoreWorkRunners;
class VaultLock;
struct RecordCopyResult;

// One list item, so that items can be kept in the model's object cache.
struct ClipListItemBox {
    explicit ClipListItemBox(ClipListItem item) : item(std::move(item)) {}
    const ClipListItem item;
};

// Key of the sensitivity verdicts: a content id and whether the verdict was
// taken on a fully hydrated item. A pair rather than a packed integer, so
// every content id has its own key.
struct SensitivityCacheKey {
    std::int64_t contentId = 0;
    bool hydrated = false;
    friend bool operator==(const SensitivityCacheKey&, const SensitivityCacheKey&) = default;
};
struct SensitivityCacheKeyHash {
    std::size_t operator()(const SensitivityCacheKey& key) const noexcept {
        return std::hash<std::int64_t>()(key.contentId) * 2 + (key.hydrated ? 1 : 0);
    }
};

// What the code that constructs the model hands in; every member is optional.
struct AppModelOptions {
    // A ready store, used only by the preloaded-store branch of automated runs.
    std::shared_ptr<ClipStoring> preloadedStore;
    std::optional<UITestConfig> uiTestConfig;
    // Required (the constructor throws std::invalid_argument without it):
    // the entry gives AppModelDependencies::makeLive over its desktop. Without
    // a hot-key manager the model makes one of its own, which registers nothing.
    std::optional<AppModelDependencies> dependencies;
    // None: TimerSource::system().
    std::shared_ptr<TimerSource> timerSource;
    // None: no copy sound is ever found.
    std::shared_ptr<SoundPlayer> soundPlayer;
    // None: revealDatabaseFolder() does nothing.
    std::shared_ptr<FileRevealing> fileRevealer;
    // Whether a normal-level window of the application is visible (panels do
    // not count). None: never.
    std::function<bool()> isMainWindowVisible;
    // None: QCoreApplication::arguments().
    std::optional<QStringList> arguments;
    // The general clipboard, whose change count the capture gate falls back
    // on. None: a clipboard whose change count stays 0.
    std::shared_ptr<Pasteboard> pasteboard;
    // The desktop's idle time. None, or a backend that cannot tell: the time
    // since the last input that reached our own windows.
    std::shared_ptr<IdleTime> idleTime;
    // The device owner's check that lifts the lock on sensitive items. None:
    // never available, so the reveal fails closed.
    std::shared_ptr<DeviceOwnerAuthenticator> deviceOwnerAuthenticator;
    // Where automatic pastes go through. None: the sidebar manager.
    // Must outlive the model.
    SidebarPasting* sidebarPasting = nullptr;
    // The installed and running applications both lists suggest. None:
    // InstalledAppSuggestionProvider::shared().
    std::shared_ptr<InstalledAppSuggestionProvider> appSuggestionProvider;
    // The sidebar manager: the layout the settings file carries, whether the
    // sidebar shows. None: one of the model's own that never shows.
    // Must outlive the model.
    SidebarManager* sidebarManager = nullptr;
};

// The one application model of the process: the state behind every window,
// the sidebar, the status item and the settings, its preferences, start-up
// and storage environment, and its message channels and copy sound.
//
// Main thread: every member is called there, and every field is touched only
// there. A published field is a property with a …Changed signal; the model's
// own observers (persistence, side effects) are steps of the setters that run
// after the new value is stored.
//
// The model owns one object per concern, each with its own header, state and
// signals, so that a view takes (and includes) only the concern it shows:
// AppMessages (banner and toast), AppPreferences (the settings, login
// item, copy sound), VaultLock (locked or not, setup and
// re-authentication needed, unlock running; the unlock requests),
// StorageState (the first screens, the migration's and the transfers'
// progress), CaptureControl (capture paused, the capture rules) and
// PasteQueueState (the paste queue, its panels, the paste flags; the queue
// requests). The model's operations and its callers outside the
// views keep the names below, forwarded to those objects.
//
// Its files, by concern: AppModel.cpp (store, monitor, lock and migration
// flags, paste tokens and queue steps), AppModelStartup.cpp (construction,
// storage root, first screen), AppModelStorageModes.cpp (mode switches,
// migration, reset), AppModelLocking.cpp (vault lock, idle lock, sensitive
// reveal), AppModelPreferences.cpp (forwarded settings, walkthrough end),
// AppModelMessages.cpp (forwarded messages), AppModelCaptureRules.cpp
// (forwarded capture pause and rules, capture gate, sensitive marks),
// AppModelCapture.cpp (capture ingestion),
// AppModelRecognition.cpp, AppModelRetention.cpp, AppModelCopyBack.cpp,
// AppModelPasteQueue.cpp, AppModelSidebarPaste.cpp, AppModelSidebarSelection.cpp,
// AppModelSidebarSelectionHost.cpp, AppModelSidebarPorts.cpp,
// AppModelDeletion.cpp, AppModelDetails.cpp, AppModelDrag.cpp, AppModelRows.cpp,
// AppModelMainWindow.cpp, AppModelDataTransfer.cpp (export and import),
// AppModelUITest.cpp (automated runs) and AppModelDependencies.cpp (services).
class AppModel : public QObject {
    Q_OBJECT
    // Sidebar focus.
    Q_PROPERTY(bool sidebarKeyboardActive READ sidebarKeyboardActive WRITE setSidebarKeyboardActive NOTIFY
                   sidebarKeyboardActiveChanged)
    Q_PROPERTY(
        qint64 sidebarFocusToken READ sidebarFocusToken WRITE setSidebarFocusToken NOTIFY sidebarFocusTokenChanged)
    Q_PROPERTY(bool sidebarSearchBarFocused READ sidebarSearchBarFocused WRITE setSidebarSearchBarFocused NOTIFY
                   sidebarSearchBarFocusedChanged)
    Q_PROPERTY(QString currentShortcutDisplayString READ currentShortcutDisplayString NOTIFY
                   currentShortcutDisplayStringChanged)

public:
    // Preference keys and notifications (AppPreferenceKeys.h).
    static inline const QString& copySoundEnabledKey = AppPreferenceKeys::copySoundEnabled;
    static inline const QString& copySoundNameKey = AppPreferenceKeys::copySoundName;
    static inline const QString& themeModeKey = AppPreferenceKeys::themeMode;
    static inline const QString& searchExperienceModeKey = AppPreferenceKeys::searchExperienceMode;
    static inline const QString& sensitiveHandlingKey = AppPreferenceKeys::sensitiveHandling;
    static inline const QString& sensitiveMarkerHandlingKey = AppPreferenceKeys::sensitiveMarkerHandling;
    static inline const QString& sensitiveRevealRequiresAuthKey = AppPreferenceKeys::sensitiveRevealRequiresAuth;
    static inline const QString& appCapturePoliciesKey = AppPreferenceKeys::appCapturePolicies;
    static inline const QString& historyRetentionPolicyKey = AppPreferenceKeys::historyRetentionPolicy;
    static inline const QString& autoCheckUpdatesEnabledKey = AppPreferenceKeys::autoCheckUpdatesEnabled;
    static inline const QString& showMenuBarIconKey = AppPreferenceKeys::showMenuBarIcon;
    static inline const QString& hideDockIconKey = AppPreferenceKeys::hideDockIcon;
    static inline const QString& capturePausedKey = AppPreferenceKeys::capturePaused;
    static inline const QString& idleTimeoutEnabledKey = AppPreferenceKeys::idleTimeoutEnabled;
    static inline const QString& idleTimeoutMinutesKey = AppPreferenceKeys::idleTimeoutMinutes;
    static inline const QString& sidebarAutoHideKey = AppPreferenceKeys::sidebarAutoHide;
    static inline const QString& onboardingCompletedKey = AppPreferenceKeys::onboardingCompleted;
    static inline const QString& historyRetentionNextCleanupAtKey = AppPreferenceKeys::historyRetentionNextCleanupAt;
    static inline const QString& autoCheckUpdatesChangedNotification =
        AppPreferenceKeys::autoCheckUpdatesChangedNotification;
    static inline const QString& checkForUpdatesNowNotification = AppPreferenceKeys::checkForUpdatesNowNotification;

    // Storage folders under the storage root.
    static inline const QString& plainFolderName = plainModeFolderName;
    static inline const QString& encryptedFolderName = encryptedModeFolderName;
    static inline const QString databaseFileName = QStringLiteral("kavra.db");
    static inline const QString blobsFolderName = QStringLiteral("blobs");

    // The copy sounds, in the order the settings offer them (AppPreferences).
    static const QStringList& availableCopySounds();

    // Cache limits.
    static constexpr std::size_t eventDetailsCacheCountLimit = 512;
    static constexpr std::size_t eventDetailsCacheCostLimit = 16 * 1024 * 1024;
    static constexpr std::size_t sensitiveItemCacheCountLimit = 4096;

    using EventDetailsCache = CostCache<std::int64_t, std::shared_ptr<const ClipListItemBox>>;
    using SensitiveItemCache = CostCache<SensitivityCacheKey, bool, SensitivityCacheKeyHash>;

    // Builds the model and opens the storage of this run (see
    // AppModelStartup.cpp). Never fails: failures show in errorMessage.
    explicit AppModel(AppModelOptions options = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // --- Storage root ---

    // The storage root used instead of $XDG_DATA_HOME (automated runs, tests).
    static std::optional<QString> appSupportOverride();
    static void setAppSupportOverride(std::optional<QString> root);

    // The folder of a mode under the storage root; creates the root when it is
    // missing (0700), not the mode folder. Throws std::filesystem::filesystem_error.
    static QString baseDirectory(SecurityMode mode);
    // The mode whose folder already holds "kavra.db", encrypted first; none
    // when neither does or the root cannot be found.
    static std::optional<SecurityMode> detectExistingMode();
    // The other mode when only the other mode's database exists, else none.
    static std::optional<SecurityMode> recoverModeWhenPersistedStoreIsMissing(SecurityMode mode);

    // Opens the storage of `mode` and puts the model into the matching
    // unlocked or locked state; failures go to errorMessage, leaving no store
    // and no monitor.
    void configureEnvironment(SecurityMode mode);
    struct OpenedModeStore {
        std::shared_ptr<ClipStoring> store;
        QString databasePath;
        QString blobsPath;
    };
    // Creates folder when missing and opens its store, tracked by tracker,
    // once older stores of the folder have closed. Throws what the factory
    // and the folder creation throw. Any thread; the caller has the folder
    // queue's work behind it.
    // `pathsReady` runs once the folder exists, before the store opens.
    static OpenedModeStore openModeStore(const QString& folder, StoreCloseTracker& tracker,
                                         const AppModelDependencies::ClipStoreFactory& factory,
                                         const std::function<void(const OpenedModeStore&)>& pathsReady = {});

    // --- Services and configuration ---

    const AppModelDependencies& dependencies() const { return dependencies_; }
    const std::shared_ptr<EncryptionManaging>& encryptionManager() const { return dependencies_.encryptionManager; }
    // How the views read the clips' image files: opened through this model's vault.
    std::shared_ptr<const BlobFileReader> blobFileReader() const;
    const std::shared_ptr<SidebarHotkeyManaging>& hotkeyManager() const { return dependencies_.hotkeyManager; }
    const std::shared_ptr<SecurityModeManaging>& securityModeManager() const {
        return dependencies_.securityModeManager;
    }
    const std::shared_ptr<MigrationPasswordPromptCoordinating>& migrationCoordinator() const {
        return dependencies_.migrationCoordinator;
    }
    const std::shared_ptr<LoginItemManaging>& loginItemManager() const { return dependencies_.loginItemManager; }
    const std::optional<UITestConfig>& uiTestConfig() const { return uiTestConfig_; }
    TimerSource& timerSource() const { return *timerSource_; }
    bool isUITestMode() const { return uiTestConfig_ && uiTestConfig_->isUITest; }

    // --- Storage, lock and first run ---

    SecurityMode securityMode() const { return securityMode_; }
    SecurityMode currentMode() const { return securityMode_; }
    // The lock's state and signals, and its unlock requests. Views that show
    // the lock or ask for an unlock take this object instead of the model.
    VaultLock& vaultLock() const { return *vaultLock_; }
    // Forwarded to vaultLock().
    bool isUnlocked() const;
    // When the value changes: advances the store generation and, when locking,
    // cancels a pending automatic paste and empties the paste queue.
    void setUnlocked(bool unlocked);
    bool needsSetup() const;
    void setNeedsSetup(bool value);
    bool showModePicker() const;
    void setShowModePicker(bool value);
    bool showOnboarding() const;
    void setShowOnboarding(bool value);
    bool isOnboardingReopen() const { return isOnboardingReopen_; }
    bool needsReauthentication() const;
    void setNeedsReauthentication(bool value);
    // Monotonic milliseconds of creation or the last re-authentication.
    std::int64_t lastActivityTime() const { return lastActivityTime_; }

    // --- Store, lists and monitor ---

    const std::shared_ptr<ClipStoring>& store() const { return store_; }
    // Every assignment, also of the same store or of none: advances the store
    // generation, cancels a pending automatic paste, empties the paste queue,
    // both caches and the explicit sensitive marks. A replaced store is
    // released off the main thread.
    void setStore(std::shared_ptr<ClipStoring> store);
    const std::optional<QString>& dbPath() const { return dbPath_; }
    const std::optional<QString>& blobsPath() const { return blobsPath_; }
    ResultsController& mainResults() const { return *mainResults_; }
    ResultsController& sidebarResults() const { return *sidebarResults_; }
    ClipboardMonitor* monitor() const { return monitor_.get(); }
    // Every assignment advances the monitor generation. Stop the old monitor first.
    void setMonitor(std::unique_ptr<ClipboardMonitor> monitor);
    const std::shared_ptr<ClipStoring>& pendingMigrationSourceStore() const { return pendingMigrationSourceStore_; }
    void setPendingMigrationSourceStore(std::shared_ptr<ClipStoring> store);
    SerialQueue& ocrQueue() { return ocrQueue_; }
    bool mainResultsStale() const { return mainResultsStale_; }
    // A migration source store waits, or a migration runs and is not finished.
    bool isMigrationImportActive() const;

    // Makes and starts a monitor unless one exists, the model is locked or a
    // migration import is active.
    void startClipboardMonitoring();

    // --- Generations, tokens and paste flags ---

    std::uint64_t clipboardMonitorGeneration() const { return clipboardMonitorGeneration_; }
    std::uint64_t clipboardStoreGeneration() const { return clipboardStoreGeneration_; }
    std::uint64_t clipboardWriteRequestGeneration() const { return clipboardWriteRequestGeneration_; }
    // Forwarded to pasteQueueState().
    bool isQueueOperationInFlight() const;
    bool isSidebarPasteInFlight() const;
    const std::optional<QUuid>& queueOperationToken() const { return queueOperationToken_; }
    const std::optional<QUuid>& queuePasteOperationToken() const { return queuePasteOperationToken_; }
    const std::optional<QUuid>& sidebarPasteOperationToken() const { return sidebarPasteOperationToken_; }
    // A queue operation starts (token set, in flight) or ends (none, idle).
    void setQueueOperation(std::optional<QUuid> token);
    void setQueuePasteOperationToken(std::optional<QUuid> token) { queuePasteOperationToken_ = token; }
    // A sidebar paste attempt starts (token set, in flight) or ends.
    void setSidebarPasteOperation(std::optional<QUuid> token);
    qint64 lastPasteboardWriteToken() const;

    // --- Paste queue (PasteQueueState.h) ---

    // The queue, its panels' unfolding and the paste flags, with their
    // signals, and the queue's requests. Views that show the queue take this
    // object instead of the model.
    PasteQueueState& pasteQueueState() const { return *pasteQueueState_; }
    // The model's operations and its callers outside the views name them
    // here; these forward to pasteQueueState().
    const PasteQueue& pasteQueue() const;
    // Every assignment announces, also of an equal queue.
    void setPasteQueue(PasteQueue queue);
    bool isPasteQueueExpanded() const;
    void setPasteQueueExpanded(bool value);
    // An empty queue with a new generation; no queue operation in flight.
    void clearPasteQueue();
    // Drops the pending sidebar paste and a pending automatic paste of the queue.
    void cancelPendingAutomaticPaste();
    // The sidebar's paste: the injected one, else the sidebar manager.
    SidebarPasting& sidebarPasting() const;

    // --- Sidebar selection and focus ---

    bool sidebarKeyboardActive() const { return sidebarKeyboardActive_; }
    void setSidebarKeyboardActive(bool value);
    qint64 sidebarFocusToken() const { return sidebarFocusToken_; }
    void setSidebarFocusToken(qint64 value);
    bool sidebarSearchBarFocused() const { return sidebarSearchBarFocused_; }
    void setSidebarSearchBarFocused(bool value);
    bool sidebarHasExplicitSelection() const { return sidebarHasExplicitSelection_; }
    void setSidebarHasExplicitSelection(bool value) { sidebarHasExplicitSelection_ = value; }
    qint64 sidebarSelectedIndex() const { return sidebarSelectedIndex_; }
    const std::optional<std::int64_t>& sidebarSelectedEventId() const { return sidebarSelectedEventId_; }
    const QSet<std::int64_t>& sidebarSelectedIds() const { return sidebarSelectedIds_; }
    bool sidebarSelectionInvalidated() const { return sidebarSelectionInvalidated_; }
    void setSidebarSelectionInvalidated(bool value) { sidebarSelectionInvalidated_ = value; }
    const QString& currentShortcutDisplayString() const { return currentShortcutDisplayString_; }
    // The hot key's keys, or where the desktop's own shortcut is set when
    // keys of ours would do nothing.
    static QString shortcutDisplayString(const SidebarHotkeyManaging& manager);

    // Clears the sidebar's selection and focus and releases its list with its query.
    void releaseHiddenSidebarResults();
    // After a change of the history: reloads the recent list of a visible main
    // window (else marks it stale) and of a visible sidebar not being navigated.
    void refreshRecentResultsForActiveSurfaces();
    // After the store made a text searchable by more of its words (a large
    // text's put-off indexing done): runs the searches on screen again, the
    // main list's and that of a visible sidebar not being navigated.
    void rerunSearchesForActiveSurfaces();
    // Reloads a main list marked stale.
    void mainWindowBecameVisible();
    // At the process's quit, from the moment the event loop stops taking
    // turns: the stores' long work (a running import) ends early and is
    // rolled back, so that the quit does not wait for it; capture stops once
    // every change counted by then is read and taken in, and the writes of
    // the copies are waited for while they progress (see CaptureQuitPacing,
    // whose tally counts them); what still runs then is left to the
    // process's end. Main thread.
    void prepareForQuit(const CaptureQuitPacing& pacing);

    // --- Vault lock, idle lock, sensitive reveal, capture rules and retention
    //     (AppModelLocking.cpp, AppModelCaptureRules.cpp, AppModelRetention.cpp) ---

    // The pool on which the model's own store work runs (unlock pass, marks,
    // prune); its results come back to the main thread.
    StoreWorkRunners& storeWorkRunners() const { return *storeWorkRunners_; }

    // Capture rules, forwarded to captureControl().
    void upsertAppCapturePolicy(const QString& bundleId, const std::optional<QString>& appName,
                                AppCapturePolicyAction action);
    void removeAppCapturePolicy(const QString& bundleId);
    void clearAppCapturePolicies();
    std::optional<AppCapturePolicyAction> appCapturePolicyAction(const std::optional<QString>& bundleId) const;
    bool shouldIgnoreClipboard(const std::optional<QString>& bundleId) const;
    bool shouldTreatClipboardAsSensitive(const std::optional<QString>& bundleId) const;
    bool shouldIgnoreMarkedSensitiveClipboard() const;

    // Capture gate: false for the change of one of the model's own
    // suppressed writes (clearing it and every older one) and while capture
    // is paused.
    bool shouldCaptureClipboard(std::optional<std::int64_t> pasteboardChangeCount);
    // The gate skips the change of the model's last clipboard write (or, with
    // none recorded, the clipboard's current change count), also when a later
    // write of ours comes before the monitor saw this one.
    void suppressNextClipboardCaptureEvent();
    // The newest suppressed change count; none when no write waits.
    std::optional<std::int64_t> suppressedPasteboardChangeCount() const {
        if (suppressedPasteboardChangeCounts_.empty()) return std::nullopt;
        return *suppressedPasteboardChangeCounts_.rbegin();
    }
    const std::optional<std::int64_t>& lastPasteboardWriteChangeCount() const {
        return lastPasteboardWriteChangeCount_;
    }
    // Set by the clipboard writes, right after each one.
    void setLastPasteboardWriteChangeCount(std::optional<std::int64_t> changeCount) {
        lastPasteboardWriteChangeCount_ = changeCount;
    }

    // Explicit sensitive marks. The in-memory mark and the cache change at
    // once; the store's flag is written off the main thread, and a failure
    // shows a toast (the mark stays). Ids below 1 are ignored.
    void markContentSensitive(std::int64_t contentId);
    void removeSensitiveContentMark(std::int64_t contentId);
    // Memory and cache only; the store is not called.
    void removeSensitiveContentMarks(const QSet<std::int64_t>& contentIds);

    // Whether an item counts as sensitive: its flag, an explicit mark, a
    // "sensitive" rule of its application, else the detector's verdict on its
    // text or recognized text (cached apart for previews and full texts).
    bool isSensitiveItem(const ClipListItem& item);
    // Sensitive and hidden until the reveal is lifted.
    bool isSensitiveItemLocked(const ClipListItem& item);
    // The rule of those two as it stands now, for work off the main thread.
    SensitiveItemRule sensitiveItemRule() const;

    // Vault lock and unlock. Failures show in errorMessage as the operation's
    // prefix and the error's description, never a password. The key
    // derivations and the store's at-rest pass run off the main thread, with
    // isUnlockInProgress true meanwhile; a call made while one runs is ignored.
    bool isUnlockInProgress() const;
    // Encrypted mode: creates the vault ("Failed to initialize vault: …"),
    // then completes the unlock. Plain mode: only completes the unlock.
    void initializeVault(const QString& password);
    // Encrypted mode: loads the key ("Unlock failed: …"), then completes the
    // unlock; leaves lastActivityTime alone.
    void unlockWithPassword(const QString& password);
    // Only while re-authentication is pending: as unlockWithPassword, and
    // restamps lastActivityTime.
    void reauthenticateWithPassword(const QString& password);
    // Only while re-authentication is pending: the vault's biometric unlock;
    // a failure shows the vault's own message and stays pending.
    void reauthenticateWithBiometrics();
    void attemptBiometricUnlock();
    // Biometric re-authentication when it is pending and available.
    void autoUnlockIfPossible();
    // Lifts the lock on sensitive items: at once when no check is required,
    // else after the device owner's check; failures show in errorMessage.
    void unlockSensitiveContentAccess();
    void relockSensitiveContentAccess();

    // Retention. Stores the policy; unlimited stops the schedule, a limited
    // one plans the next cleanup an hour from now (never at once).
    void updateHistoryRetentionPolicy(HistoryRetentionPolicy policy);
    bool isRetentionCleanupRunning() const { return isRetentionCleanupRunning_; }
    bool isRetentionCleanupScheduled() const { return historyRetentionCleanupTimer_.isPending(); }
    // The idle rule: in encrypted mode, unlocked, with the idle lock on, locks
    // when the smaller of the desktop's idle time and the time since the last
    // re-authentication reaches the configured minutes.
    void checkIdleTimeout();
    // Drops the key and every decrypted trace of the history, stops capture.
    void lockForReauthentication();

    // --- Migration, export and import progress, first screens (StorageState.h) ---

    // The first screens, the migration's and the transfers' progress, with
    // their signals. Views that show them take this object instead of the model.
    StorageState& storageState() const { return *storageState_; }
    // The model's operations and its callers outside the views name them
    // here; these forward to storageState().
    bool isMigrating() const;
    // Every assignment of true cancels a pending automatic paste and empties the queue.
    void setMigrating(bool value);
    bool migrationFinished() const;
    void setMigrationFinished(bool value);
    bool isPasswordPromptPresented() const;
    void setPasswordPromptPresented(bool value);
    const QString& migrationTitle() const;
    void setMigrationTitle(const QString& value);
    const QString& migrationDetail() const;
    void setMigrationDetail(const QString& value);
    double migrationProgress() const;
    void setMigrationProgress(double value);
    qint64 migrationTotal() const;
    void setMigrationTotal(qint64 value);
    const QStringList& migrationLogs() const;
    void setMigrationLogs(const QStringList& value);
    bool isDataTransferInProgress() const;
    void setDataTransferInProgress(bool value);
    const QString& dataTransferTitle() const;
    void setDataTransferTitle(const QString& value);
    const QString& dataTransferDetail() const;
    void setDataTransferDetail(const QString& value);
    double dataTransferProgress() const;
    void setDataTransferProgress(double value);
    const std::optional<QString>& dataTransferMessage() const;
    QString dataTransferMessageText() const;
    void setDataTransferMessage(const std::optional<QString>& value);
    void clearDataTransferMessage();
    bool dataTransferMessageIsError() const;
    void setDataTransferMessageIsError(bool value);

    // --- Main window requests ---

    // Asks the main window to open the preview of that event.
    const std::optional<std::int64_t>& mainPreviewRequestEventId() const { return mainPreviewRequestEventId_; }
    void setMainPreviewRequestEventId(const std::optional<std::int64_t>& eventId) {
        assign(mainPreviewRequestEventId_, eventId, &AppModel::mainPreviewRequestEventIdChanged);
    }

    // --- Messages and copy sound (AppModelMessages.cpp) ---

    // The message channels, with their signals. Views that only show or
    // close messages take this object instead of the model.
    AppMessages& messages() const { return *messages_; }
    // The model's operations and its callers outside the views name the
    // channels here; these forward to messages().
    const std::optional<QString>& errorMessage() const;
    QString errorMessageText() const;
    void setErrorMessage(std::optional<QString> message);
    const std::optional<QString>& transientErrorMessage() const;
    QString transientErrorMessageText() const;
    void setTransientErrorMessage(std::optional<QString> message);
    void showTransientError(const QString& message);
    // Plays the copy sound (AppPreferences::playCopySound).
    void playCopySound();
    // The next captured copy plays no sound.
    void suppressNextCopySound() { suppressNextClipboardSound_ = true; }
    // Returns and consumes the one-shot suppression: false once after
    // suppressNextCopySound(), true otherwise.
    bool shouldPlayCopySound();
    bool hasCopySound() const;

    // --- Caches and sensitive state ---

    EventDetailsCache& eventDetailsCache() { return eventDetailsCache_; }
    SensitiveItemCache& sensitiveItemCache() { return sensitiveItemCache_; }
    const QSet<std::int64_t>& explicitlySensitiveContentIds() const { return explicitlySensitiveContentIds_; }
    void setExplicitlySensitiveContentIds(QSet<std::int64_t> ids);
    const QHash<QString, AppCapturePolicyAction>& appCapturePolicyIndex() const;

    // --- Preferences (AppPreferences.h; AppModelPreferences.cpp) ---

    // The settings the user chooses, with their signals. Views that only read
    // and write settings take this object instead of the model. The model
    // follows its signals: the search mode switches both result lists.
    AppPreferences& preferences() const { return *preferences_; }
    // The model's operations and its callers outside the views name the
    // settings here; these forward to preferences().
    ThemeMode themeMode() const;
    void setThemeMode(ThemeMode value);
    SearchExperienceMode searchExperienceMode() const;
    // Only a change is stored and switches both result lists, main list first.
    void setSearchExperienceMode(SearchExperienceMode value);
    void requestSearchModeChangeFromUI(SearchExperienceMode mode) { setSearchExperienceMode(mode); }
    bool copySoundEnabled() const;
    void setCopySoundEnabled(bool value);
    const QString& copySoundName() const;
    void setCopySoundName(const QString& value);
    SensitiveContentHandling sensitiveHandling() const;
    void setSensitiveHandling(SensitiveContentHandling value);
    SensitiveClipboardMarkerHandling sensitiveMarkerHandling() const;
    void setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling value);
    bool sensitiveRevealRequiresAuth() const;
    void setSensitiveRevealRequiresAuth(bool value);
    bool sensitiveRevealUnlocked() const;
    void setSensitiveRevealUnlocked(bool value);
    HistoryRetentionPolicy historyRetentionPolicy() const;
    AppLanguage appLanguage() const;
    void setAppLanguage(AppLanguage value);
    bool autoCheckUpdatesEnabled() const;
    void setAutoCheckUpdatesEnabled(bool value);
    LoginItemStatus loginItemStatus() const;
    bool showMenuBarIcon() const;
    void setShowMenuBarIcon(bool value);
    bool hideDockIcon() const;
    void setHideDockIcon(bool value);
    bool canCheckForUpdates() const;
    void setCanCheckForUpdates(bool value);
    bool idleTimeoutEnabled() const;
    void setIdleTimeoutEnabled(bool value);
    qint64 idleTimeoutMinutes() const;
    void setIdleTimeoutMinutes(qint64 value);
    bool sidebarAutoHide() const;
    void setSidebarAutoHide(bool value);
    bool onboardingStartAtLogin() const;
    void setOnboardingStartAtLogin(bool value);
    std::optional<ColorScheme> preferredColorSchemeOverride() const;
    Theme activeTheme(ColorScheme environment) const;
    void refreshLoginItemStatus();
    void setLaunchAtLogin(bool enabled);

    // --- Capture pause and rules (CaptureControl.h; AppModelCaptureRules.cpp) ---

    // The pause and the capture rules, with their signals. Views that show or
    // change them take this object instead of the model.
    CaptureControl& captureControl() const { return *captureControl_; }
    // The model's operations and its callers outside the views name them
    // here; these forward to captureControl().
    bool isCapturePaused() const;
    void setCapturePaused(bool value);
    const QList<AppCapturePolicyRule>& appCapturePolicies() const;
    void setAppCapturePolicies(QList<AppCapturePolicyRule> rules);
    static QString normalizeBundleId(const QString& bundleId);
    static QList<AppCapturePolicyRule> loadAppCapturePolicies(const std::optional<QByteArray>& data);
    static QList<AppCapturePolicyRule> normalizedAppCapturePolicies(const QList<AppCapturePolicyRule>& rules);

    // --- Walkthrough ---

    // Ends the walkthrough: a first run turns launch at login on when asked and
    // goes on to the storage-mode choice; a reopened one just closes.
    void completeOnboarding();
    void reopenOnboarding();

    // --- Time and folders ---

    // Milliseconds since 1970 of the timer source; in automated runs each call
    // adds one more millisecond, so successive stamps differ.
    std::int64_t currentTimeMillis();
    // Shows the database file in the file browser; nothing before storage opened.
    void revealDatabaseFolder();

    // --- Copy-back and text recognition (AppModelCopyBack.cpp, AppModelRecognition.cpp) ---

    // What a caller of a write learns; every request ends in at most one of
    // onWriteCancelled, onNothingToWrite and completion, on the main thread.
    struct ClipboardWriteCallbacks {
        std::function<bool()> shouldAbortWrite{};  // asked just before the write; true cancels
        std::function<void()> onWriteCancelled{};
        std::function<void()> onNothingToWrite{};  // none: "Nothing to copy." is shown
        std::function<void()> completion{};
    };
    enum class CopySound { silent, play };
    // Whether capture records the written change (and copyClip a copy event).
    enum class WriteCapture { suppressed, captured };
    struct CopyClipRequest {
        ClipListItem item;
        CopySound sound = CopySound::silent;
        WriteCapture capture = WriteCapture::suppressed;
        ClipboardWriteCallbacks callbacks{};
    };
    struct CopyPlainTextRequest {
        ClipListItem item;
        WriteCapture capture = WriteCapture::suppressed;
        ClipboardWriteCallbacks callbacks{};
    };
    struct CopyMultipleClipsRequest {
        QList<ClipListItem> items;
        CopySound sound = CopySound::silent;
        ClipboardWriteCallbacks callbacks{};
    };

    // Writes one clip whole (its kept representations, files, image or text).
    // Returns at once; the clip is prepared off the main thread and written
    // only while this is still the newest write and nothing it depends on
    // changed. A newer write of any kind cancels it at once.
    void copyClip(CopyClipRequest request);
    // Writes only the text of one clip; records no event.
    void copyClipAsPlainText(CopyPlainTextRequest request);
    // Writes the texts of several clips, in order, joined by "\n"; capture of
    // the write is always suppressed and no event is recorded.
    void copyMultipleClips(CopyMultipleClipsRequest request);
    // Writes a text of ours (a line for a desktop's key settings) to the
    // clipboard this process serves, there too where the desktop's clipboard
    // is not X11's; capture records it once, as any copy. A copy-back in
    // flight gives way. False when nothing was written or another client
    // took the clipboard at once. Main thread.
    bool copyText(const QString& text);
    // Record a copy (paste) event of the clip's content in the background;
    // failures are printed, never shown.
    void recordCopyEventForExistingClip(const ClipListItem& item);
    void recordPasteEventForExistingClip(const ClipListItem& item);
    // The fully loaded form of an item, from eventDetailsCache or read
    // synchronously from the store (the main thread waits); the item itself
    // when locked, already loaded, without a store, or no longer stored.
    ClipListItem resolveEventItem(const ClipListItem& item);
    // Records a completed write of the model: the token grows by one and the
    // pasteboard's change count, read now (after the write), is kept.
    void markPasteboardWrite(const Pasteboard& pasteboard);
    // Queues recognition of a stored image on ocrQueue; its text passes the
    // capture's sensitive-text handling and is attached to the content.
    struct ImageRecognitionRequest {
        QByteArray data;
        std::int64_t contentId = 0;
        std::shared_ptr<ClipStoring> store;
        SensitiveContentHandling sensitiveHandling = SensitiveContentHandling::record;
        std::uint64_t storeGeneration = 0;
    };
    void recognizeCapturedImage(ImageRecognitionRequest request);
    // --- Automated runs (AppModelUITest.cpp) ---

    // Deletes both storage-mode folders under the storage root override;
    // nothing without an override (never the real history). Failures are ignored.
    static void removeStoreDirs();
    // --- Capture ingestion (AppModelCapture.cpp) ---

    // Starts monitoring as startClipboardMonitoring() does, when a store is
    // open and no monitor runs. Called when the main view shows and the
    // application becomes active.
    void resumeClipboardMonitoringIfNeeded();
    // One delivered change: checked against the gates and rules here; an
    // accepted one is written to the store off the main thread and finished
    // back here (mark, paste queue, sound, lists, recognition). Silent when
    // not accepted; a failed write shows "Failed to store clip: …".
    void ingestClipboardPayload(const ClipboardPayload& payload, const QList<PasteboardRichType>& richTypes);
    // Whether a store result still belongs to the current store: unlocked,
    // no migration import, the same store generation and the very same store.
    bool isCurrentClipboardIngestTarget(const std::shared_ptr<ClipStoring>& store, std::uint64_t generation) const;
    // Recognizes the text of a captured image (filled by text recognition).
    void enqueueImageOCR(const QByteArray& data, std::int64_t contentId, const std::shared_ptr<ClipStoring>& store,
                         SensitiveContentHandling handling, std::uint64_t storeGeneration);
    // --- Storage-mode switches, migration and reset (AppModelStorageModes.cpp) ---
    // Main thread. A switch is refused (errorMessage) while a data transfer
    // runs; it is ignored while another switch is being prepared, a source is
    // pending or a run is unfinished, and when the open store is already of
    // the target mode. With a store open, capture stops and the store is
    // counted on the store runners; the switch goes on when the count comes
    // back: the store becomes the pending source, an empty marked destination
    // folder is made off the GUI thread and the destination opens. Without a
    // store, the target mode's store opens at once.
    // To encrypted: clears the vault and waits locked for its setup; the run
    // starts from the unlock.
    void switchToEncryptedMode();
    // To plain (refused while an open store is locked): the run starts at once.
    void switchToPlainMode();
    // Starts the run when a destination is open and a source is pending.
    void importPendingMigrationIfNeeded();
    // Only while needsSetup: drops the pending switch to encrypted, clears the
    // vault, removes the encrypted folder and returns to the plain history
    // (or to the mode choice without one).
    void cancelEncryptionMigration();
    // Resets the migration fields once the migration window closes.
    void dismissMigrationOverlay();
    // Prints "[Migration] " + line and keeps the last 200 lines in migrationLogs.
    void logMigration(const QString& line);
    // Refused ("Finish import or export before resetting.") while a data
    // transfer runs. Otherwise ends any switch, closes the stores, erases both
    // mode folders (off the GUI thread; what could not be erased is named in
    // errorMessage), clears the vault and every preference, puts the running
    // settings back to their defaults, and ends locked on the mode choice.
    void resetEverything();
    // Blocks until the folder work queued so far (closing, renaming and
    // erasing storage folders) has ended. Main thread.
    void waitForStorageFolderWork();

    // --- Main window: the pasteboard inspector (AppModelMainWindow.cpp) ---

    // The snapshot the main window's inspector shows; none closes it.
    const std::optional<ClipboardContentSnapshot>& clipboardContentSnapshot() const {
        return clipboardContentSnapshot_;
    }
    void setClipboardContentSnapshot(std::optional<ClipboardContentSnapshot> snapshot);
    // Starts a capture of the clipboard (ClipboardContentSnapshot::capture)
    // whose snapshot becomes clipboardContentSnapshot() when it arrives,
    // unless a newer capture was started or the model locked meanwhile.
    // Nothing without a pasteboard. Main thread.
    void captureClipboardContent(QSize imageBox);

    // --- History rows (AppModelRows.cpp) ---

    // Shows a file clip's local file in the file browser (never opens it and
    // never probes the path here); nothing for other clips, remote URLs or
    // without a file revealer.
    void revealClipFile(const ClipListItem& item);

    // --- Sidebar selection hand-over (AppModelSidebarSelection.cpp) ---

    // Stores the sidebar's cursor index and multiple selection, then derives
    // the event under the cursor: none when nothing is chosen and the set is
    // empty, else the id of that row of the sidebar's displayed results when
    // the index lies inside them, else none.
    void syncSidebarSelection(qint64 index, const QSet<std::int64_t>& selectedIds);

    // --- Clip deletion, details, look-ups and drag (AppModelDeletion.cpp,
    //     AppModelDetails.cpp, AppModelDrag.cpp) ---
    // Each completion runs once on the main thread (at once when there is
    // nothing to ask), unless the model is destroyed first. Results count
    // only while the same store with the same generation is still current.

    // Removes every row of the clip's content from both lists at once, then
    // deletes the content off the main thread. Success clears the mark, the
    // details cache and the content's queue entries and reloads the visible
    // recent lists; a failure shows "Delete failed: …" and reloads them.
    // Nothing while locked or without a store, and nothing when the store or
    // its generation moved on meanwhile.
    void deleteClip(const ClipListItem& item);
    // Whether a details read may answer from eventDetailsCache.
    enum class DetailsCacheUse { allowed, bypass };
    struct EventDetailsRequest {
        std::int64_t eventId = 0;
        DetailsCacheUse useCache = DetailsCacheUse::allowed;
    };
    // The fully loaded clip of an event, from the cache or the store; a
    // store answer with the asked id is cached. None while locked, without a
    // store, for a gone event or a stale answer.
    void fetchEventDetails(EventDetailsRequest request, std::function<void(std::optional<ClipListItem>)> completion);
    // The thumbnail of an image clip: the item's own, else made by the store
    // when missing. None for a non-image clip, while locked or when stale.
    void backfillImageThumbnail(const ClipListItem& item, std::function<void(std::optional<QUrl>)> completion);
    // Look-ups for the preview and the settings; each gives its empty result
    // while locked, without a store, on a store error or when stale.
    void fetchActivityLog(std::int64_t contentId, int limit,
                          std::function<void(QList<ClipActivityLogItem>)> completion);
    struct PreviewOCRTextRequest {
        std::int64_t eventId = 0;
        std::int64_t contentId = 0;
    };
    // The event's recognized text trimmed, else the content's text trimmed;
    // none when both are blank.
    void fetchPreviewOCRText(PreviewOCRTextRequest request, std::function<void(std::optional<QString>)> completion);
    void fetchRichTypes(std::int64_t contentId, std::function<void(QList<RichTypeEntry>)> completion);
    // The applications of the history, last used first; a limit below 1 asks for 1.
    void fetchAppCapturePolicySuggestions(int limit, std::function<void(QList<SearchAppSuggestion>)> completion);
    // The drag payload of a row (the caller owns it): one file URL of a file
    // clip, else its resolved text (even empty), else its title. An image
    // clip is never resolved: its PNG and TIFF are made on a pool thread from
    // the drag's start, and the drop's synchronous request waits for them.
    QMimeData* itemProviderForDrag(const ClipListItem& item);
    // --- Paste-queue operations (AppModelPasteQueue.cpp) ---

    // Whether using the next clip only copies it or also pastes it (PasteQueueRequests.h).
    using QueuedClipUse = ::kavra::QueuedClipUse;
    // How long a use of the next clip may take before it is given up.
    static constexpr std::chrono::milliseconds queuedClipTimeout{8000};
    // Puts the queue's first clip on the clipboard (no sound, capture
    // skipped, one copy event) and, to paste, hands it to the sidebar's paste.
    // The head entry is completed only once written (copy) or once the paste
    // keystroke was posted (paste); in every other outcome it stays first.
    // Returns at once and does nothing when locked, during a migration
    // import, while a queue operation or a sidebar paste runs, with captures
    // pending or with an empty queue. Failures show as transient errors;
    // after queuedClipTimeout the operation is given up. Main thread.
    void useNextQueuedClip(QueuedClipUse use);
    // Queues the `count` most recent copies, oldest first, once the store
    // has listed them; nothing when the store was replaced meanwhile. Does
    // nothing when locked, during a migration import, while a queue
    // operation runs or without a store. Main thread.
    void addRecentCopiesToPasteQueue(int count);
    // Queues the sidebar's selected rows oldest first, else the row under the
    // cursor, else only expands the panels; nothing while the sidebar's
    // results cannot be acted on. Main thread.
    void addSidebarSelectionToPasteQueue();
    // Queues the rows in the given order (one queue change each, never
    // de-duplicated) and expands the panels, also for no rows. Does nothing
    // when locked, during a migration import or while a queue operation
    // runs. Main thread.
    void addToPasteQueue(const QList<ClipListItem>& items);
    // One change of the queue in place, announced once (collecting, moves,
    // removal, reversal). Main thread.
    void modifyPasteQueue(const std::function<void(PasteQueue&)>& change);
    // --- Sidebar paste at the cursor (AppModelSidebarPaste.cpp) ---

    using SidebarPasteFormat = ::kavra::SidebarPasteFormat;
    enum class SidebarPasteRepeatGuard { apply, bypass };
    static constexpr std::chrono::milliseconds sidebarPasteRepeatInterval{300};
    static constexpr std::chrono::milliseconds sidebarPastePrepareTimeout{8000};
    // Pastes the sidebar's multiple selection (in list order), else its
    // cursor row, into the application in front: writes it to the clipboard,
    // records copy events, then hands over to sidebarPasting() and records
    // paste events once the keystroke was posted. Silently refused while
    // locked, while a sidebar or queue paste runs, for an invalidated, stale
    // or empty list, and within 0.3 s of the last accepted paste (unless
    // bypassed). A locked sensitive clip asks for the unlock instead. One
    // paste at a time; it ends by its outcome, by cancelPendingAutomaticPaste()
    // or after 8 s ("Could not prepare clipboard content in time.").
    void sidebarPasteAtCursor(SidebarPasteFormat format,
                              SidebarPasteRepeatGuard repeatGuard = SidebarPasteRepeatGuard::apply);
    // Replaces the writes the sidebar's paste goes through (at start the
    // model's own copy operations, AppModelSidebarPasteWriter).
    void setSidebarPasteWriter(std::shared_ptr<SidebarPasteWriting> writer) { sidebarPasteWriter_ = std::move(writer); }

    // --- Export and import of history and settings (AppModelDataTransfer.cpp) ---
    // One transfer of any kind at a time; outcomes go to the data-transfer
    // fields. Main thread unless said otherwise.

    // What an import brought: clip lines read, clips with a new event, and
    // clips whose events were all stored already.
    struct StreamedImportSummary {
        qint64 clipCount = 0;
        qint64 importedCount = 0;
        qint64 skippedCount = 0;
        friend bool operator==(const StreamedImportSummary&, const StreamedImportSummary&) = default;
    };
    // Writes the history to target on a background job (encrypted: under the
    // password trimmed of white space). Silent while a transfer runs; refused
    // in the message during a migration, while locked, without a store and
    // for an encrypted export without a password.
    void exportClipboardHistory(const QString& target, ClipboardExportMode mode,
                                const std::optional<QString>& password);
    // Reads a history export into the store on a background job; on success
    // both result lists search again. Refused as the export is.
    void importClipboardHistory(const QString& file, const std::optional<QString>& password);
    // The settings file, written and read synchronously. Refused during a migration.
    void exportAppSettings(const QString& target);
    void importAppSettings(const QString& file);
    // The mode of a history export file from its header; throws as readStreamHeader.
    ClipboardExportMode inspectClipboardExportMode(const QString& file) const;
    // A file chosen for import whose header could not be read: "Import
    // failed: " and the error in the user's words, in the banner and, unless
    // a transfer runs, in the transfer's outcome message; the error's whole
    // description goes to the log.
    void reportUnreadableImportFile(const std::exception& error);
    // The checked header of a history export file, reading at most 1 MiB:
    // throws ClipboardStreamError, RecordDecodeError or FileTransferError (a
    // file that is not a regular file is refused at once). Any thread.
    static ClipboardStreamHeaderRecord readStreamHeader(const QString& file);

    void beginDataTransfer(const QString& title, const QString& detail);
    void updateDataTransferSuccess(const QString& message);
    void updateDataTransferFailure(const QString& message);

    AppSettingsSnapshot currentSettingsSnapshot() const;
    // Applies every value through the ordinary setters, texts that name no
    // value falling back to defaults; never fails.
    void applyImportedSettings(const AppSettingsSnapshot& snapshot);
    SidebarManager& sidebarManager() const;

    // The stream procedures the operations run on their job. Any thread
    // except the store's queue. Tests replace the clock, version, salt,
    // nonces and iterations; the operations never do.
    struct HistoryExportRequest {
        QString target;
        std::shared_ptr<ClipStoring> store{};
        ClipboardExportMode mode = ClipboardExportMode::plain;
        SecureBytes passwordUtf8{};  // trimmed; wiped once the key is derived
        qint64 exportedAt = 0;
        std::optional<QString> appVersion{};  // none: exportAppVersion()
        std::optional<QString> bundleIdentifier = exportBundleIdentifier();
        qint64 iterations = 600000;
        std::function<QByteArray(qsizetype count)> randomBytes{};  // none: ClipboardStreamCrypto::randomData
        ClipboardStreamWriter::Sealer seal{};                      // none: random nonces
        std::function<void(qint64 index, const QByteArray& temporaryPath)> afterClip{};  // tests: pause the writer
    };
    struct HistoryExportResult {
        qint64 count = 0;
        qint64 requiredPayloadFailures = 0;  // clips left out: text or image could not be opened
    };
    // Writes the file through a 0600 temporary file beside target that is
    // renamed onto it at the end and removed on every way out. Throws
    // ClipboardStreamError, FileTransferError, CryptoError, the store's errors.
    static HistoryExportResult performStreamedExport(HistoryExportRequest request);
    struct HistoryImportRequest {
        QString file;
        std::shared_ptr<ClipStoring> store{};
        SecureBytes passwordUtf8{};
        qint64 fallbackTime = 0;
    };
    // Checks the file line by line while the store replays its clips in one
    // transaction, committed only after the trailer checked out: a failure
    // leaves the store as it was. Throws as the export.
    static StreamedImportSummary performStreamedImport(HistoryImportRequest request);

signals:
    void sidebarKeyboardActiveChanged();
    void sidebarFocusTokenChanged();
    void sidebarSearchBarFocusedChanged();
    void currentShortcutDisplayStringChanged();
    void mainPreviewRequestEventIdChanged();
    void explicitlySensitiveContentIdsChanged();

    // Main window.
    void clipboardContentSnapshotChanged();

private:
    // Runs work later on the main thread's event loop. Any thread.
    static void postToMainThread(std::function<void()> work);
    // Stores a changed value and announces it; true when it changed.
    template <typename T>
    bool assign(T& field, const T& value, void (AppModel::*changed)()) {
        if (!assignIfChanged(field, value)) return false;
        emit(this->*changed)();
        return true;
    }

    // Start-up (AppModelStartup.cpp).
    void resolveSecurityModeAndFirstScreen();
    void startWithPreloadedStore(std::shared_ptr<ClipStoring> preloaded);
    void observeHotkeyPreference();
    void setCurrentShortcutDisplayString(const QString& text);
    // Preferences (AppModelPreferences.cpp).
    void loadPreferences();
    // The model's reactions to its preferences.
    void observePreferences();
    // Hands the last reference of a replaced store to a worker thread: closing
    // checkpoints its log, which must not block the main thread.
    static void releaseOffMainThread(std::shared_ptr<ClipStoring> store);
    // Automated runs (AppModelUITest.cpp): the start-up of a run launched with
    // "--uitest-mode", inside its checked scratch folder.
    void startAutomatedRun(const QStringList& arguments);

    // Services and configuration.
    AppModelDependencies dependencies_;
    std::optional<UITestConfig> uiTestConfig_;
    std::shared_ptr<TimerSource> timerSource_;
    // The concern objects; declared before every other state, so they are
    // the last to go.
    std::unique_ptr<AppMessages> messages_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<VaultLock> vaultLock_;
    std::unique_ptr<StorageState> storageState_;
    std::unique_ptr<CaptureControl> captureControl_;
    std::unique_ptr<PasteQueueState> pasteQueueState_;
    std::shared_ptr<FileRevealing> fileRevealer_;
    std::function<bool()> isMainWindowVisible_;

    // Storage mode, lock and first run.
    bool isOnboardingReopen_ = false;
    std::int64_t lastActivityTime_ = 0;
    SecurityMode securityMode_ = SecurityMode::plain;

    // Store, locations, result lists and monitor.
    bool mainResultsStale_ = false;
    std::shared_ptr<ClipStoring> store_;
    std::optional<QString> dbPath_;
    std::optional<QString> blobsPath_;
    std::unique_ptr<ResultsController> mainResults_;
    std::unique_ptr<ResultsController> sidebarResults_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    std::shared_ptr<ClipStoring> pendingMigrationSourceStore_;
    // A recognition can sit in the engine's first load for long on a busy
    // machine; quitting does not wait for it.
    SerialQueue ocrQueue_{QStringLiteral("kavra.clipboard.ocr"), SerialQueueEnding::leaveRunningItem};
    TimerHandle historyRetentionCleanupTimer_;
    bool isRetentionCleanupRunning_ = false;
    TimerHandle freedMemoryRelease_;

    // Generations and tokens.
    std::optional<QUuid> queueOperationToken_;
    std::optional<QUuid> queuePasteOperationToken_;
    std::optional<QUuid> sidebarPasteOperationToken_;
    std::optional<std::int64_t> lastSidebarPasteTime_;  // monotonic; none is the distant past
    std::uint64_t clipboardMonitorGeneration_ = 0;
    std::uint64_t clipboardStoreGeneration_ = 0;
    std::uint64_t clipboardWriteRequestGeneration_ = 0;
    std::function<void()> pendingClipboardWriteCancellation_;
    bool suppressNextClipboardSound_ = false;
    // Our writes whose changes the monitor has not seen yet, oldest first.
    std::set<std::int64_t> suppressedPasteboardChangeCounts_;
    std::optional<std::int64_t> lastPasteboardWriteChangeCount_;

    // Sidebar selection and focus.
    bool sidebarKeyboardActive_ = false;
    qint64 sidebarFocusToken_ = 0;
    bool sidebarSearchBarFocused_ = false;
    bool sidebarHasExplicitSelection_ = false;
    qint64 sidebarSelectedIndex_ = 0;
    std::optional<std::int64_t> sidebarSelectedEventId_;
    QSet<std::int64_t> sidebarSelectedIds_;
    bool sidebarSelectionInvalidated_ = false;
    QString currentShortcutDisplayString_;

    // Main window requests.
    std::optional<std::int64_t> mainPreviewRequestEventId_;

    // Messages.
    // The banner text of the last failed unlock attempt, cleared by the next
    // unlock that succeeds.
    std::optional<QString> unlockFailureMessage_;

    // Caches and sensitive state.
    QSet<std::int64_t> explicitlySensitiveContentIds_;
    EventDetailsCache eventDetailsCache_{eventDetailsCacheCostLimit, eventDetailsCacheCountLimit};
    SensitiveItemCache sensitiveItemCache_{SensitiveItemCache::noLimit, sensitiveItemCacheCountLimit};

    // Automated-run diagnostics.
    std::int64_t uitestTimestampOffset_ = 0;

    // Vault lock, idle lock, sensitive reveal and retention.
    void invalidateSensitiveItemCache(std::int64_t contentId);
    // The mark in memory and the cache at once, then the store's flag.
    // Whether the store still needs the flag, or the write that recorded the
    // content already set it.
    enum class SensitiveMarkWrite { toStore, alreadyStored };
    void setContentSensitiveMark(std::int64_t contentId, bool isSensitive,
                                 SensitiveMarkWrite write = SensitiveMarkWrite::toStore);
    void writeContentSensitiveFlag(std::int64_t contentId, bool isSensitive);
    void setUnlockInProgress(bool value);
    // Runs a key step of the vault off the main thread; done gets its error
    // (null on success) on the main thread.
    void runVaultKeyStep(std::function<void(EncryptionManaging&)> step, std::function<void(std::exception_ptr)> done);
    // Completes every unlock: the at-rest pass, then completeUnlock(); dropped
    // when the store generation moved meanwhile.
    void onUnlocked();
    void completeUnlock();
    void reportUnlockFailure(const QString& message);
    void clearUnlockFailure();
    // Retention: the model's creation starts the schedule; the timer runs the cycle.
    void configureRetentionCleanupScheduleOnLaunch();
    void scheduleRetentionCleanup(std::int64_t atMillis);
    void stopRetentionCleanupSchedule();
    void runRetentionCleanupCycle();
    void finishRetentionCleanupCycle(const std::weak_ptr<ClipStoring>& pruned,
                                     const std::vector<qint64>& removedContentIds);
    // Milliseconds the user has been idle by the desktop, else by our own windows.
    std::int64_t systemIdleMillis();
    std::shared_ptr<StoreWorkRunners> storeWorkRunners_;
    std::shared_ptr<Pasteboard> pasteboard_;
    std::shared_ptr<IdleTime> idleTime_;
    std::unique_ptr<OwnInputIdleTime> ownInputIdleTime_;
    bool loggedIdleFallback_ = false;
    std::shared_ptr<DeviceOwnerAuthenticator> deviceOwnerAuthenticator_;
    SidebarPasting* sidebarPasting_ = nullptr;
    // Copy-back and text recognition.
    struct PreparedCopy;
    std::uint64_t beginClipboardWriteRequest(std::function<void()> onCancelled);
    void finishClipboardWriteRequest(std::uint64_t token);
    void notifyNothingToWrite(const ClipboardWriteCallbacks& callbacks);
    void finalizeCopyClip(const ClipListItem& item, CopySound sound, WriteCapture capture);
    void writePreparedCopy(const PreparedCopy& prepared);
    void recordEventForExistingClip(const ClipListItem& item, ClipEventType type);
    // Runs a preparation in the pool, after the automated runs' delay.
    void startCopyPreparation(std::function<void()> work);
    std::chrono::milliseconds copyPrepareDelay() const;
    // Moves on with the store generation and at quit: a recognition running
    // for an older epoch stops.
    void advanceRecognitionEpoch() { recognitionEpoch_->fetch_add(1, std::memory_order_acq_rel); }
    std::shared_ptr<std::atomic<std::uint64_t>> recognitionEpoch_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Capture ingestion.
    struct PendingCapture;
    struct CaptureWrite;
    std::optional<RecordCopyRequest> makeClipboardIngestRequest(const ClipboardPayload& payload);
    // `record` for an application whose rule is `sensitive`, else the preference.
    SensitiveContentHandling captureTextHandling(const std::optional<QString>& bundleId) const;
    void applyStoredText(PendingCapture& pending, std::optional<QString> stored);
    void handOnAcceptedCaptures();
    void beginCaptureWrite(PendingCapture& pending);
    void runCaptureWrite(CaptureWrite write);
    void completeCaptureWrite(const CaptureWrite& write, const RecordCopyResult& result,
                              const std::optional<ClipListItem>& item, bool recognize);
    // `description` in the user's words; `lasting` when the next copies fail
    // too (the history refuses writes, the disk is full): the banner then
    // says so until a write succeeds or another store is set.
    void failCaptureWrite(const CaptureWrite& write, const QString& description, bool lasting);
    // A large copy's read, checks, storing and indexing freed tens of MB
    // into the allocator's heaps, which keep them: given back on a pool
    // thread once no large work came for a while (a burst's copies and the
    // indexing put off after them are over). Main thread.
    void releaseFreedMemorySoon();
    // The monitor's handler: each change waits in deliveredChanges_ and is
    // taken in by a turn of the main thread's event loop of its own.
    ClipboardMonitor::Handler makeCaptureHandler(std::uint64_t generation);
    // Takes in the oldest delivered change; false when none waits. Main thread.
    bool takeInNextDeliveredChange();
    // Hands the oldest capture write awaiting its turn to its lane; false
    // when none waits. Main thread.
    bool startNextCaptureWrite();
    // Until every capture write handed to a lane has ended, or they stop
    // progressing; false then.
    bool waitForCaptureWrites(const CaptureQuitPacing& pacing);
    bool quitting_ = false;
    std::optional<QString> captureFailureBanner_;  // the lasting banner failCaptureWrite set
    std::deque<std::shared_ptr<PendingCapture>> pendingCaptures_;  // accepted, in arrival order
    struct DeliveredChanges;
    std::shared_ptr<DeliveredChanges> deliveredChanges_ = makeDeliveredChanges();
    static std::shared_ptr<DeliveredChanges> makeDeliveredChanges();
    std::deque<std::shared_ptr<CaptureWrite>> writesAwaitingTurn_;  // accepted, in arrival order

    // Storage-mode switches, migration and reset (AppModelStorageModes.cpp).
    void stopCaptureForModeChange();
    // True when a switch to target must not start (a message set where the user must know).
    bool refuseModeSwitch(SecurityMode target);
    // Counts the open store off the GUI thread and prepares the destination
    // folder; proceed(count) runs on the GUI thread when the switch goes on.
    void prepareMigrationSwitch(SecurityMode target, std::function<void(qint64 count)> proceed);
    void detachSourceForMigration(SecurityMode target, qint64 count, std::shared_ptr<ClipStoring> source);
    void continueSwitchToEncrypted(qint64 count, bool hasSource);
    void continueSwitchToPlain(qint64 count, bool hasSource);
    // configureEnvironment for the destination of a switch with a source: the
    // store opens on the folder queue off the GUI thread, then proceed runs on
    // the GUI thread with the store attached. A failure runs the recovery; a
    // switch gone stale meanwhile lets the store go and does nothing.
    void openMigrationDestination(SecurityMode mode, std::function<void()> proceed);
    // Capture stops, the error clears and both lists let go of the store.
    void detachFromStoreBeforeOpen();
    // The run's steps on the GUI thread. The run's queue drops a step whose
    // generation is no longer current, so these never see a stale run.
    void beginMigrationImport(qint64 total);
    void publishMigrationProgress(qint64 count);
    void completeMigration(qint64 required, qint64 skipped);
    // The migration title for a switch to target, localized.
    static QString migrationTitleFor(SecurityMode target);
    // How long folder work waits for a store still held by work in flight.
    static constexpr int storeCloseWaitMilliseconds = 60000;
    void recoverFromMigrationFailure(const QString& message);
    void cleanupSourceStoreAfterMigration(SecurityMode sourceMode);
    // Makes source the open store of mode again (recovery and cancel).
    void reattachStore(SecurityMode mode, std::shared_ptr<ClipStoring> source);
    // On the folder queue: waits until the mode's stores have closed, moves
    // the folder to trash and erases it on a worker; done, when given, gets
    // the first failure on the GUI thread.
    void discardModeFolder(SecurityMode mode, std::function<void(std::optional<FolderRemovalFailure>)> done = {});
    // Start-up: finishes or undoes a switch a crash interrupted.
    void recoverInterruptedModeSwitchAtStartup();
    void resetRuntimeSettingsAfterDefaultsClear();
    // The folder of a mode; none without a data root.
    static std::optional<QString> modeFolder(SecurityMode mode);
    std::shared_ptr<StoreCloseTracker> storeCloseTracker_ = std::make_shared<StoreCloseTracker>();
    std::shared_ptr<SerialQueue> storageFolderQueue_ = std::make_shared<SerialQueue>(QStringLiteral("kavra.folders"));
    // Advanced by every switch, cancel, recovery and reset: older run steps do nothing.
    std::shared_ptr<std::atomic<std::uint64_t>> migrationGeneration_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Advances migrationGeneration_ and abandons a destination still opening; the new generation.
    std::uint64_t advanceMigrationGeneration();
    std::shared_ptr<StoreHandOff> destinationHandOff_;  // the destination being opened, if any
    bool isPreparingMigration_ = false;
    bool isMigrationRunUnfinished_ = false;
    // The destination was made empty and marked by this switch (a real source).
    bool migrationHasFreshDestination_ = false;

    // Main window.
    std::optional<ClipboardContentSnapshot> clipboardContentSnapshot_;
    // Advanced by every capture and every lock: older snapshots are dropped.
    std::uint64_t clipboardContentGeneration_ = 0;

    // Clip deletion, details and look-ups (AppModelDeletion.cpp, AppModelDetails.cpp).
    // Which test a store answer must pass: the look-ups' (unlocked, same
    // store and generation) or the ingest target's (also no migration).
    enum class StoreAnswerTest { lookup, ingestTarget };
    bool isCurrentStoreAnswer(const ClipStoring* store, std::uint64_t generation, StoreAnswerTest test) const;
    // Runs `work` on the captured store off the main thread; `completion`
    // gets its value when the answer is still current, else T{} (also when
    // the work throws, or at once while locked or storeless).
    template <typename T>
    void runStoreLookup(StoreAnswerTest test, std::function<T(ClipStoring&)> work, std::function<void(T)> completion);
    // Paste-queue operations (AppModelPasteQueue.cpp).
    struct QueuedClipOperation;
    // The queue's gates: unlocked, no migration import, no queue operation.
    bool pasteQueueGatesHold() const;
    void runQueuedClipOperation(const std::shared_ptr<QueuedClipOperation>& operation);
    void writeQueuedClip(const std::shared_ptr<QueuedClipOperation>& operation, const ClipListItem& clip);
    void completeQueuedClipWrite(const std::shared_ptr<QueuedClipOperation>& operation, const ClipListItem& clip);
    bool shouldAbortQueuedClip(const QueuedClipOperation& operation) const;
    void finishQueuedClipOperation(const QUuid& token);
    void expireQueuedClipOperation(const QUuid& token);
    // Sidebar paste at the cursor (AppModelSidebarPaste.cpp).
    ClipboardWriteCallbacks makeSidebarPasteAttempt(QList<ClipListItem> pastedItems);
    std::optional<ClipListItem> sidebarSinglePasteTarget(const QList<ClipListItem>& shown);
    void writeSidebarPaste(const QList<ClipListItem>& items, SidebarPasteFormat format);
    std::shared_ptr<SidebarPasteWriting> sidebarPasteWriter_;
    // Export and import (AppModelDataTransfer.cpp).
    bool refusesDataTransferForMigration(const QString& message);
    std::optional<QString> refusalOfHistoryTransfer(bool exporting) const;
    void finishHistoryExport(const QString& target, const HistoryExportResult& result);
    void finishHistoryImport(const QString& summary);
    SidebarManager* sidebarManager_ = nullptr;
    std::shared_ptr<SidebarManager> ownSidebarManager_;  // when none was given
    // Copy-back's shared start (AppModelCopyBack.cpp).
    struct PreparedCopyStart;
    // Null when the copy ended at one of its start checks (having answered).
    std::unique_ptr<PreparedCopy> startPreparedCopy(PreparedCopyStart start);
    // Capture writes (AppModelCapture.cpp): one at a time on the store work
    // runners, in the order the copies were taken in; images in a lane of
    // their own, so that no other copy waits for an image's decoding.
    struct CaptureWriteLane;
    std::shared_ptr<CaptureWriteLane> captureWriteLane_;
    std::shared_ptr<CaptureWriteLane> imageCaptureWriteLane_;
    struct CaptureWritesInFlight;
    std::shared_ptr<CaptureWritesInFlight> captureWritesInFlight_ = makeCaptureWritesInFlight();
    static std::shared_ptr<CaptureWritesInFlight> makeCaptureWritesInFlight();
};

}  // namespace kavra
