// One instance per session: the second launch's message reaches the first,
// only the fixed message counts, a socket left by a crash is replaced but
// one whose listener does not answer is not, the socket's folder must be
// this user's alone (another user's is passed over for the next candidate),
// of launches at the same moment exactly one listens, and connections are
// bounded by what they hold without ever shutting out a window command.
#include "Application/CommandChannel/SingleInstance.h"

#include "Application/CommandChannel/InstanceCommandClient.h"
#include "Application/CommandChannel/InstanceReply.h"
#include "Platform/ExclusiveFileLock.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>
#include <QStringList>
#include <QSysInfo>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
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
        int go[2], results[2], finish[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(results), 0);
        ASSERT_EQ(::pipe(finish), 0);
        pid_t children[2] = {-1, -1};
        for (pid_t& child : children) {
            child = ::fork();
            if (child != 0) continue;
            ::close(go[1]);
            ::close(results[0]);
            ::close(finish[1]);
            char byte = 0;
            if (::read(go[0], &byte, 1) != 1) ::_exit(3);
            SingleInstance instance(path);
            const SingleInstance::Role role = instance.claim();
            byte = role == SingleInstance::Role::primary ? 'p' : role == SingleInstance::Role::secondary ? 's' : 'r';
            if (::write(results[1], &byte, 1) != 1) ::_exit(4);
            (void)::read(finish[0], &byte, 1);
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(results[1]);
        ::close(finish[0]);
        ASSERT_GT(children[0], 0);
        ASSERT_GT(children[1], 0);
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        QByteArray roles;
        pollfd entry{.fd = results[0], .events = POLLIN, .revents = 0};
        while (roles.size() < 2 && ::poll(&entry, 1, 20000) > 0) {
            char byte = 0;
            if (::read(results[0], &byte, 1) != 1) break;
            roles.append(byte);
        }
        ::close(finish[1]);
        ::close(go[1]);
        ::close(results[0]);
        for (const pid_t child : children) {
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(roles.size(), 2) << "round " << round;
        EXPECT_FALSE(roles.contains('r')) << "round " << round;
        bothListened += roles.count('p') == 2;
        neitherListened += roles.count('s') == 2;
    }
    EXPECT_EQ(bothListened, 0) << "of " << kRounds << " rounds";
    EXPECT_EQ(neitherListened, 0) << "of " << kRounds << " rounds";
}

// Only a private folder of this user holds the socket: a launch passes
// over another user's or a wider one (runs without the channel when there
// is no other), and makes a missing one 0700.
TEST(SingleInstance, TheSocketsFolderMustBeThisUsersAndPrivate) {
    test::TempDir scratch;
    const QString made = scratch.filePath(QStringLiteral("made"));
    SingleInstance fresh(made + QStringLiteral("/kavra.socket"));
    EXPECT_EQ(fresh.claim(), SingleInstance::Role::primary);
    EXPECT_TRUE(fresh.isListening());
    EXPECT_EQ(QFile::permissions(made) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString wide = scratch.filePath(QStringLiteral("wide"));
    ASSERT_TRUE(QDir().mkdir(wide));
    ASSERT_TRUE(QFile::setPermissions(wide, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther));
    SingleInstance inWide(wide + QStringLiteral("/kavra.socket"));
    EXPECT_EQ(inWide.claim(), SingleInstance::Role::primary);
    EXPECT_FALSE(inWide.isListening());
    EXPECT_EQ(inWide.refusal(), QStringLiteral("the folder %1 has mode 0701, not 0700: others may use it").arg(wide));
    EXPECT_FALSE(QFile::exists(wide + QStringLiteral("/kavra.socket")));

    const QString link = scratch.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(made, link));
    SingleInstance throughLink(link + QStringLiteral("/kavra.socket"));
    EXPECT_EQ(throughLink.claim(), SingleInstance::Role::primary);
    EXPECT_FALSE(throughLink.isListening());
    EXPECT_TRUE(throughLink.refusal().contains(QStringLiteral("symbolic link"))) << throughLink.refusal().toStdString();
}

