#pragma once

#include "Platform/Linux/DesktopSession.h"

namespace kavra {

// Which backend serves each desktop service, chosen from what the desktop
// offers. Each choice is the preferred one; a backend that then fails to
// connect gives way to the next at the composition root.
struct DesktopBackends {
    enum class Clipboard {
        x11,                 // the X11 clipboard (XWayland's bridge on Wayland)
        waylandDataControl,  // the compositor's data control, the X11 clipboard should it go
    };
    enum class FrontApplication {
        x11Windows,        // the X11 window list: X11 windows only on Wayland
        waylandToplevels,  // the compositor's toplevel list over the X11 window list
    };
    enum class HotKey {
        x11Grab,  // a key grab on the X11 display
        portal,   // the GlobalShortcuts portal, else the desktop's own key settings
    };
    enum class Paste {
        xtest,                // XTest on the X11 display
        virtualKeyboard,      // a virtual keyboard of the compositor
        remoteDesktopPortal,  // the RemoteDesktop portal's keyboard
        none,                 // the clip stays on the clipboard
    };

    Clipboard clipboard = Clipboard::x11;
    FrontApplication front = FrontApplication::x11Windows;
    HotKey hotKey = HotKey::x11Grab;
    Paste paste = Paste::xtest;

    friend bool operator==(const DesktopBackends&, const DesktopBackends&) = default;
};

// Pure: the backends for a desktop that offers what `session` says.
DesktopBackends chooseDesktopBackends(const DesktopSession& session);

}  // namespace kavra
