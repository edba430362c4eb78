/*
 * Completes a set of sidebar actions, so that views can call each member without first checking
 * that it is filled.
 */
#include "Views/SidebarViewActions.h"

#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"

#include <QPointer>

namespace kavra {

// Members the caller filled are kept; only empty ones get a default. The defaults hold weak
// pointers, so an action that outlives the manager or the model does nothing.
SidebarViewActions withSidebarManager(SidebarViewActions actions, AppModel& model) {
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
    // An empty std::function throws when called, hence the lambdas that do nothing.
    if (!actions.showSettings) actions.showSettings = [] {};
    if (!actions.openMainWindow) actions.openMainWindow = [] {};
    // The coordinator is looked up at each call, so one set on the model later is still found;
    // with none, nothing is presented.
    if (!actions.presentMigrationPrompt)
        actions.presentMigrationPrompt = [target = QPointer<AppModel>(&model)] {
            if (!target) return;
            if (const auto& coordinator = target->migrationCoordinator()) coordinator->present(*target);
        };
    return actions;
}

}  // namespace kavra
