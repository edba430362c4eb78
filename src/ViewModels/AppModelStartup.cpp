// Construction of the model and its storage environment: the storage root
// and mode folders, the resolution of the security mode, the first screen,
// and opening the store of the chosen mode.
#include "ViewModels/AppModel.h"

#include "Models/LanguageManager.h"

#include "Platform/DeviceOwnerAuthenticator.h"
#include "Platform/IdleTime.h"
#include "Platform/OwnInputIdleTime.h"
#include "Platform/PrivateFile.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStoring.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/CaptureControl.h"
#include "ViewModels/PasteQueueState.h"
#include "ViewModels/SidebarPasteWriting.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/StoreWorkRunners.h"
#include "ViewModels/VaultLock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kavra {

namespace {

std::optional<QString>& storageRootOverride() {
    static std::optional<QString> root;
    return root;
}

// The user's data folder ($XDG_DATA_HOME), or none when it cannot be found.
std::optional<QString> defaultStorageRoot() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (root.isEmpty()) return std::nullopt;
    return root;
}

QString folderName(SecurityMode mode) {
    return mode == SecurityMode::encrypted ? AppModel::encryptedFolderName : AppModel::plainFolderName;
}

bool databaseExists(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(AppModel::databaseFileName));
}

// Only error descriptions are printed: never clip text, a password or key bytes.
QString describe(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Trace lines of start-up; they print only in automated runs.
void trace(const AppModel& model, const QString& line) {
    if (model.isUITestMode()) qInfo().noquote() << "[Startup]" << line;
}

}  // namespace

std::optional<QString> AppModel::appSupportOverride() { return storageRootOverride(); }

void AppModel::setAppSupportOverride(std::optional<QString> root) { storageRootOverride() = std::move(root); }

QString AppModel::baseDirectory(SecurityMode mode) {
    QString root;
    if (const auto& override = storageRootOverride()) {
        root = *override;
    } else {
        const auto found = defaultStorageRoot();
        if (!found)
            throw std::filesystem::filesystem_error("No data folder for the history",
                                                    std::make_error_code(std::errc::no_such_file_or_directory));
        root = *found;
        createPrivateDirectories(root);
    }
    return QDir(root).filePath(folderName(mode));
}

std::optional<SecurityMode> AppModel::detectExistingMode() {
    const std::optional<QString> root = storageRootOverride() ? storageRootOverride() : defaultStorageRoot();
    if (!root) return std::nullopt;
    for (const SecurityMode mode : {SecurityMode::encrypted, SecurityMode::plain})
        if (databaseExists(QDir(*root).filePath(folderName(mode)))) return mode;
    return std::nullopt;
}

std::optional<SecurityMode> AppModel::recoverModeWhenPersistedStoreIsMissing(SecurityMode mode) {
    try {
        if (databaseExists(baseDirectory(mode))) return std::nullopt;
        const SecurityMode other = otherMode(mode);
        if (databaseExists(baseDirectory(other))) return other;
    } catch (const std::exception&) {
        // A root that cannot be found counts as nothing found.
    }
    return std::nullopt;
}

