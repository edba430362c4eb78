/*
 * Connects the views' requests to the shell's shared coordinators. The two factory functions fill
 * callback structs that the main window and the sidebar receive, and those callbacks end in
 * showSettings or raiseMainWindow.
 */
#include "Application/ShellWindowActions.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/AppWindows.h"
#include "Application/StatusItemController.h"

#include <QApplication>
#include <QWidget>

namespace kavra::ShellWindowActions {

void showSettings(std::optional<SettingsTab> tab) {
    AppSettingsCoordinator& coordinator = AppSettingsCoordinator::shared();
    coordinator.showSettings(tab.value_or(coordinator.selectedTab()), false);
}

void raiseMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The main window is recognised by its object name, so that name must stay in step with
        // the one it is given.
        if (window->objectName() != QStringLiteral("MainWindow")) continue;
        AppWindows::bringToFront(window);
        return;
    }
    emit StatusItemController::shared().mainWindowRequested();
}

ContentScreenActions forMainWindow() {
    ContentScreenActions actions;
    actions.showSettings = &showSettings;
    return actions;
}

SidebarViewActions forSidebar() {
    SidebarViewActions actions;
    // The lambda fixes the tab, as this callback is called without one.
    actions.showSettings = [] { showSettings(SettingsTab::general); };
    actions.openMainWindow = &raiseMainWindow;
    return actions;
}

}  // namespace kavra::ShellWindowActions
