#pragma once

#include "Platform/DesktopServices.h"
#include "Platform/Linux/DesktopSession.h"

namespace kavra {

// The one place the Linux backends are chosen (X11, the Wayland compositor's
// protocols, the desktop's portals), each from what the desktop offers.

// What this desktop offers, probed at the first call (the compositor asked
// once, within a bound, beside the session bus); the same value after. Any
// thread.
const DesktopSession& probedDesktopSession();

// The desktop's output side: a new clipboard, the window list over the
// default desktop entries, the application icons both it and the store draw
// and the installed applications of the default folders, owned by the
// caller. The entry makes it once per process; a second one is a second
// clipboard whose change counts the first does not see. Main thread, with a
// QGuiApplication.
DesktopServices makeLinuxDesktop();
// `desktop` with the input side added: one X11 keyboard connection (the key
// capture of our own windows, and the hot key on X11; none without a usable
// display), the hot key, the trust check, synthesized keys and the pointer
// monitor. Main thread.
DesktopServices withLinuxInput(DesktopServices desktop);
// Both sides at once, as the entry makes them: the compositor's connections
// (the toplevel list, the clipboard, the virtual keyboard) made side by side,
// so start-up waits on a slow compositor once. Main thread.
DesktopServices makeLinuxDesktopWithInput();

}  // namespace kavra
