#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace kavra::test {

// A private session bus (dbus-daemon, a child of the test) with our fake
// portal on it (tests/Platform/Linux/Portals/helpers/FakePortal.cpp), and a
// connection of the test's own to it. The portal can be stopped and started
// again, as a desktop's portal restarts.
class PortalBus {
public:
    // Empty with `error` set when the daemon or the portal did not start.
    static std::unique_ptr<PortalBus> start(const QStringList& portalArguments, QString* error);
    ~PortalBus();

    QDBusConnection connection() const { return QDBusConnection(connectionName_); }
    // A second connection, as a second process of ours would have.
    QDBusConnection newConnection(const QString& name) const;
    QString address() const { return address_; }

    bool startPortal(const QStringList& arguments, QString* error);
    // Ends the portal and waits until its name is gone from the bus.
    void stopPortal();

    // The control interface's calls.
    QStringList calls() const;
    void control(const QString& method, const QVariantList& arguments = {}) const;
    // Waits (pumping events) for a logged call containing `text`.
    bool waitForCall(const QString& text, int limitMs = 10000) const;

private:
    PortalBus() = default;

    QProcess daemon_;
    QProcess portal_;
    QString address_;
    QString connectionName_;
};

}  // namespace kavra::test
