#pragma once

#include <QString>

#include <functional>

namespace kavra {

// The kind of session this process runs in, read from its environment. The
// desktop backends are chosen from it once, at start-up; any thread.
struct DesktopSession {
    // A Wayland compositor runs the session (our own windows still go
    // through XWayland).
    bool isWayland = false;
    // The desktop as users know it ("Sway", "KDE Plasma", "GNOME"), from
    // XDG_CURRENT_DESKTOP; empty when unset.
    QString desktopName;

    // From the variables `variable` gives (empty when unset).
    static DesktopSession fromEnvironment(const std::function<QString(const char* name)>& variable);
    // This process's session, read at the first call.
    static const DesktopSession& current();
};

}  // namespace kavra