AppModel::AppModel(AppModelOptions options, QObject* parent)
    : QObject(parent),
      uiTestConfig_(std::move(options.uiTestConfig)),
      timerSource_(options.timerSource ? std::move(options.timerSource) : TimerSource::system()),
      messages_(std::make_unique<AppMessages>(timerSource_)),
      fileRevealer_(std::move(options.fileRevealer)),
      isMainWindowVisible_(std::move(options.isMainWindowVisible)) {
    // The live record needs the entry's desktop, which only the entry has.
    if (!options.dependencies) throw std::invalid_argument("AppModel: no services record given");
    lastActivityTime_ = timerSource_->monotonicMillis();
    storeWorkRunners_ = std::make_shared<StoreWorkRunners>(2);
    // A job that threw has no outcome of its own to show: the toast tells.
    storeWorkRunners_->setFailureHandler(
        [this](const StoreWorkFailure& failure) { showTransientError(failure.message()); });
    pasteboard_ = std::move(options.pasteboard);
    idleTime_ = std::move(options.idleTime);
    ownInputIdleTime_ = std::make_unique<OwnInputIdleTime>(timerSource_);
    deviceOwnerAuthenticator_ = std::move(options.deviceOwnerAuthenticator);
    sidebarManager_ = options.sidebarManager;
    if (!sidebarManager_) {
        ownSidebarManager_ = std::make_shared<SidebarManager>();
        sidebarManager_ = ownSidebarManager_.get();
    }
    sidebarPasting_ = options.sidebarPasting ? options.sidebarPasting : sidebarManager_;
    sidebarPasteWriter_ = std::make_shared<AppModelSidebarPasteWriter>(*this);

    dependencies_ = std::move(*options.dependencies);
    // None handed in: one of the model's own, which registers nothing.
    if (!dependencies_.hotkeyManager) dependencies_.hotkeyManager = std::make_shared<SidebarHotkeyManager>();
    dependencies_.hotkeyManager->setCommandLineCopier(
        [model = QPointer<AppModel>(this)](const QString& line) { return model && model->copyText(line); });
    currentShortcutDisplayString_ = shortcutDisplayString(*dependencies_.hotkeyManager);
    storageState_ = std::make_unique<StorageState>();
    captureControl_ = std::make_unique<CaptureControl>();
    pasteQueueState_ = std::make_unique<PasteQueueState>(PasteQueueState::Operations{
        .useNextQueuedClip = [this](QueuedClipUse use) { useNextQueuedClip(use); },
        .addRecentCopiesToPasteQueue = [this](int count) { addRecentCopiesToPasteQueue(count); },
        .addSidebarSelectionToPasteQueue = [this] { addSidebarSelectionToPasteQueue(); },
        .addToPasteQueue = [this](const QList<ClipListItem>& items) { addToPasteQueue(items); },
        .modifyPasteQueue = [this](const std::function<void(PasteQueue&)>& change) { modifyPasteQueue(change); },
        .clearPasteQueue = [this] { clearPasteQueue(); },
    });
    vaultLock_ = std::make_unique<VaultLock>(
        dependencies_.encryptionManager,
        VaultLock::Operations{
            .initializeVault = [this](const QString& password) { initializeVault(password); },
            .unlockWithPassword = [this](const QString& password) { unlockWithPassword(password); },
            .reauthenticateWithPassword = [this](const QString& password) { reauthenticateWithPassword(password); },
            .reauthenticateWithBiometrics = [this] { reauthenticateWithBiometrics(); },
        });
    preferences_ =
        std::make_unique<AppPreferences>(*messages_, dependencies_.loginItemManager, std::move(options.soundPlayer));

    loadPreferences();

    // The lists debounce and delay on the model's clock, so tests drive both on one virtual clock.
    mainResults_ = std::make_unique<ResultsController>(
        30, 120,
        ResultsControllerOptions{.timerSource = timerSource_, .appSuggestionProvider = options.appSuggestionProvider});
    sidebarResults_ = std::make_unique<ResultsController>(
        30, 120,
        ResultsControllerOptions{.timerSource = timerSource_, .appSuggestionProvider = options.appSuggestionProvider});
    mainResults_->setSearchMode(searchExperienceMode());
    sidebarResults_->setSearchMode(searchExperienceMode());
    observePreferences();
    // Each list shows its own failure where its rows would be; the toast says why.
    for (ResultsController* list : {mainResults_.get(), sidebarResults_.get()}) {
        list->onStoreReadFailed = [this](const ClipStoreError& error) {
            showTransientError(localized("Could not load clips: %@", {error.description()}));
        };
    }

    const QStringList arguments = options.arguments ? *options.arguments : QCoreApplication::arguments();
    uiTestStartupLog(QStringLiteral("AppModel init start"), arguments);
    if (isUITestMode() && arguments.contains(QStringLiteral("--uitest-mode"))) {
        startAutomatedRun(arguments);
    } else if (isUITestMode()) {
        startWithPreloadedStore(std::move(options.preloadedStore));
    } else {
        recoverInterruptedModeSwitchAtStartup();
        resolveSecurityModeAndFirstScreen();
        if (!showModePicker() && !showOnboarding()) configureEnvironment(securityMode_);
    }

    observeHotkeyPreference();
    preferences_->updateCopySound();
    configureRetentionCleanupScheduleOnLaunch();
}

void AppModel::resolveSecurityModeAndFirstScreen() {
    SecurityModeManaging& modes = *dependencies_.securityModeManager;
    EncryptionManaging& vault = *dependencies_.encryptionManager;

    bool firstLaunch = modes.isFirstLaunch();
    SecurityMode mode = modes.current();
    bool resolved = false;
    if (firstLaunch) {
        if (const auto existing = detectExistingMode()) {
            mode = *existing;
            modes.set(mode);
            firstLaunch = false;
            resolved = true;
        }
    }
    if (!resolved) {
        if (const auto recovered = recoverModeWhenPersistedStoreIsMissing(mode)) {
            mode = *recovered;
            modes.set(mode);
        }
    }
    securityMode_ = mode;
    vault.configureForCurrentMode();
    setNeedsSetup(mode == SecurityMode::encrypted && !vault.hasExistingVault());
    setUnlocked(mode == SecurityMode::plain);

    if (firstLaunch) {
        const bool onboardingCompleted = UserDefaults::standard().boolValue(onboardingCompletedKey).value_or(false);
        setShowOnboarding(!onboardingCompleted);
        setShowModePicker(onboardingCompleted ? true : needsSetup());
    } else {
        setShowOnboarding(false);
        setShowModePicker(needsSetup());
    }

    if (needsSetup()) {
        // No vault for the stored encrypted mode: wait, plain and locked, on the mode choice.
        modes.clear();
        securityMode_ = SecurityMode::plain;
        setNeedsSetup(false);
        setUnlocked(false);
        vault.setMode(SecurityMode::plain);
    }
}

