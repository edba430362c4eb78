#pragma once

#include <functional>

namespace kavra {

class AppModel;

// What the sidebar's views ask of the panel manager, the main window and the
// migration window. The shell hands in the members only it can answer (the
// settings, the main window); withSidebarManager fills the others from the
// model; tests hand in their own. Main thread.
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

// `actions` with every empty member filled: the panel's from the model's
// sidebar manager, the migration window through the model's migration
// coordinator; the settings and the main window, which only the shell
// answers, do nothing when left empty. The model is held weakly.
SidebarViewActions withSidebarManager(SidebarViewActions actions, AppModel& model);

}  // namespace kavra
