/*
 * Starts a private dbus-daemon, reads the address it prints, connects the test to it under a name
 * of its own and runs the fake portal as a second child process. Tests steer the portal and read
 * its call log through blocking D-Bus calls to a control interface. Steps that depend on another
 * process are polled with a time limit while events are pumped.
 */
#include "Platform/Linux/Portals/PortalBus.h"

#include "support/PumpEvents.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace kavra::test {
namespace {

const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");

}  // namespace

std::unique_ptr<PortalBus> PortalBus::start(const QStringList& portalArguments, QString* error) {
    // The constructor is private, so std::make_unique cannot be used. On the early returns below,
    // the destructor ends whatever had been started.
    std::unique_ptr<PortalBus> bus(new PortalBus);
    bus->daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    // Without forking the daemon stays our direct child, which the destructor can end; the address
    // goes to file descriptor 1, its standard output.
    bus->daemon_.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus->daemon_.waitForStarted(10000)) {
        *error = QStringLiteral("dbus-daemon did not start (the Debian package dbus-daemon)");
        return nullptr;
    }
    // Waits for a whole line, so that half an address is never read.
    if (!pumpUntil([&] { return bus->daemon_.canReadLine(); }, 20000)) {
        *error = QStringLiteral("dbus-daemon printed no address");
        return nullptr;
    }
    bus->address_ = QString::fromUtf8(bus->daemon_.readLine()).trimmed();
    // Qt keeps connections by name and hands back the existing one for a name in use. Counting up
    // gives kavra-portal-test-1, then kavra-portal-test-2, so two buses in one process stay apart.
    static int connections = 0;
    bus->connectionName_ = QStringLiteral("kavra-portal-test-%1").arg(++connections);
    if (!QDBusConnection::connectToBus(bus->address_, bus->connectionName_).isConnected()) {
        *error = QStringLiteral("the private bus could not be reached");
        return nullptr;
    }
    if (!bus->startPortal(portalArguments, error)) return nullptr;
    return bus;
}

PortalBus::~PortalBus() {
    QDBusConnection::disconnectFromBus(connectionName_);
    // The portal ends first, while the bus it is connected to still runs.
    for (QProcess* child : {&portal_, &daemon_}) {
        if (child->state() == QProcess::NotRunning) continue;
        child->terminate();
        if (!child->waitForFinished(5000)) child->kill();
        child->waitForFinished(5000);
    }
}

QDBusConnection PortalBus::newConnection(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

bool PortalBus::startPortal(const QStringList& arguments, QString* error) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Puts the portal on this bus instead of the one of the desktop running the tests.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    portal_.setProcessEnvironment(environment);
    portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portal_.start(QStringLiteral(KAVRA_FAKE_PORTAL), arguments);
    if (!portal_.waitForStarted(10000)) {
        *error = QStringLiteral("the fake portal did not start");
        return false;
    }
    QDBusConnectionInterface* names = connection().interface();
    // A started process is not yet a portal that answers; owning the name is the sign that calls
    // can reach it.
    if (!pumpUntil([&] { return names->isServiceRegistered(kPortalName).value(); }, 20000)) {
        *error = QStringLiteral("the fake portal took no name");
        return false;
    }
    return true;
}

void PortalBus::stopPortal() {
    portal_.terminate();
    if (!portal_.waitForFinished(5000)) portal_.kill();
    portal_.waitForFinished(5000);
    QDBusConnectionInterface* names = connection().interface();
    // The bus may drop the name a little after the process ended. Without this wait a following
    // startPortal could see the old owner and return too early.
    pumpUntil([&] { return !names->isServiceRegistered(kPortalName).value(); }, 10000);
}

QStringList PortalBus::calls() const {
    const QDBusReply<QStringList> reply = connection().call(
        QDBusMessage::createMethodCall(kPortalName, QStringLiteral("/app/kavra/test"),
                                       QStringLiteral("app.kavra.test.FakePortal"), QStringLiteral("Calls")));
    // A failed call reads as an empty log, which lets waitForCall simply poll again.
    return reply.isValid() ? reply.value() : QStringList();
}

void PortalBus::control(const QString& method, const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(kPortalName, QStringLiteral("/app/kavra/test"),
                                                          QStringLiteral("app.kavra.test.FakePortal"), method);
    message.setArguments(arguments);
    // Blocks for the reply, so a behaviour set here is in force before the test's next step.
    connection().call(message);
}

// Looks through the whole log on each poll, so a matching line from before the call ends the wait
// at once.
bool PortalBus::waitForCall(const QString& text, int limitMs) const {
    return pumpUntil(
        [&] {
            const QStringList logged = calls();
            return std::any_of(logged.begin(), logged.end(), [&](const QString& line) { return line.contains(text); });
        },
        limitMs);
}

}  // namespace kavra::test