void AppModel::startWithPreloadedStore(std::shared_ptr<ClipStoring> preloaded) {
    securityMode_ = SecurityMode::plain;
    setNeedsSetup(false);
    setUnlocked(true);
    setShowModePicker(false);
    // Set directly: the store observer does not run here.
    store_ = std::move(preloaded);
    dbPath_ = uiTestConfig_->dbPath;
    blobsPath_ = uiTestConfig_->blobsPath;
    dependencies_.encryptionManager->setMode(SecurityMode::plain);
    if (!store_) {
        try {
            // A synchronous store open on the main thread, as in configureEnvironment.
            const AllowStoreCallOnThisThread startupOpen;
            store_ = dependencies_.clipStoreFactory(*dbPath_, *blobsPath_);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Failed to create UITest store:" << describe(error);
        }
    }
    for (ResultsController* results : {mainResults_.get(), sidebarResults_.get()}) {
        results->setStore(store_, clipboardStoreGeneration_);
        results->setUnlocked(true);
    }
    if (store_)
        mainResults_->performSearch();
    else
        setErrorMessage(QStringLiteral("Failed to open environment: could not create UITest store."));
}

AppModel::OpenedModeStore AppModel::openModeStore(const QString& folder, StoreCloseTracker& tracker,
                                                  const AppModelDependencies::ClipStoreFactory& factory,
                                                  const std::function<void(const OpenedModeStore&)>& pathsReady) {
    // No store opens where an older one is still open: that one's close would
    // delete the new one's write-ahead log by its path.
    tracker.waitUntilClosed(folder, storeCloseWaitMilliseconds);
    createPrivateDirectories(folder);
    OpenedModeStore opened{.store = nullptr,
                           .databasePath = QDir(folder).filePath(databaseFileName),
                           .blobsPath = QDir(folder).filePath(blobsFolderName)};
    if (pathsReady) pathsReady(opened);
    opened.store = tracker.track(folder, factory(opened.databasePath, opened.blobsPath));
    return opened;
}

void AppModel::detachFromStoreBeforeOpen() {
    if (monitor_) monitor_->stop();
    setMonitor(nullptr);
    setErrorMessage(std::nullopt);
    mainResults_->setStore(nullptr, clipboardStoreGeneration_);
    sidebarResults_->setStore(nullptr, clipboardStoreGeneration_);
}

void AppModel::configureEnvironment(SecurityMode mode) {
    trace(*this, QStringLiteral("configureEnvironment start mode=") + rawValue(mode));
    detachFromStoreBeforeOpen();
    // Ours goes first (off this thread): the open waits until no store of
    // its folder is open, and would wait for ours in vain.
    if (store_) setStore(nullptr);

    OpenedModeStore opened;
    try {
        const QString folder = baseDirectory(mode);
        // Folder work queued by a switch or reset comes first.
        waitForStorageFolderWork();
        // The one synchronous store call on the main thread: the model's state
        // after construction depends on the store opening, so start-up waits
        // for it (measured by kavra_model_start_bench).
        const AllowStoreCallOnThisThread startupOpen;
        // The paths stay known when the open fails, as the error names them.
        opened = openModeStore(folder, *storeCloseTracker_, dependencies_.clipStoreFactory,
                               [this](const OpenedModeStore& paths) {
                                   dbPath_ = paths.databasePath;
                                   blobsPath_ = paths.blobsPath;
                               });
    } catch (const std::exception& error) {
        setStore(nullptr);
        setErrorMessage(QStringLiteral("Failed to open environment: ") + describe(error));
        trace(*this, QStringLiteral("configureEnvironment failed mode=") + rawValue(mode) + QStringLiteral(" error=") +
                         describe(error));
        return;
    }
    reattachStore(mode, std::move(opened.store));
    if (mode == SecurityMode::plain)
        trace(*this, QStringLiteral("configureEnvironment plain mode initial search triggered"));
    trace(*this, QStringLiteral("configureEnvironment success mode=") + rawValue(mode) + QStringLiteral(" db=") +
                     QFileInfo(*dbPath_).fileName());
}

QString AppModel::shortcutDisplayString(const SidebarHotkeyManaging& manager) {
    if (manager.hotKeyRoute() != HotKeyRoute::desktopCommand) return manager.currentShortcut().displayString();
    // Keys of ours would do nothing: the desktop's own shortcut is the way.
    const QString desktop = manager.desktopName();
    if (desktop == QLatin1String("GNOME")) return localized(QStringLiteral("a custom shortcut in GNOME Settings"));
    if (desktop == QLatin1String("KDE Plasma"))
        return localized(QStringLiteral("a custom shortcut in System Settings"));
    if (!desktop.isEmpty()) return localized(QStringLiteral("a key bound in %@'s settings"), {desktop});
    return localized(QStringLiteral("a key bound in your desktop's settings"));
}

void AppModel::observeHotkeyPreference() {
    // The context ends the subscriptions with the model.
    const auto refresh = [this] {
        setCurrentShortcutDisplayString(shortcutDisplayString(*dependencies_.hotkeyManager));
    };
    dependencies_.hotkeyManager->observeShortcut(this, [refresh](const SidebarShortcut&) { refresh(); });
    connect(dependencies_.hotkeyManager.get(), &SidebarHotkeyManaging::hotKeyRouteChanged, this, refresh);
}

}  // namespace kavra
