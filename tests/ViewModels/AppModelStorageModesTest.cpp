/*
 * Tests how the app model goes from having no storage mode to plain or encrypted storage, when it
 * refuses to switch, and how a full reset brings it back to the mode choice. Each test first puts
 * defaults, a vault or databases in place, then builds a model through the fixture and compares
 * the model with the files on disk, the secret items and the stored mode. Order matters: a model
 * starts from what was stored before makeModel(), and folders are checked after a reset only once
 * background work has been waited for.
 */
#include "ViewModels/AppModelFixture.h"

#include "Services/Hotkeys/SidebarManager.h"

#include <QFileInfo>

using namespace kavra;
using namespace kavra::test;

namespace {

class AppModelStorageModesTest : public AppModelTest {
protected:
    // A first launch after the walkthrough: the mode choice, no store open.
    AppModel& makePickerModel() {
        // The flag must be stored before makeModel(), because the model has to start past the
        // walkthrough.
        defaults().setBool(AppModel::onboardingCompletedKey, true);
        AppModel& picker = makeModel();
        // EXPECT is used because the ASSERT macros return void and cannot stand in a function that
        // returns a reference. A failure here therefore does not stop the calling test.
        EXPECT_TRUE(picker.showModePicker());
        EXPECT_EQ(picker.store(), nullptr);
        return picker;
    }
};

TEST_F(AppModelStorageModesTest, PlainChoiceOpensThePlainHistoryWithCapture) {
    AppModel& model = makePickerModel();
    model.switchToPlainMode();

    EXPECT_FALSE(model.showModePicker());
    ASSERT_NE(model.store(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(databasePath(SecurityMode::plain)));
    EXPECT_TRUE(model.isUnlocked());
    EXPECT_FALSE(model.needsSetup());
    // Capture is observed through the monitor: it exists here, where the plain store is usable at
    // once, and stays null in the encrypted test, where the model is still locked.
    EXPECT_NE(model.monitor(), nullptr);
    EXPECT_EQ(model.securityMode(), SecurityMode::plain);
    EXPECT_EQ(SecurityModeManager::current(), SecurityMode::plain);
    EXPECT_FALSE(SecurityModeManager::isFirstLaunch());
    EXPECT_FALSE(vault->isEncryptedMode());
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(AppModelStorageModesTest, EncryptedChoiceClearsAnOldVaultAndWaitsLockedOnSetup) {
    createVault();  // remains of an earlier vault
    ASSERT_FALSE(secrets->items().isEmpty());
    // Clearing the stored mode after creating the vault gives a first launch that still finds old
    // secret items.
    SecurityModeManager::clear();
    AppModel& model = makePickerModel();
    model.switchToEncryptedMode();

    EXPECT_TRUE(secrets->items().isEmpty());
    EXPECT_FALSE(model.showModePicker());
    EXPECT_TRUE(model.needsSetup());
    EXPECT_FALSE(model.isUnlocked());
    // A store and its database file exist while the model is still locked, so a non-null store()
    // does not mean the history is open. Check isUnlocked() for that.
    ASSERT_NE(model.store(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(databasePath(SecurityMode::encrypted)));
    EXPECT_EQ(model.monitor(), nullptr);
    EXPECT_EQ(model.securityMode(), SecurityMode::encrypted);
    EXPECT_EQ(SecurityModeManager::current(), SecurityMode::encrypted);
    EXPECT_TRUE(vault->isEncryptedMode());
    EXPECT_FALSE(model.isPasswordPromptPresented());
}

TEST_F(AppModelStorageModesTest, RefusalsChangeNothingButTheMessage) {
    struct Case {
        const char* name;
        // A pointer to member function lets one loop drive all three operations with the same
        // checks.
        void (AppModel::*call)();
        const char* message;
    };
    const Case cases[] = {
        {"encrypted", &AppModel::switchToEncryptedMode, "Finish import or export before switching modes."},
        {"plain", &AppModel::switchToPlainMode, "Finish import or export before switching modes."},
        {"reset", &AppModel::resetEverything, "Finish import or export before resetting."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel& model = makePickerModel();
        // The flag alone marks a transfer as running; no real import or export is needed to get
        // the refusal.
        model.setDataTransferInProgress(true);
        (model.*c.call)();
        EXPECT_EQ(model.errorMessage(), QString::fromUtf8(c.message));
        EXPECT_TRUE(model.showModePicker());
        EXPECT_EQ(model.store(), nullptr);
        // No mode may be stored by a refused call. The next pass relies on this too, since
        // makePickerModel() expects the mode choice again.
        EXPECT_TRUE(SecurityModeManager::isFirstLaunch());
    }

    // A locked encrypted history cannot be switched to plain before it is opened.
    createVault();
    // Both the vault and the stored mode must be there before makeModel(), so that the model opens
    // the encrypted store and starts locked.
    SecurityModeManager::set(SecurityMode::encrypted);
    AppModel& locked = makeModel();
    ASSERT_NE(locked.store(), nullptr);
    ASSERT_FALSE(locked.isUnlocked());
    locked.switchToPlainMode();
    EXPECT_EQ(locked.errorMessage(), QStringLiteral("Unlock before switching modes."));
    EXPECT_EQ(locked.securityMode(), SecurityMode::encrypted);
    // The refused switch must leave the vault items alone, as encrypted is still the current mode.
    EXPECT_FALSE(secrets->items().isEmpty());
}

TEST_F(AppModelStorageModesTest, ResetErasesBothFoldersTheVaultTheModeAndThePreferences) {
    seedDatabase(SecurityMode::plain);
    seedDatabase(SecurityMode::encrypted);
    createVault();
    // The run is put in plain mode while the vault items and the encrypted folder remain, so the
    // reset has to erase the mode not in use as well.
    vault->setMode(SecurityMode::plain);
    AppModel& model = makeOpenPlainModel();
    // Dark and 30 differ from the defaults of system and 5, so the checks after the reset would
    // fail if either preference were skipped.
    model.setThemeMode(ThemeMode::dark);
    model.setIdleTimeoutMinutes(30);
    ASSERT_TRUE(QFileInfo::exists(modeFolder(SecurityMode::plain)));

    model.resetEverything();
    // Both waits come before the folder checks, which would otherwise race with work the reset
    // left running.
    model.waitForStorageFolderWork();
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::plain)));
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));
    EXPECT_TRUE(secrets->items().isEmpty());
    EXPECT_TRUE(SecurityModeManager::isFirstLaunch());
    // Each default goes back through its setter, which stores it again.
    EXPECT_EQ(defaults().stringValue(AppModel::themeModeKey), QStringLiteral("system"));
    EXPECT_EQ(model.themeMode(), ThemeMode::system);
    EXPECT_EQ(model.idleTimeoutMinutes(), 5);
    EXPECT_EQ(model.store(), nullptr);
    EXPECT_EQ(model.monitor(), nullptr);
    EXPECT_FALSE(model.isUnlocked());
    EXPECT_TRUE(model.showModePicker());
    EXPECT_FALSE(vault->isEncryptedMode());