// A listener that is there but takes no one (its backlog full, as a stopped
// or busy Kavra's fills) is not a crashed one: its socket stays, and the
// launch does not run beside it.
TEST(SingleInstance, AListenerThatDoesNotAnswerIsNeverReplaced) {
    test::TempDir runtime;
    const QString path = runtime.filePath(QStringLiteral("kavra.socket"));
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            break;
        }
        waiting.push_back(client);
    }
    struct stat before {};
    ASSERT_EQ(::stat(name.constData(), &before), 0);

    SingleInstance late(path);
    EXPECT_EQ(late.claim(), SingleInstance::Role::unresponsive);
    EXPECT_FALSE(late.isListening());
    EXPECT_TRUE(late.refusal().startsWith(QStringLiteral("no answer on ") + path)) << late.refusal().toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the listener's socket, not a new one

    for (const int client : waiting) ::close(client);
    ::close(listener);
}

// A launch that holds the lock and does not go on (stopped in its claim)
// keeps a later launch waiting only for the lock's bound.
TEST(SingleInstance, ALockHeldAllAlongEndsTheWaitAtItsBound) {
    test::TempDir runtime;
    const QString path = runtime.filePath(QStringLiteral("kavra.socket"));
    const ExclusiveFileLock held(QFile::encodeName(path).toStdString() + ".lock", std::chrono::milliseconds(0));
    ASSERT_TRUE(held.isHeld());
    SingleInstance late(path);
    EXPECT_EQ(late.claim(), SingleInstance::Role::unresponsive);
    EXPECT_EQ(late.refusal(), QStringLiteral("another launch holds %1.lock").arg(path));
    EXPECT_FALSE(QFile::exists(path));
}

constexpr uid_t kNobody = 65534;

// Sets the variables for the test's life, restoring what was there.
class ScopedEnvironment {
public:
    void set(const char* name, const QByteArray& value) {
        if (!saved_.contains(name))
            saved_.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QHash<QByteArray, std::optional<QByteArray>> saved_;
};

bool makeFolderOf(const QString& path, mode_t mode, uid_t owner) {
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0 &&
           ::chown(name.constData(), owner, owner) == 0;
}

// Another user makes kavra-<uid> in the temporary folder before us (a
// folder, open or not, a link, a socket), or our runtime folder is wider than
// 0700: the folder is passed over and nothing is made in it; the instance
// listens in the next candidate (kavra-<host> in the state folder, where no
// other user can make it first), and the next launch and the client find it
// there.
TEST(SingleInstance, AFolderTakenByAnotherUserIsPassedOverForOneNoOtherUserCanMake) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    enum class Squat { folder, openFolder, link, socket, wideRuntime };
    const struct {
        const char* name;
        Squat squat;
    } cases[] = {{"a folder", Squat::folder},
                 {"a folder open to all", Squat::openFolder},
                 {"a link", Squat::link},
                 {"a socket", Squat::socket},
                 {"our runtime folder, 0755", Squat::wideRuntime}};
    const QString own = QStringLiteral("kavra-%1").arg(::geteuid());
    const QString host = QStringLiteral("kavra-") + QSysInfo::machineHostName();
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir scratch;
        const QString temporary = scratch.filePath(QStringLiteral("tmp%1").arg(++index));
        ASSERT_TRUE(makeFolderOf(temporary, 01777, 0));
        const QString state = scratch.filePath(QStringLiteral("state"));
        const QString squatted = temporary + u'/' + own;
        ScopedEnvironment environment;
        environment.set("XDG_RUNTIME_DIR", QByteArray());
        environment.set("TMPDIR", QFile::encodeName(temporary));
        environment.set("XDG_STATE_HOME", QFile::encodeName(state));
        switch (c.squat) {
            case Squat::folder: ASSERT_TRUE(makeFolderOf(squatted, 0700, kNobody)); break;
            case Squat::openFolder: ASSERT_TRUE(makeFolderOf(squatted, 0777, kNobody)); break;
            case Squat::link: {
                const QString elsewhere = temporary + QStringLiteral("/elsewhere");
                ASSERT_TRUE(makeFolderOf(elsewhere, 0700, kNobody));
                ASSERT_TRUE(QFile::link(elsewhere, squatted));
                ASSERT_EQ(::lchown(QFile::encodeName(squatted).constData(), kNobody, kNobody), 0);
                break;
            }
            case Squat::socket: {
                const QByteArray name = QFile::encodeName(squatted);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
                ::close(fd);
                ASSERT_EQ(::lchown(name.constData(), kNobody, kNobody), 0);
                break;
            }
            case Squat::wideRuntime: {
                const QString runtime = scratch.filePath(QStringLiteral("runtime"));
                ASSERT_TRUE(makeFolderOf(runtime, 0755, ::geteuid()));
                environment.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
                ASSERT_TRUE(makeFolderOf(squatted, 0700, kNobody));
                break;
            }
        }
        const QString expected = state + u'/' + host + QStringLiteral("/app.kavra.ClipboardManager.socket");

