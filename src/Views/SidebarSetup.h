#pragma once

#include <memory>

namespace kavra {

class AppModel;
class SidebarHotkeyManager;
class Workspace;

// The entry's wiring of the sidebar, once the model exists: one X keyboard
// connection for the global hot key and the key capture, `hotkeys`
// registered on it with its press toggling the sidebar, and the model's
// sidebar manager configured with the model, the panel window, `workspace`
// and the desktop's trust. Without an X display the hot key stays
// unregistered (the manager says so) and the sidebar reads keys only through
// its focused panel. Main thread; call once.
void setUpSidebar(AppModel& model, SidebarHotkeyManager& hotkeys, std::shared_ptr<Workspace> workspace);

}  // namespace kavra
