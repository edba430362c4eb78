// One instance per session: the second launch's message reaches the first,
// only the fixed message counts, and a socket left by a crash is replaced.
#include "Application/SingleInstance.h"

#include "Application/InstanceReply.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <memory>
#include <optional>
#include <vector>

namespace kavra {
namespace {

bool serveUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(SingleInstance, ASecondLaunchAsksTheFirstToReopen) {
    test::TempDir runtime;
    const QString path = runtime.filePath(QStringLiteral("kavra.socket"));
    SingleInstance first(path);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    int reopens = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopens; });

    SingleInstance second(path);
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(second.sendReopen());
    EXPECT_TRUE(serveUntil([&] { return reopens == 1; }));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    // Anything but the fixed message is dropped.
    for (const QByteArray& other : {QByteArray("reopen"), QByteArray("quit\n!!"), QByteArray(4096, 'x')}) {
        QLocalSocket client;
        client.connectToServer(path);
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(other);
        client.waitForBytesWritten(1000);
        client.disconnectFromServer();
        serveUntil([] { return false; }, 300);
    }
    EXPECT_EQ(reopens, 1);
}

TEST(SingleInstance, ASocketLeftByACrashDoesNotBlockTheNextLaunch) {
    test::TempDir runtime;
    const QString path = runtime.filePath(QStringLiteral("kavra.socket"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));  // a dead socket's file
    stale.close();
    SingleInstance next(path);
    EXPECT_EQ(next.claim(), SingleInstance::Role::primary);
    SingleInstance after(path);
    EXPECT_EQ(after.claim(), SingleInstance::Role::secondary);
}

// A client that opens one more connection than are served at once is told
// so at once; the next one after a close is served again.
TEST(SingleInstance, ConnectionsBeyondTheBoundAreToldSoAndClosed) {
    test::TempDir runtime;
    SingleInstance instance(runtime.filePath(QStringLiteral("kavra.socket")));
    ASSERT_EQ(instance.claim(), SingleInstance::Role::primary);
    std::vector<std::shared_ptr<InstanceReply>> held;
    instance.setCommandHandler(
        [&held](const InstanceRequest&, std::shared_ptr<InstanceReply> reply) { held.push_back(std::move(reply)); });
    const auto connectClient = [&instance] {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(instance.socketPath());
        EXPECT_TRUE(client->waitForConnected(1000));
        client->write(InstanceRequest{.command = QStringLiteral("show"), .arguments = {}}.encode());
        return client;
    };
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < SingleInstance::maxOpenConnections; ++i) clients.push_back(connectClient());
    ASSERT_TRUE(serveUntil([&] { return held.size() == SingleInstance::maxOpenConnections; }, 20000));

    const std::unique_ptr<QLocalSocket> refused = connectClient();
    ASSERT_TRUE(serveUntil([&] { return refused->state() == QLocalSocket::UnconnectedState; }, 20000));
    const std::optional<InstanceAnswerHead> head = InstanceAnswerHead::decode(refused->readAll());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, instanceProtocol::failed);
    EXPECT_EQ(head->message, QStringLiteral("Kavra is busy with other requests: try again shortly"));
    EXPECT_EQ(held.size(), SingleInstance::maxOpenConnections);

    // One answered and closed makes room.
    held.front()->answer(instanceProtocol::done);
    ASSERT_TRUE(serveUntil([&] { return clients.front()->state() == QLocalSocket::UnconnectedState; }, 20000));
    const std::unique_ptr<QLocalSocket> next = connectClient();
    EXPECT_TRUE(serveUntil([&] { return held.size() == SingleInstance::maxOpenConnections + 1; }, 20000));
}

}  // namespace
}  // namespace kavra