        SingleInstance first;
        EXPECT_EQ(first.claim(), SingleInstance::Role::primary);
        EXPECT_TRUE(first.isListening());
        EXPECT_EQ(first.socketPath(), expected);
        EXPECT_EQ(QString::fromStdString(instanceSocketPath()), expected);
        SingleInstance second;
        EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
        EXPECT_EQ(second.socketPath(), expected);
        // Nothing of ours in what the other user made.
        const QString inside = c.squat == Squat::link ? temporary + QStringLiteral("/elsewhere") : squatted;
        if (QFileInfo(inside).isDir()) {
            EXPECT_TRUE(QDir(inside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
        }
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(squatted).constData(), &status), 0);
        EXPECT_EQ(status.st_uid, kNobody);

        // Gone again: a launch still finds the instance where it listens.
        if (c.squat == Squat::folder) {
            ASSERT_TRUE(QDir(squatted).removeRecursively());
            SingleInstance third;
            EXPECT_EQ(third.claim(), SingleInstance::Role::secondary);
            EXPECT_EQ(third.socketPath(), expected);
            EXPECT_EQ(QString::fromStdString(instanceSocketPath()), expected);
        }
    }
}

// With every candidate another user's, Kavra runs without the channel, and
// says why; the client names the first.
TEST(SingleInstance, WithNoPrivateFolderToBeHadTheLaunchRunsWithoutTheChannel) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    test::TempDir scratch;
    const QString temporary = scratch.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(makeFolderOf(temporary, 01777, 0));
    const QString state = scratch.filePath(QStringLiteral("state"));
    ASSERT_TRUE(makeFolderOf(state, 0700, ::geteuid()));
    const QString squatted = temporary + QStringLiteral("/kavra-%1").arg(::geteuid());
    ASSERT_TRUE(makeFolderOf(squatted, 0700, kNobody));
    ASSERT_TRUE(makeFolderOf(state + QStringLiteral("/kavra-") + QSysInfo::machineHostName(), 0700, kNobody));
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", QByteArray());
    environment.set("TMPDIR", QFile::encodeName(temporary));
    environment.set("XDG_STATE_HOME", QFile::encodeName(state));

    SingleInstance alone;
    EXPECT_EQ(alone.claim(), SingleInstance::Role::primary);
    EXPECT_FALSE(alone.isListening());
    EXPECT_TRUE(alone.refusal().startsWith(QStringLiteral("the folder %1 belongs to user 65534").arg(squatted)))
        << alone.refusal().toStdString();
    EXPECT_EQ(QString::fromStdString(instanceSocketPath()),
              squatted + QStringLiteral("/app.kavra.ClipboardManager.socket"));
}

