#pragma once

#include "Platform/DesktopServices.h"

namespace kavra {

// The X11 desktop's output side: a new clipboard, a window list over the
// default desktop entries, the application icons both it and the store
// draw and the installed applications of the default folders, owned by the
// caller. The entry makes it once per process; a second
// one is a second clipboard whose change counts the first does not see.
// Main thread, with a QGuiApplication.
DesktopServices makeX11Desktop();
// `desktop` with the input side added: one keyboard connection (the hot keys
// and the key capture; none without a usable display), the trust check,
// synthesized keys and the pointer monitor. Main thread.
DesktopServices withX11Input(DesktopServices desktop);

}  // namespace kavra
