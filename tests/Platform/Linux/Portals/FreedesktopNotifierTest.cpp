/*
 * Tests the desktop notifier on a private session bus, first with nobody owning the notifications
 * name and then with a fake server that takes it. The fixture swaps in a Qt message handler that
 * collects matching warnings, and the test pumps events until a warning or a delivered summary
 * shows up. The same notifier serves both halves, so it has to find a server that appears later.
 */
#include "Platform/Linux/Portals/FreedesktopNotifier.h"

#include "Platform/Linux/Portals/PortalBus.h"
#include "support/PumpEvents.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <memory>

namespace kavra {
namespace {

using test::PortalBus;
using test::pumpUntil;

// A function's static, because a Qt message handler is a plain function pointer and cannot capture
// the fixture.
QStringList& notifierWarnings() {
    static QStringList list;
    return list;
}

void keepNotifierWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Nothing is passed on to the previous handler, so other messages stay silent while a test
    // runs.
    if (type == QtWarningMsg && message.contains(QLatin1String("notification"))) notifierWarnings() << message;
}

// A notification server that takes every Notify and keeps its summary.
class FakeNotifications final : public QDBusVirtualObject {
public:
    explicit FakeNotifications(QDBusConnection bus) : bus_(std::move(bus)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        // With false, Qt answers the caller with an error for the unknown method.
        if (message.member() != QLatin1String("Notify")) return false;
        // Notify's arguments begin with application name, replaced id, icon and summary, so index
        // 3 is the summary.
        summaries << message.arguments().value(3).toString();
        // The reply must carry an unsigned id, as Notify's signature says.
        bus_.send(message.createReply(QVariantList{1U}));
        return true;
    }
    QStringList summaries;

private:
    QDBusConnection bus_;
};

class FreedesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives a single test, so it starts empty here.
        notifierWarnings().clear();
        previous_ = qInstallMessageHandler(keepNotifierWarning);
        QString error;
        bus_ = PortalBus::start({}, &error);
        ASSERT_NE(bus_, nullptr) << error.toStdString();
    }
    // Runs even when SetUp stopped at its fatal check, so the handler is put back then too.
    void TearDown() override { qInstallMessageHandler(previous_); }

    std::unique_ptr<PortalBus> bus_;
    QtMessageHandler previous_ = nullptr;
};

// Where nothing owns the name (a bare compositor, a headless session), the
// message no one saw is kept in the log, once; a server that takes it leaves
// the log alone.
TEST_F(FreedesktopNotifierTest, AMessageNoServerShowedIsLoggedOnce) {
    FreedesktopNotifier notifier(bus_->connection());
    notifier.notify(QStringLiteral("Kavra Clipboard"), QStringLiteral("The desktop did not allow the paste."));
    ASSERT_TRUE(pumpUntil([] { return !notifierWarnings().isEmpty(); }, 10000));
    // The condition never holds, so this pumps events for the full 200 ms and gives a second
    // warning time to appear.
    pumpUntil([] { return false; }, 200);
    ASSERT_EQ(notifierWarnings().size(), 1);
    EXPECT_TRUE(notifierWarnings().first().contains(QLatin1String("The desktop did not allow the paste.")))
        << notifierWarnings().first().toStdString();

    notifierWarnings().clear();
    QDBusConnection server = bus_->newConnection(QStringLiteral("notifications"));
    FakeNotifications notifications(server);
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications));
    // The name is taken after the object is in place, so that no Notify can arrive before there is
    // something to answer it.
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    notifier.notify(QStringLiteral("Kavra Clipboard"), QStringLiteral("Shown"));
    ASSERT_TRUE(pumpUntil([&] { return !notifications.summaries.isEmpty(); }, 10000));
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(notifications.summaries, QStringList{QStringLiteral("Kavra Clipboard")});
    EXPECT_TRUE(notifierWarnings().isEmpty()) << notifierWarnings().join(u'\n').toStdString();
    server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
}

}  // namespace
}  // namespace kavra
