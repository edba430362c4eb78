/*
 * Builds a picture of the desktop session in two steps and puts it into words. The environment
 * comes first and gives a fresh value with the display flags and the desktop's name; the interface
 * names a compositor announced are then taken into that same value. The order matters, because
 * starting from the environment again yields a new value without the compositor's answers. The
 * description reads the fields as they stand and leaves out the protocol details until an answer
 * was taken.
 */
#include "Platform/Linux/DesktopSession.h"

#include <QtGlobal>

namespace kavra {
namespace {

// The comparison ignores case, so "kde" gives "KDE Plasma"; a name not in the table is returned
// unchanged.
QString displayName(const QString& xdgName) {
    static const struct {
        const char* xdg;
        const char* shown;
    } kNames[] = {{"sway", "Sway"},     {"KDE", "KDE Plasma"}, {"GNOME", "GNOME"}, {"Hyprland", "Hyprland"},
                  {"COSMIC", "COSMIC"}, {"niri", "niri"},      {"river", "river"}, {"wayfire", "Wayfire"}};
    for (const auto& name : kNames)
        if (xdgName.compare(QLatin1String(name.xdg), Qt::CaseInsensitive) == 0) return QString::fromLatin1(name.shown);
    return xdgName;
}

}  // namespace

DesktopSession DesktopSession::fromEnvironment(const std::function<QString(const char* name)>& variable) {
    DesktopSession session;
    // As Qt and libwayland take it: an empty variable is an unset one.
    session.isWayland = !variable("WAYLAND_DISPLAY").isEmpty();
    session.x11Display = !variable("DISPLAY").isEmpty();
    // "ubuntu:GNOME": the last name is the desktop itself, the ones before its variants.
    const QStringList names = variable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    // The list is empty for an unset variable and for one of colons only, and last() must not be
    // called on an empty list. The desktop name then stays empty.
    if (!names.isEmpty()) session.desktopName = displayName(names.last().trimmed());
    return session;
}

// Each field set here is assigned whatever the list holds, so a second call leaves nothing of the
// first. An empty list means a compositor that answered and offers none of these.
void DesktopSession::takeGlobals(const QStringList& globals) {
    compositorAnswered = true;
    // Data control and the virtual keyboard both act for a seat.
    const bool seat = globals.contains(QStringLiteral("wl_seat"));
    // The ext protocol is tested first and so wins when a compositor announces both.
    if (seat && globals.contains(QStringLiteral("ext_data_control_manager_v1")))
        dataControl = DataControl::ext;
    else if (seat && globals.contains(QStringLiteral("zwlr_data_control_manager_v1")))
        dataControl = DataControl::wlroots;
    else
        dataControl = DataControl::none;
    // The toplevel list is the one interface here that counts without a seat.
    foreignToplevels = globals.contains(QStringLiteral("zwlr_foreign_toplevel_manager_v1"));
    virtualKeyboard = seat && globals.contains(QStringLiteral("zwp_virtual_keyboard_manager_v1"));
}

QString DesktopSession::describe() const {
    const QString name = desktopName.isEmpty() ? QStringLiteral("unnamed desktop") : desktopName;
    const QString bus = sessionBus ? QStringLiteral("a session bus") : QStringLiteral("no session bus");
    const QString x11 = x11Display ? QStringLiteral("an X11 display") : QStringLiteral("no X11 display");
    // Whatever is not Wayland is called X11, even without a display: "X11 session (unnamed
    // desktop), no X11 display, no session bus".
    if (!isWayland) return QStringLiteral("X11 session (%1), %2, %3").arg(name, x11, bus);
    if (!compositorAnswered)
        return QStringLiteral("Wayland session (%1), the compositor did not answer; %2, %3").arg(name, x11, bus);
    const QString control = dataControl == DataControl::ext       ? QStringLiteral("ext data control")
                            : dataControl == DataControl::wlroots ? QStringLiteral("wlr data control")
                                                                  : QStringLiteral("no data control");
    // One arg call fills all places in a single pass, so a "%2" inside the desktop name, which
    // comes from the environment, is not taken for a placeholder.
    return QStringLiteral("Wayland session (%1): %2, %3, %4; %5, %6")
        .arg(name, control, foreignToplevels ? QStringLiteral("a toplevel list") : QStringLiteral("no toplevel list"),
             virtualKeyboard ? QStringLiteral("a virtual keyboard") : QStringLiteral("no virtual keyboard"), x11, bus);
}

}  // namespace kavra
