// What the shell answers for the views: the settings window on the tab asked
// for (or the one last selected), and the main window itself brought up, or
// made by the entry when there is none.
#include "Application/ShellWindowActions.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/StatusItemController.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/MainWindowFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QSignalSpy>

namespace kavra::test {
namespace {

class ShellWindowActionsTest : public MainWindowTest {
protected:
    void TearDown() override {
        AppSettingsCoordinator::shared().releaseWindow();
        AppSettingsCoordinator::shared().setAppModel(nullptr);
    }
};

TEST_F(ShellWindowActionsTest, SettingsOpenOnTheTabAskedForOrTheOneLastSelected) {
    AppSettingsCoordinator& settings = AppSettingsCoordinator::shared();
    settings.setAppModel(&makeOpenPlainModel());
    settings.showSettings(SettingsTab::general, false);
    settings.viewModel().setSelectedTab(SettingsTab::keyboard);
    settings.window()->hide();

    // The main window's shortcut: the tab last selected.
    ShellWindowActions::forMainWindow().showSettings(std::nullopt);
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.selectedTab(), SettingsTab::keyboard);

    // The sidebar's button: the general tab.
    ShellWindowActions::forSidebar().showSettings();
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.selectedTab(), SettingsTab::general);
}

TEST_F(ShellWindowActionsTest, WithoutAMainWindowTheEntryIsAskedForOne) {
    QSignalSpy requested(&StatusItemController::shared(), &StatusItemController::mainWindowRequested);
    ShellWindowActions::raiseMainWindow();
    EXPECT_EQ(requested.count(), 1);

    makeWindow();
    window->hide();
    ShellWindowActions::forSidebar().openMainWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(requested.count(), 1);
}

}  // namespace
}  // namespace kavra::test