    // The choice that follows starts on clean storage.
    model.switchToPlainMode();
    // The same model object opens a store again, so a reset does not call for building a new
    // model.
    EXPECT_TRUE(model.isUnlocked());
    EXPECT_NE(model.store(), nullptr);
}

TEST_F(AppModelStorageModesTest, ResetPutsTheLayoutBackOnTheSidebarManagerTheModelWasGiven) {
    // This local is destroyed at the end of the test body, before the fixture's own members, so
    // the test must end the model itself. It shares the defaults with the model, and 700, left and
    // 40 all differ from the expected 520, right and 0.
    SidebarManager sidebar(&defaults());
    sidebar.setPreferredLayout(700, SidebarPlacementEdge::left, 40);
    SecurityModeManager::set(SecurityMode::plain);
    AppModelOptions given = options();
    given.sidebarManager = &sidebar;
    AppModel& opened = makeModel(std::move(given));
    ASSERT_NE(opened.store(), nullptr);

    opened.resetEverything();
    opened.waitForStorageFolderWork();
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_EQ(sidebar.preferredWidthValue(), 520);
    EXPECT_EQ(sidebar.preferredEdgeValue(), SidebarPlacementEdge::right);
    EXPECT_EQ(sidebar.preferredEdgePaddingValue(), 0);
    model.reset();  // the model goes before the manager it was given
}

}  // namespace
