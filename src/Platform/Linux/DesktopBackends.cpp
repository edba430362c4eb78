#include "Platform/Linux/DesktopBackends.h"

namespace kavra {

DesktopBackends chooseDesktopBackends(const DesktopSession& session) {
    using B = DesktopBackends;
    if (!session.isWayland) return {};
    // Each service on its own: a compositor may offer data control without a
    // toplevel list (KWin) or neither (mutter), and what it lacks is the
    // X11 backend's through XWayland. The hot key and paste never rely on X11
    // there: a grab or XTest reaches X11 windows only.
    return {
        .clipboard = session.dataControl != DesktopSession::DataControl::none ? B::Clipboard::waylandDataControl
                                                                              : B::Clipboard::x11,
        .front = session.foreignToplevels ? B::FrontApplication::waylandToplevels : B::FrontApplication::x11Windows,
        .hotKey = B::HotKey::portal,
        .paste = session.virtualKeyboard ? B::Paste::virtualKeyboard
                 : session.sessionBus    ? B::Paste::remoteDesktopPortal
                                         : B::Paste::none,
    };
}

}  // namespace kavra
