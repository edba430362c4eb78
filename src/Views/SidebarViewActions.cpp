#include "Views/SidebarViewActions.h"

#include "Application/AppWindows.h"
#include "Application/StatusItemController.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModel.h"
#include "Application/AppSettingsCoordinator.h"
#include "Application/MigrationPasswordPromptCoordinator.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace kavra {
namespace {

// The main window itself, never "the first window": that may be the hidden
// settings window, the preview or the sidebar panel.
void raiseMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QStringLiteral("MainWindow")) continue;
        AppWindows::bringToFront(window);
        return;
    }
    // None made yet, or it was destroyed: the shell makes and shows one.
    emit StatusItemController::shared().mainWindowRequested();
}

}  // namespace

SidebarViewActions withSharedSidebarServices(SidebarViewActions actions, AppModel& model) {
    // The sidebar manager the model was given.
    const QPointer<SidebarManager> sidebar = &model.sidebarManager();
    if (!actions.hideSidebar)
        actions.hideSidebar = [sidebar] {
            if (sidebar)
                sidebar->hideSidebar(SidebarManager::HideAnimation::animated, SidebarManager::PendingPaste::cancel);
        };
    if (!actions.autoHideModeChanged)
        actions.autoHideModeChanged = [sidebar] {
            if (sidebar) sidebar->handleAutoHideModeChanged();
        };
    if (!actions.beginDrag)
        actions.beginDrag = [sidebar] {
            if (sidebar) sidebar->beginSidebarDrag();
        };
    if (!actions.updateDrag)
        actions.updateDrag = [sidebar](double x) {
            if (sidebar) sidebar->updateSidebarDrag(x);
        };
    if (!actions.endDrag)
        actions.endDrag = [sidebar](double x) {
            if (sidebar) sidebar->endSidebarDrag(x);
        };
    if (!actions.showSettings)
        actions.showSettings = [] { AppSettingsCoordinator::shared().showSettings(SettingsTab::general, false); };
    if (!actions.openMainWindow) actions.openMainWindow = &raiseMainWindow;
    if (!actions.presentMigrationPrompt)
        actions.presentMigrationPrompt = [target = QPointer<AppModel>(&model)] {
            if (!target) return;
            if (const auto& coordinator = target->migrationCoordinator())
                coordinator->present(*target);
            else
                MigrationPasswordPromptCoordinator::shared().present(*target);
        };
    return actions;
}

}  // namespace kavra
