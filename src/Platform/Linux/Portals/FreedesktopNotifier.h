#pragma once

#include "Platform/DesktopNotifier.h"

#include <QDBusConnection>

namespace kavra {

// The session's notification server (org.freedesktop.Notifications: GNOME
// Shell, KDE Plasma, mako or dunst on sway). A call is sent and never waited
// for; without a server (or bus) the message is the toast's alone, and one
// warning line keeps it in the log. Main thread.
class FreedesktopNotifier final : public DesktopNotifier {
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus()) : bus_(std::move(bus)) {}
    void notify(const QString& summary, const QString& body) override;

private:
    QDBusConnection bus_;
};

}  // namespace kavra
