// The storage-mode switches and the full reset, as far as the storage mode
// picker and the unlock screen reach them: no store open for the switches.
// The migration of an open history and its window belong to the migration
// work, which replaces these bodies; until then a switch with a store open is
// refused, so no history is ever left behind.
#include "ViewModels/AppModel.h"

#include "Application/LanguageManager.h"
#include "Platform/UserDefaults.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/StoreWorkRunners.h"

#include <QDir>
#include <QThreadPool>

#include <exception>
#include <future>

namespace kavra {

void AppModel::stopCaptureForModeChange() {
    if (monitor_) monitor_->stop();
    setMonitor(nullptr);
}

bool AppModel::refuseModeSwitchWithOpenStore() {
    if (!store_) return false;
    // Moving an open history needs the migration, which is not here yet.
    setErrorMessage(localized(QStringLiteral("Failed to prepare migration: ")) +
                    QStringLiteral("moving an open history to the other mode is not available yet."));
    return true;
}

void AppModel::switchToEncryptedMode() {
    if (isDataTransferInProgress_) {
        setErrorMessage(localized(QStringLiteral("Finish import or export before switching modes.")));
        return;
    }
    if (refuseModeSwitchWithOpenStore()) return;
    stopCaptureForModeChange();
    EncryptionManaging& vault = *dependencies_.encryptionManager;
    vault.clearVault();
    setNeedsSetup(true);
    setUnlocked(false);
    securityMode_ = SecurityMode::encrypted;
    dependencies_.securityModeManager->set(SecurityMode::encrypted);
    vault.setMode(SecurityMode::encrypted);
    configureEnvironment(SecurityMode::encrypted);
    setShowModePicker(false);
}

void AppModel::switchToPlainMode() {
    if (isDataTransferInProgress_) {
        setErrorMessage(localized(QStringLiteral("Finish import or export before switching modes.")));
        return;
    }
    if (store_ && !isUnlocked_) {
        setErrorMessage(localized(QStringLiteral("Unlock before switching modes.")));
        return;
    }
    if (refuseModeSwitchWithOpenStore()) return;
    stopCaptureForModeChange();
    securityMode_ = SecurityMode::plain;
    dependencies_.securityModeManager->set(SecurityMode::plain);
    dependencies_.encryptionManager->setMode(SecurityMode::plain);
    setShowModePicker(false);
    configureEnvironment(SecurityMode::plain);
}

void AppModel::resetEverything() {
    if (isDataTransferInProgress_) {
        setErrorMessage(localized(QStringLiteral("Finish import or export before resetting.")));
        return;
    }
    stopCaptureForModeChange();
    for (ResultsController* results : {mainResults_.get(), sidebarResults_.get()}) {
        results->setUnlocked(false);
        results->releaseTransientResults(QueryReset::clear);
        results->setStore(nullptr, clipboardStoreGeneration_);
    }
    setPasswordPromptPresented(false);
    setMigrating(false);
    setMigrationFinished(false);
    setMigrationTotal(0);
    setPendingMigrationSourceStore(nullptr);
    closeStoreBeforeErasing();
    // A store reference still held by work in flight closes later and may
    // put its log back mid-erase; wait (bounded) for that work and erase again.
    for (int attempt = 0; attempt < 2 && !eraseStorageFolders(); ++attempt) {
        storeWorkRunners_->waitForDone();
        mainResults_->waitForStoreWork();
        sidebarResults_->waitForStoreWork();
        QThreadPool::globalInstance()->waitForDone(2000);
    }
    dependencies_.encryptionManager->clearVault();
    dependencies_.securityModeManager->clear();
    securityMode_ = SecurityMode::plain;
    dependencies_.encryptionManager->setMode(SecurityMode::plain);
    dbPath_.reset();
    blobsPath_.reset();
    resetPreferencesToDefaults();
    setNeedsSetup(false);
    setNeedsReauthentication(false);
    setUnlocked(false);
    setShowModePicker(true);
}

bool AppModel::eraseStorageFolders() {
    bool erased = true;
    for (const SecurityMode mode : {SecurityMode::plain, SecurityMode::encrypted}) {
        try {
            QDir folder(baseDirectory(mode));
            erased = folder.removeRecursively() && erased;
        } catch (const std::exception&) {
            // No storage root: nothing stored to erase.
        }
    }
    return erased;
}

void AppModel::closeStoreBeforeErasing() {
    std::shared_ptr<ClipStoring> closing = store_;
    setStore(nullptr);
    if (!closing) return;
    // Closing checkpoints the log on a worker, never on the main thread; the
    // erase waits for it so that no late write puts a file back in a folder
    // just deleted.
    std::promise<void> closed;
    std::future<void> done = closed.get_future();
    QThreadPool::globalInstance()->start([store = std::move(closing), &closed]() mutable {
        store.reset();
        closed.set_value();
    });
    done.wait();
}

void AppModel::resetPreferencesToDefaults() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.clear();
    // The setters announce each change and apply its effects; the values they
    // store are then dropped again, so the file holds no choice of the user.
    setThemeMode(ThemeMode::system);
    setSearchExperienceMode(SearchExperienceMode::rich);
    setCopySoundEnabled(true);
    setCopySoundName(availableCopySounds().value(0, QStringLiteral("Pop")));
    setSensitiveHandling(SensitiveContentHandling::record);
    setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling::keep);
    setSensitiveRevealRequiresAuth(false);
    setSensitiveRevealUnlocked(true);
    setAppCapturePolicies({});
    assign(historyRetentionPolicy_, HistoryRetentionPolicy::unlimited, &AppModel::historyRetentionPolicyChanged);
    setAppLanguage(AppLanguage::system);
    setAutoCheckUpdatesEnabled(true);
    setShowMenuBarIcon(true);
    setHideDockIcon(false);
    setCapturePaused(false);
    setIdleTimeoutEnabled(true);
    setIdleTimeoutMinutes(5);
    setSidebarAutoHide(true);
    defaults.clear();
}

}  // namespace kavra
