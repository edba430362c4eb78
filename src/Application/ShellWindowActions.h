#pragma once

#include "Models/SettingsTab.h"
#include "Views/ContentView.h"
#include "Views/SidebarViewActions.h"

#include <optional>

namespace kavra {

// What the views ask of the shell's windows, answered by its process-wide
// coordinators. The shell hands these down where it makes the main window
// and the sidebar, so no view reaches up to the coordinators. Main thread.
namespace ShellWindowActions {

// The settings window on `tab` (none: the tab last selected), without
// activating the application.
void showSettings(std::optional<SettingsTab> tab);
// The main window itself, raised and activated; never "the first window",
// which may be the hidden settings window, the preview or the sidebar panel.
// With none made yet, or destroyed, the entry is asked to make and show one.
void raiseMainWindow();

// The main window's: its toolbar's button and its shortcut open the settings.
ContentScreenActions forMainWindow();
// The sidebar's: its settings button opens them on the general tab, its
// unlock screen raises the main window; the rest is left to the model.
SidebarViewActions forSidebar();

}  // namespace ShellWindowActions

}  // namespace kavra