// Connections are bounded by what they hold. History requests take a place
// among maxHistoryConnections while they are open: one more is told Kavra
// is busy, and one closed makes room. Window commands are served whatever
// those hold, and whatever connections that never finish their request
// hold: past maxPendingRequests the one that has waited longest is told
// Kavra is busy and let go, long before its bound.
TEST(SingleInstance, ConnectionsAreBoundedByWhatTheyHoldAndWindowCommandsAlwaysGetThrough) {
    test::TempDir runtime;
    SingleInstance instance(runtime.filePath(QStringLiteral("kavra.socket")));
    ASSERT_EQ(instance.claim(), SingleInstance::Role::primary);
    std::vector<std::shared_ptr<InstanceReply>> held;
    QStringList commands;
    instance.setCommandHandler([&](const InstanceRequest& request, std::shared_ptr<InstanceReply> reply) {
        commands << request.command;
        held.push_back(std::move(reply));
    });
    const auto connectClient = [&instance](const QByteArray& line) {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(instance.socketPath());
        EXPECT_TRUE(client->waitForConnected(1000));
        client->write(line);
        client->flush();
        return client;
    };
    const auto request = [](const char* command) {
        return InstanceRequest{.command = QString::fromLatin1(command), .arguments = {}}.encode();
    };
    const auto toldBusy = [](QLocalSocket& client) {
        if (!serveUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 20000)) return false;
        const std::optional<InstanceAnswerHead> head = InstanceAnswerHead::decode(client.readAll());
        return head && head->status == instanceProtocol::failed && head->message == SingleInstance::busyMessage();
    };
    EXPECT_EQ(SingleInstance::busyMessage(), QStringLiteral("Kavra is busy with other requests: try again shortly"));

    std::vector<std::unique_ptr<QLocalSocket>> listings;
    for (int i = 0; i < SingleInstance::maxHistoryConnections; ++i) listings.push_back(connectClient(request("list")));
    ASSERT_TRUE(serveUntil([&] { return held.size() == SingleInstance::maxHistoryConnections; }, 20000));
    const std::unique_ptr<QLocalSocket> refused = connectClient(request("print"));
    EXPECT_TRUE(toldBusy(*refused));
    EXPECT_EQ(held.size(), SingleInstance::maxHistoryConnections);

    std::vector<std::unique_ptr<QLocalSocket>> windows;
    for (const char* command : {"toggle-sidebar", "show-sidebar", "show", "settings", "quit"})
        windows.push_back(connectClient(request(command)));
    EXPECT_TRUE(serveUntil([&] { return held.size() == SingleInstance::maxHistoryConnections + 5; }, 20000));

    // Connections that send a byte and then nothing, more than are waited
    // for at once, and a toggle after them.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i <= SingleInstance::maxPendingRequests; ++i) silent.push_back(connectClient("k"));
    const std::unique_ptr<QLocalSocket> toggle = connectClient(request("toggle-sidebar"));
    EXPECT_TRUE(serveUntil([&] { return commands.count(QStringLiteral("toggle-sidebar")) == 2; }, 20000));
    EXPECT_TRUE(toldBusy(*silent[0]));
    EXPECT_TRUE(toldBusy(*silent[1]));
    EXPECT_EQ(silent.back()->state(), QLocalSocket::ConnectedState);

    // One history answer closed makes room.
    held.front()->answer(instanceProtocol::done);
    ASSERT_TRUE(serveUntil([&] { return listings.front()->state() == QLocalSocket::UnconnectedState; }, 20000));
    const std::unique_ptr<QLocalSocket> next = connectClient(request("copy"));
    EXPECT_TRUE(serveUntil([&] { return commands.count(QStringLiteral("copy")) == 1; }, 20000));
}

}  // namespace
}  // namespace kavra
