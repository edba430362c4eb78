#pragma once

#include <functional>

namespace kavra {

class AppModel;

// What the sidebar's views ask of the panel manager, the main window and the
// coordinators. A member left empty goes to the model's sidebar manager or
// the process-wide owner of that operation (withSharedSidebarServices);
// tests hand in their own. Main thread.
struct SidebarViewActions {
    // The animated hide, which also cancels a pending automatic paste.
    std::function<void()> hideSidebar;
    // The "sidebarAutoHide" preference changed; the manager re-applies its capture.
    std::function<void()> autoHideModeChanged;
    // The drag handle: the start, each horizontal translation in pixels, and the end.
    std::function<void()> beginDrag;
    std::function<void(double translationX)> updateDrag;
    std::function<void(double translationX)> endDrag;
    // The settings window on its general tab, without activating the application.
    std::function<void()> showSettings;
    // Raises and activates the main window, making it visible again if it was closed.
    std::function<void()> openMainWindow;
    // Creates or brings the migration window to the front.
    std::function<void()> presentMigrationPrompt;
};

// `actions` with every empty member filled: the shared SidebarManager, the
// shared AppSettingsCoordinator, the main window among our top-level
// windows (else the shell is asked to make one) and the model's migration
// coordinator. The model is held weakly.
SidebarViewActions withSharedSidebarServices(SidebarViewActions actions, AppModel& model);

}  // namespace kavra
