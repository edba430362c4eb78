// One instance per session: the second launch's message reaches the first,
// only the fixed message counts, a socket left by a crash is replaced, the
// socket's folder must be this user's alone, and of launches at the same
// moment exactly one listens.
#include "Application/SingleInstance.h"

#include "Application/InstanceReply.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <optional>
#include <vector>

namespace kavra {
namespace {

// Both ends of each connection live in this one thread, so the listening side handles nothing
// unless the event loop is run here. AllEvents does not wait for new events, so the loop polls
// until the condition holds or the time is up. The condition is asked once more at the end, so one
// met in the last slice still counts.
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
    // True is only the sender's view; the count of reopenRequested below shows that the message
    // got through.
    EXPECT_TRUE(second.sendReopen());
    EXPECT_TRUE(serveUntil([&] { return reopens == 1; }));
    // The mask leaves out the owner's bits, so this fails only if the group or others may read or
    // write the socket.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    // Anything but the fixed message is dropped.
    for (const QByteArray& other : {QByteArray("reopen"), QByteArray("quit\n!!"), QByteArray(4096, 'x')}) {
        // Each message gets a connection of its own, so none is read as the tail of the one
        // before.
        QLocalSocket client;
        client.connectToServer(path);
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(other);
        client.waitForBytesWritten(1000);
        client.disconnectFromServer();
        // A condition that is never true makes this run its full 300 ms. Without that time the
        // count below could still be 1 just because the message had not been read yet.
        serveUntil([] { return false; }, 300);
    }
    EXPECT_EQ(reopens, 1);
}

TEST(SingleInstance, ASocketLeftByACrashDoesNotBlockTheNextLaunch) {
    test::TempDir runtime;
    const QString path = runtime.filePath(QStringLiteral("kavra.socket"));
    QFile stale(path);
    // A plain file at the path, with nobody listening behind it, is enough to stand for the
    // leftover.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));  // a dead socket's file
    stale.close();
    SingleInstance next(path);
    EXPECT_EQ(next.claim(), SingleInstance::Role::primary);
    // The instance above is still alive and listening, so this claim must find it and not take its
    // socket for a stale one.
    SingleInstance after(path);
    EXPECT_EQ(after.claim(), SingleInstance::Role::secondary);
}

// Two launches released at once, each in a process of its own that claims and
// then stays until both have claimed (the socket left by the last round's
// listener is a crashed instance's to the next).
TEST(SingleInstance, OfTwoLaunchesAtTheSameMomentExactlyOneListens) {
    test::TempDir runtime;
    const QString path = runtime.filePath(QStringLiteral("kavra.socket"));
    constexpr int kRounds = 100;
    int bothListened = 0;
    int neitherListened = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The first pipe releases the children, the second brings back one byte from each with its
        // role, and the third keeps them alive until the parent closes it.
        int go[2], results[2], finish[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(results), 0);
        ASSERT_EQ(::pipe(finish), 0);
        pid_t children[2] = {-1, -1};
        for (pid_t& child : children) {
            child = ::fork();
            // The parent goes on to the next fork. A child stays in this body and leaves only
            // through _exit, so it never runs the rest of the test, and no destructor removes its
            // socket.
            if (child != 0) continue;
            ::close(go[1]);
            ::close(results[0]);
            ::close(finish[1]);
            char byte = 0;
            // Blocks until the parent writes; each child takes one of the two bytes. The exit
            // codes 3 and 4 tell a failed read from a failed write.
            if (::read(go[0], &byte, 1) != 1) ::_exit(3);
            SingleInstance instance(path);
            const SingleInstance::Role role = instance.claim();
            byte = role == SingleInstance::Role::primary ? 'p' : role == SingleInstance::Role::secondary ? 's' : 'r';
            // The read after this returns at end of file, once no write end of the third pipe is
            // open. That is why each child closed its own copy: a copy kept would hold both of
            // them here.
            if (::write(results[1], &byte, 1) != 1) ::_exit(4);
            (void)::read(finish[0], &byte, 1);
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(results[1]);
        ::close(finish[0]);
        ASSERT_GT(children[0], 0);
        ASSERT_GT(children[1], 0);
        // One write carries both bytes, so neither child gets a head start from the parent.
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        QByteArray roles;
        pollfd entry{.fd = results[0], .events = POLLIN, .revents = 0};
        // Ends with two roles, after 20 seconds without a byte, or at end of file if the children
        // died before they answered.
        while (roles.size() < 2 && ::poll(&entry, 1, 20000) > 0) {
            char byte = 0;
            if (::read(results[0], &byte, 1) != 1) break;
            roles.append(byte);
        }
        ::close(finish[1]);
        ::close(go[1]);
        ::close(results[0]);
        // The children can exit only because the third pipe was closed above; waiting for them
        // before that would hang.
        for (const pid_t child : children) {
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // A failed ASSERT leaves the test at once, so it comes after both children have been
        // waited for.
        ASSERT_EQ(roles.size(), 2) << "round " << round;
        EXPECT_FALSE(roles.contains('r')) << "round " << round;
        // A comparison adds 0 or 1: "ps" or "sp" adds to neither sum, "pp" to this one and "ss" to
        // the next.
        bothListened += roles.count('p') == 2;
        neitherListened += roles.count('s') == 2;
    }
    EXPECT_EQ(bothListened, 0) << "of " << kRounds << " rounds";
    EXPECT_EQ(neitherListened, 0) << "of " << kRounds << " rounds";
}

// Only a private folder of this user holds the socket: a launch refuses
// another user's or a wider one, and makes a missing one 0700.
TEST(SingleInstance, TheSocketsFolderMustBeThisUsersAndPrivate) {
    test::TempDir scratch;
    const QString made = scratch.filePath(QStringLiteral("made"));
    SingleInstance fresh(made + QStringLiteral("/kavra.socket"));
    EXPECT_EQ(fresh.claim(), SingleInstance::Role::primary);
    // Qt reports the owner's rights a second time as the current user's, so those flags are masked
    // out. What is left must be exactly the owner's three, with nothing for the group or others.
    EXPECT_EQ(QFile::permissions(made) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString wide = scratch.filePath(QStringLiteral("wide"));
    ASSERT_TRUE(QDir().mkdir(wide));
    // 0700 plus the execute bit for others gives the 0701 in the message below: one extra bit is
    // enough to refuse.
    ASSERT_TRUE(QFile::setPermissions(wide, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther));
    SingleInstance inWide(wide + QStringLiteral("/kavra.socket"));
    EXPECT_EQ(inWide.claim(), SingleInstance::Role::refused);
    EXPECT_EQ(inWide.refusal(), QStringLiteral("the folder %1 has mode 0701, not 0700: others may use it").arg(wide));
    // The refusal comes before anything is created in the folder.
    EXPECT_FALSE(QFile::exists(wide + QStringLiteral("/kavra.socket")));

    const QString link = scratch.filePath(QStringLiteral("link"));
    // The target is the folder that passed above, and its instance still listens there. A claim
    // that followed the link would not be refused, so the refusal is due to the link alone.
    ASSERT_TRUE(QFile::link(made, link));
    SingleInstance throughLink(link + QStringLiteral("/kavra.socket"));
    EXPECT_EQ(throughLink.claim(), SingleInstance::Role::refused);
    EXPECT_TRUE(throughLink.refusal().contains(QStringLiteral("symbolic link"))) << throughLink.refusal().toStdString();
}

// A client that opens one more connection than are served at once is told
// so at once; the next one after a close is served again.
TEST(SingleInstance, ConnectionsBeyondTheBoundAreToldSoAndClosed) {
    test::TempDir runtime;
    SingleInstance instance(runtime.filePath(QStringLiteral("kavra.socket")));
    ASSERT_EQ(instance.claim(), SingleInstance::Role::primary);
    // The replies are kept unanswered, which keeps their requests open and fills the bound.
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
    // The sockets are kept as well, since destroying one would close its connection and free a
    // place.
    for (int i = 0; i < SingleInstance::maxOpenConnections; ++i) clients.push_back(connectClient());
    ASSERT_TRUE(serveUntil([&] { return held.size() == SingleInstance::maxOpenConnections; }, 20000));

    const std::unique_ptr<QLocalSocket> refused = connectClient();
    ASSERT_TRUE(serveUntil([&] { return refused->state() == QLocalSocket::UnconnectedState; }, 20000));
    // What arrived before the close can still be read from the socket after it.
    const std::optional<InstanceAnswerHead> head = InstanceAnswerHead::decode(refused->readAll());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, instanceProtocol::failed);
    EXPECT_EQ(head->message, QStringLiteral("Kavra is busy with other requests: try again shortly"));
    // The handler was not called for the refused connection.
    EXPECT_EQ(held.size(), SingleInstance::maxOpenConnections);

    // One answered and closed makes room.
    held.front()->answer(instanceProtocol::done);
    // Relies on the first reply held belonging to the first client.
    ASSERT_TRUE(serveUntil([&] { return clients.front()->state() == QLocalSocket::UnconnectedState; }, 20000));
    const std::unique_ptr<QLocalSocket> next = connectClient();
    // The answered reply stays in the list, so the count reaches one more than the bound although
    // no more connections than that are open.
    EXPECT_TRUE(serveUntil([&] { return held.size() == SingleInstance::maxOpenConnections + 1; }, 20000));
}

}  // namespace
}  // namespace kavra
