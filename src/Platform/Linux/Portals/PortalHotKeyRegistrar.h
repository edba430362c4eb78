#pragma once

#include "Platform/HotKeyRegistrar.h"
#include "Platform/Linux/Portals/PortalSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace kavra {

// The hot key through the desktop's GlobalShortcuts portal: one shortcut,
// "Open the sidebar", bound in a session of ours with the registered keys as
// the preferred trigger. The desktop may assign other keys, ask the user or
// change them later; assignedKeys() follows what it says. Registering again
// binds again with the new wish; KDE Plasma keeps the keys it assigned
// (its own shortcut settings change them), and they stay shown. The session lives as long as the
// registration; when the portal restarts it is made and bound again.
//
// Where the portal is missing, refuses or does not answer in time, or the
// desktop ends the session, the route becomes desktopCommand (one warning;
// an info where the desktop's portal has no GlobalShortcuts at all),
// and it comes back when the portal does or at the next registration. Nothing here waits on the bus. Main thread.
class PortalHotKeyRegistrar final : public QObject, public HotKeyRegistrar {
    Q_OBJECT

public:
    static inline const QString shortcutId = QStringLiteral("open-sidebar");

    struct Options {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Calls and the session's creation; a bind that asks the user has longer.
        std::chrono::milliseconds callTimeout{3000};
        std::chrono::milliseconds bindTimeout{120000};
        // For the texts that send the user to the desktop's key settings.
        QString desktopName;
        // The portal backends' descriptions (the frontend's own folder):
        // GNOME's lists no GlobalShortcuts before GNOME 48. Empty: not read.
        QString portalsFolder =
            qEnvironmentVariable("XDG_DESKTOP_PORTAL_DIR", QStringLiteral("/usr/share/xdg-desktop-portal/portals"));
    };

    explicit PortalHotKeyRegistrar(Options options, QObject* parent = nullptr);
    ~PortalHotKeyRegistrar() override;

    // The desktop binds the keys: nothing of ours is grabbed.
    KeyboardGrabs* grabbingKeyboard() override { return nullptr; }
    void setPressHandler(PressHandler handler) override { pressHandler_ = std::move(handler); }
    HotKeyRegistration registerHotKey(const HotKey& key, std::uint32_t identifier) override;
    void unregisterHotKey(std::uint64_t reference) override;
    HotKeyRoute route() const override { return route_; }
    QString assignedKeys() const override { return assignedKeys_; }
    void setRouteHandler(RouteHandler handler) override { routeHandler_ = std::move(handler); }
    QString desktopName() const override { return options_.desktopName; }

    QString takeActivationToken() override;
    void setAskingWindow(std::uint32_t window) override { askingWindow_ = window; }

    // The XDG shortcut notation of `key` ("CTRL+ALT+v"); none for a key the table lacks.
    static std::optional<QString> preferredTrigger(const HotKey& key);

    // GNOME whose portal backend (its .portal file in `portalsFolder`) lists
    // no GlobalShortcuts: a portal failure there is the expected state.
    static bool desktopLacksGlobalShortcuts(const QString& desktopName, const QString& portalsFolder);

private slots:
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);

private:
    struct Registration {
        std::uint64_t reference;
        std::uint32_t identifier;
        HotKey key;
        // The window the registration was asked from, named by its first bind.
        std::uint32_t askingWindow;
    };

    void createSession();
    void bind();
    void closeSession();
    void portalOwnerChanged(const QString& oldOwner, const QString& owner);
    // `portalLacksIt`: the portal answered that it has no such interface.
    void fallBack(const QString& why, bool portalLacksIt = false);
    void setAssigned(const QString& keys);
    void setRoute(HotKeyRoute route);
    void takeShortcuts(const QVariant& shortcuts);

    Options options_;
    QDBusServiceWatcher watcher_;
    bool desktopLacksPortal_ = false;
    PressHandler pressHandler_;
    RouteHandler routeHandler_;
    HotKeyRoute route_ = HotKeyRoute::assignedByDesktop;
    QString assignedKeys_;
    PortalSession session_;
    // The keys our shortcut got when the session was created with it.
    std::optional<QString> sessionAssigned_;
    std::optional<Registration> registration_;
    std::uint64_t nextReference_ = 1;
    // Each answer counts against the epoch it was asked in: a portal restart,
    // a closed session or a newer bind makes older answers stale.
    std::uint64_t epoch_ = 0;
    bool creatingSession_ = false;
    bool warned_ = false;
    QString activationToken_;
    // For the next registration.
    std::uint32_t askingWindow_ = 0;
};

}  // namespace kavra
