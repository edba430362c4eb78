#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kavra {

// What the desktop this process runs on offers, as probed once at start-up:
// the session from the environment, and on Wayland what the compositor
// announced. The desktop backends are chosen from it (chooseDesktopBackends);
// a plain value, any thread.
struct DesktopSession {
    // The compositor's clipboard protocol for clients without focus.
    enum class DataControl { none, wlroots, ext };

    // A Wayland compositor runs the session, as WAYLAND_DISPLAY names one
    // (our own windows still go through XWayland).
    bool isWayland = false;
    // The compositor answered the probe in time; without it nothing below
    // is offered.
    bool compositorAnswered = false;
    DataControl dataControl = DataControl::none;
    // The toplevel list, which names the application in front.
    bool foreignToplevels = false;
    bool virtualKeyboard = false;
    // An X11 display is named (DISPLAY): the X11 backends, XWayland on Wayland.
    bool x11Display = false;
    // A session bus, where the desktop's portals answer.
    bool sessionBus = false;
    // The desktop as users know it ("Sway", "KDE Plasma", "GNOME"), from
    // XDG_CURRENT_DESKTOP; empty when unset.
    QString desktopName;

    // The session the variables `variable` gives describe (empty when unset);
    // nothing probed yet.
    static DesktopSession fromEnvironment(const std::function<QString(const char* name)>& variable);
    // What a compositor offers that answered with the interfaces of `globals`.
    void takeGlobals(const QStringList& globals);
    // One line for the log.
    QString describe() const;
};

}  // namespace kavra
