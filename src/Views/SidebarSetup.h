#pragma once

#include "Views/SidebarViewActions.h"

namespace kavra {

class AppModel;
class SidebarHotkeyManager;
struct DesktopServices;

// Whether the entry registers the global hot key and installs its action
// (an automated run leaves both off unless asked for them).
enum class GlobalHotKey { registered, off };

// The entry's wiring of the sidebar, once the model exists: `hotkeys`
// registered on the desktop's keyboard with its press toggling the sidebar
// (with `hotKey` off neither: the manager only stores shortcut changes),
// and the model's sidebar manager configured with the model, the panel
// window and the desktop's window list, key capture, trust, clipboard and
// synthesized keys. Each panel's views ask the shell through `shellActions`
// (the settings, the main window; empty: those do nothing). Without a
// keyboard (no X display) the hot key stays unregistered (the manager says
// so) and the sidebar reads keys only through its focused panel. Main
// thread; call once.
void setUpSidebar(AppModel& model, SidebarHotkeyManager& hotkeys, const DesktopServices& desktop,
                  SidebarViewActions shellActions = {}, GlobalHotKey hotKey = GlobalHotKey::registered);

}  // namespace kavra
