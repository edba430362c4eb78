#include "Platform/Linux/DesktopSession.h"

#include <QStringList>
#include <QtGlobal>

namespace kavra {
namespace {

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
    // The clipboard's choice reads the same variable (WaylandConnection).
    session.isWayland = !variable("WAYLAND_DISPLAY").isEmpty();
    // "ubuntu:GNOME": the last name is the desktop itself, the ones before its variants.
    const QStringList names = variable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    if (!names.isEmpty()) session.desktopName = displayName(names.last().trimmed());
    return session;
}

const DesktopSession& DesktopSession::current() {
    static const DesktopSession session = fromEnvironment([](const char* name) { return qEnvironmentVariable(name); });
    return session;
}

}  // namespace kavra
