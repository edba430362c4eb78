// The command line against the real application: help and version with no
// display, the commands to a running instance (the sidebar, the history,
// the quit), their exit codes, the channel's refusals, and readers that
// pause beside the window commands.
#include "EndToEndFixture.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "support/ImageBytes.h"
#include "support/SignalChild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::KavraAppRun;
using test::waitUntil;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

QString socketPath() {
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/app.kavra.ClipboardManager.socket");
}

sockaddr_un socketAddress(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), sizeof address.sun_path - 1));
    return address;
}

// A client of the channel that does only what the test makes it do; never
// blocks (pump() moves what can move now).
class RawClient {
public:
    RawClient() = default;
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connect() {
        const sockaddr_un address = socketAddress(socketPath());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close();
            return false;
        }
        return ::fcntl(fd_, F_SETFL, O_NONBLOCK) == 0;
    }
    void send(const QByteArray& data) {
        pending_ += data;
        pump();
    }
    // Sends what fits, reads what came (unless `reads` is off); notes the end.
    void pump(bool reads = true) {
        if (fd_ < 0) return;
        while (!pending_.isEmpty()) {
            const ssize_t sent =
                ::send(fd_, pending_.constData(), static_cast<std::size_t>(pending_.size()), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EPIPE || errno == ECONNRESET) pending_.clear();
                break;
            }
            pending_.remove(0, sent);
        }
        char buffer[65536];
        while (reads) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                received_.append(buffer, got);
                continue;
            }
            if (got == 0 || errno == ECONNRESET) ended_ = true;
            break;
        }
    }
    // Whether the other end closed, pumping meanwhile.
    bool waitForEnd(std::chrono::milliseconds timeout) {
        return waitUntil(
            [this] {
                pump();
                return ended_;
            },
            timeout);
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    const QByteArray& received() const { return received_; }

private:
    int fd_ = -1;
    QByteArray pending_;
    QByteArray received_;
    bool ended_ = false;
};

// What a client running as `user` (a child that dropped root's rights)
// reads back after sending `request` over the socket; none when it could
// not connect.
std::optional<QByteArray> exchangeAsUser(uid_t user, const QString& path, const QByteArray& request) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const sockaddr_un address = socketAddress(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here.
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
        // A refusal may come (and the connection end) before the request went out.
        (void)::send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            if (::write(pipeFds[1], buffer, static_cast<std::size_t>(got)) != got) ::_exit(6);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    QByteArray answer;
    char buffer[4096];
    pollfd entry{.fd = pipeFds[0], .events = POLLIN, .revents = 0};
    while (::poll(&entry, 1, 10000) > 0) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        answer.append(buffer, got);
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

// Starts `env arguments…` as a shell starts a command in the foreground:
// SIGPIPE and the quit's signals at their default actions, none blocked;
// its files as `actions` set them. A pid > 0, or -1 when it did not start.
pid_t spawnLikeAShell(const QStringList& arguments, const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> words{"env"};
    for (const QString& argument : arguments) words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, number);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "env", actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 && child > 0 ? child : -1;
}

// How a child ended: its exit code, or the signal that ended it. Neither
// when it had not ended within `timeout`: it is killed then.
struct ChildEnd {
    std::optional<int> code;
    std::optional<int> signal;
};
ChildEnd waitForChild(pid_t child, std::chrono::milliseconds timeout) {
    ChildEnd end;
    int status = 0;
    if (!waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, timeout)) {
        test::signalChild(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return end;
    }
    if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// --- Without an instance ---

class CommandLineWithoutInstanceTest : public ::testing::Test {};

struct PlainRun {
    std::optional<int> code;
    QByteArray out;
    QByteArray err;
};

// `kavra` with `options`, with no display, in an environment changed by
// `environment` (env's own arguments: "-u NAME" before "NAME=value").
PlainRun runWithoutDisplay(const QStringList& environment, const QStringList& options) {
    const QString errors = test::desktop().scratchPath() + QStringLiteral("/plain-run-errors");
    QStringList arguments{QStringLiteral("-u"), QStringLiteral("DISPLAY"), QStringLiteral("-u"),
                          QStringLiteral("WAYLAND_DISPLAY")};
    arguments << environment
              << QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("exec \"$0\" \"$@\" 2>\"%1\"").arg(errors), QStringLiteral(KAVRA_APP_PATH)}
              << options;
    PlainRun run;
    run.code = test::runProgram(QStringLiteral("env"), arguments, std::nullopt, 30000ms, &run.out);
    run.err = test::fileContents(errors);
    return run;
}

bool makeFolder(const QString& path, mode_t mode, uid_t owner) {
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0 &&
           ::chown(name.constData(), owner, owner) == 0;
}

constexpr uid_t kNobody = 65534;
// A plain launch too, which would send its reopen.
const QStringList kChannelCommands[] = {{QStringLiteral("--list")}, {QStringLiteral("--toggle-sidebar")}, {}};

// With XDG_RUNTIME_DIR unset the socket goes to a folder of this user's in
// the temporary folder. One another user made there first, one open to
// others, a link, or a runtime folder that is not ours: each is passed over
// for the next (kavra-<host> in the state folder), never used, and nothing is
// sent or made there. Where every candidate is taken, the command line says
// why there is no channel, naming the first, and nothing starts.
TEST_F(CommandLineWithoutInstanceTest, ASocketFolderThatIsNotThisUsersAloneIsPassedOver) {
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool link;     // the folder's name a link to the folder made
        bool runtime;  // as XDG_RUNTIME_DIR instead of in the temporary folder
        QString problem;
    };
    const QString own = QStringLiteral("kavra-%1").arg(::geteuid());
    const QString host = QStringLiteral("kavra-") + QSysInfo::machineHostName();
    const Case cases[] = {
        {"another user's", 0700, kNobody, false, false, QStringLiteral("belongs to user 65534, not to this user")},
        {"another user's, open to all", 0777, kNobody, false, false,
         QStringLiteral("belongs to user 65534, not to this user")},
        {"ours, open to others", 0755, ::geteuid(), false, false,
         QStringLiteral("has mode 0755, not 0700: others may use it")},
        {"a link to another user's", 0700, kNobody, true, false,
         QStringLiteral("is a symbolic link, not a folder of this user")},
        {"another user's runtime folder", 0700, kNobody, false, true,
         QStringLiteral("belongs to user 65534, not to this user")},
    };
    const QByteArray noDisplay = "kavra: no display to show Kavra on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString temporary = test::desktop().scratchPath() + QStringLiteral("/shared-tmp-%1").arg(++index);
        ASSERT_TRUE(makeFolder(temporary, 01777, 0));
        const QString folder = temporary + u'/' + (c.runtime ? QStringLiteral("runtime") : own);
        const QString made = c.link ? temporary + QStringLiteral("/elsewhere") : folder;
        ASSERT_TRUE(makeFolder(made, c.mode, c.owner));
        if (c.link) {
            ASSERT_TRUE(QFile::link(made, folder));
        }
        // The other candidates taken as well.
        if (c.runtime) {
            ASSERT_TRUE(makeFolder(temporary + u'/' + own, 0700, kNobody));
        }
        const QString state = temporary + QStringLiteral("/state");
        ASSERT_TRUE(makeFolder(state, 0700, ::geteuid()));
        ASSERT_TRUE(makeFolder(state + u'/' + host, 0700, kNobody));
        QStringList environment = c.runtime ? QStringList{QStringLiteral("XDG_RUNTIME_DIR=") + folder}
                                            : QStringList{QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR")};
        environment << QStringLiteral("TMPDIR=") + temporary << QStringLiteral("XDG_STATE_HOME=") + state;
        for (const QStringList& options : kChannelCommands) {
            SCOPED_TRACE(options.join(u' ').toStdString());
            const PlainRun run = runWithoutDisplay(environment, options);
            EXPECT_EQ(run.code, 1);
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
            EXPECT_EQ(run.err, QStringLiteral("kavra: not using the command channel: the folder %1 %2\n")
                                   .arg(folder, c.problem)
                                   .toLocal8Bit());
        }
        // With the state folder's free, the channel would be there.
        ASSERT_TRUE(QDir(state + u'/' + host).removeRecursively());
        for (const QStringList& options : kChannelCommands) {
            SCOPED_TRACE(options.join(u' ').toStdString());
            const PlainRun run = runWithoutDisplay(environment, options);
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err, options.isEmpty() || options.front() != QStringLiteral("--list")
                                   ? noDisplay
                                   : QByteArray("No Kavra is running\n"));
        }
        EXPECT_TRUE(QDir(made).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    }
}

// No X server to reach (a Wayland desktop without XWayland, or DISPLAY
// naming a server that refuses the connection): one line says what is
// missing, where the toolkit's plugin would abort, from the front and from
// the application alike.
TEST_F(CommandLineWithoutInstanceTest, NoReachableXServerIsOneLineAndExitOne) {
    const QString front = QStringLiteral(KAVRA_APP_PATH);
    const QString application =
        QFileInfo(QFileInfo(front).absolutePath() + QStringLiteral("/../libexec/kavra/kavra")).canonicalFilePath();
    ASSERT_FALSE(application.isEmpty());
    const QString need = QStringLiteral("kavra: Kavra's windows need X11, or XWayland on a Wayland desktop: ");
    const struct {
        const char* name;
        QStringList environment;
        QString line;
    } cases[] = {
        {"Wayland without XWayland",
         {QStringLiteral("-u"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY=wayland-kavra-none")},
         need + QStringLiteral("DISPLAY is not set\n")},
        {"a server that refuses",
         {QStringLiteral("DISPLAY=:4999")},
         need + QStringLiteral("the X server of DISPLAY=:4999 cannot be reached\n")},
    };
    const QString errors = test::desktop().scratchPath() + QStringLiteral("/unreachable-errors");
    for (const QString& program : {front, application}) {
        for (const auto& c : cases) {
            for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("--toggle-sidebar")}}) {
                SCOPED_TRACE(program.toStdString() + " / " + c.name + " / " + options.join(u' ').toStdString());
                QStringList arguments{QStringLiteral("-u"), QStringLiteral("QT_QPA_PLATFORM")};
                arguments << c.environment << QStringLiteral("sh") << QStringLiteral("-c")
                          << QStringLiteral("exec \"$0\" \"$@\" 2>\"%1\"").arg(errors) << program << options;
                QByteArray out;
                EXPECT_EQ(test::runProgram(QStringLiteral("env"), arguments, std::nullopt, 30000ms, &out), 1);
                EXPECT_TRUE(out.isEmpty()) << out.toStdString();
                EXPECT_EQ(test::fileContents(errors), c.line.toLocal8Bit());
                EXPECT_FALSE(QFile::exists(socketPath()));
            }
        }
    }
}

// An X server that takes the connection and never answers (as a TCP display
// whose host drops the packets holds a connect for minutes): the launch's
// check still ends at Ctrl+C and SIGTERM with the signal's status, and by
// itself at its bound with one line.
TEST_F(CommandLineWithoutInstanceTest, AnXServerThatNeverAnswersHoldsNoLaunch) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    int display = 100;
    for (; display < 200; ++display) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + display));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    }
    ASSERT_LT(display, 200);
    ASSERT_EQ(::listen(listener, 16), 0);
    const QString errors = test::desktop().scratchPath() + QStringLiteral("/silent-server-errors");
    const QStringList arguments{QStringLiteral("-u"),
                                QStringLiteral("QT_QPA_PLATFORM"),
                                QStringLiteral("DISPLAY=127.0.0.1:%1").arg(display),
                                QStringLiteral("sh"),
                                QStringLiteral("-c"),
                                QStringLiteral("exec \"$0\" \"$@\" 2>\"%1\"").arg(errors),
                                QStringLiteral(KAVRA_APP_PATH)};
    // The check has connected: it waits for the server's answer.
    const auto checkWaits = [listener] {
        pollfd entry{.fd = listener, .events = POLLIN, .revents = 0};
        if (::poll(&entry, 1, 30000) != 1) return -1;
        return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    };
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        QFile::remove(errors);
        const pid_t child = spawnLikeAShell(arguments, nullptr);
        ASSERT_GT(child, 0);
        const int connection = checkWaits();
        EXPECT_GE(connection, 0);
        ASSERT_TRUE(test::signalChild(child, signalNumber));
        const ChildEnd end = waitForChild(child, 5000ms);
        if (connection >= 0) ::close(connection);
        EXPECT_EQ(end.signal, signalNumber);
        EXPECT_TRUE(test::fileContents(errors).isEmpty()) << test::fileContents(errors).toStdString();
    }
    QFile::remove(errors);
    const pid_t child = spawnLikeAShell(arguments, nullptr);
    ASSERT_GT(child, 0);
    const int connection = checkWaits();
    EXPECT_GE(connection, 0);
    const ChildEnd end = waitForChild(child, 60000ms);
    if (connection >= 0) ::close(connection);
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(test::fileContents(errors),
              QStringLiteral("kavra: Kavra's windows need X11, or XWayland on a Wayland desktop: the X server of "
                             "DISPLAY=127.0.0.1:%1 did not answer within 10 s\n")
                  .arg(display)
                  .toLocal8Bit());
    ::close(listener);
}

// Another user's process listening at our socket's path (there when the
// folder's check is passed): the command line refuses it before sending
// anything, and never prints what it would answer.
TEST_F(CommandLineWithoutInstanceTest, AnotherUsersListenerGetsNothing) {
    struct Case {
        const char* name;
        bool ownsFile;  // the socket file is the other user's as well
        QString problem;
    };
    const Case cases[] = {
        {"its socket", true, QStringLiteral("the socket %1 belongs to user 65534, not to this user")},
        {"listening on our socket", false,
         QStringLiteral("the process listening on %1 runs as user 65534, not as this user")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = test::desktop().scratchPath() + QStringLiteral("/listened-%1").arg(++index);
        ASSERT_TRUE(makeFolder(folder, 0700, ::geteuid()));
        const QString path = folder + QStringLiteral("/app.kavra.ClipboardManager.socket");
        const QByteArray pathBytes = QFile::encodeName(path);
        const sockaddr_un address = socketAddress(path);
        int counts[2];
        ASSERT_EQ(::pipe(counts), 0);
        int listening[2];
        ASSERT_EQ(::pipe(listening), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // Only async-signal-safe calls from here: bound here, the rest as the other user.
            ::close(counts[0]);
            ::close(listening[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
            if (c.ownsFile && ::lchown(pathBytes.constData(), kNobody, kNobody) != 0) ::_exit(4);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0 || ::listen(fd, 8) != 0)
                ::_exit(5);
            (void)!::write(listening[1], "l", 1);
            for (;;) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0) ::_exit(6);
                static const char fake[] = "0 faked\nfaked answer\n";
                (void)!::send(client, fake, sizeof fake - 1, MSG_NOSIGNAL);
                int received = 0;
                char buffer[4096];
                for (ssize_t got; (got = ::read(client, buffer, sizeof buffer)) > 0;) received += static_cast<int>(got);
                ::close(client);
                (void)!::write(counts[1], &received, sizeof received);
            }
        }
        ::close(counts[1]);
        ::close(listening[1]);
        ASSERT_GT(child, 0);
        char byte = 0;
        const bool listens = ::read(listening[0], &byte, 1) == 1;
        ::close(listening[0]);
        if (listens) {
            for (const QStringList& options : kChannelCommands) {
                SCOPED_TRACE(options.join(u' ').toStdString());
                const PlainRun run = runWithoutDisplay({QStringLiteral("XDG_RUNTIME_DIR=") + folder}, options);
                EXPECT_EQ(run.code, 1);
                EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
                EXPECT_EQ(run.err,
                          QStringLiteral("kavra: not using the command channel: ") + c.problem.arg(path) + u'\n');
            }
        }
        test::signalChild(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(listens);
        int received = 0;
        QList<int> connections;
        while (::read(counts[0], &received, sizeof received) == sizeof received) connections.append(received);
        ::close(counts[0]);
        // Not even a connection when the file gave it away.
        const QList<int> expected = c.ownsFile ? QList<int>() : QList<int>{0, 0, 0};
        EXPECT_EQ(connections, expected);
    }
}

TEST_F(CommandLineWithoutInstanceTest, HelpVersionAndUsageErrorsAnswerWithoutADisplayAndStartNothing) {
    ASSERT_FALSE(QFile::exists(socketPath()));
    const QByteArray kNoDisplay = "kavra: no display to show Kavra on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
    struct Case {
        QStringList options;
        int code;
        QByteArray out;  // in standard output
        QByteArray err;  // in standard error
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "--toggle-sidebar", ""},
        {{QStringLiteral("-h")}, 0, "--list", ""},
        {{QStringLiteral("--version")}, 0, "kavra ", ""},
        {{QStringLiteral("--frobnicate")}, 2, "", "unknown option: --frobnicate\nUsage: kavra"},
        {{QStringLiteral("--print")}, 2, "", "--print needs a value\nUsage:"},
        {{QStringLiteral("--copy"), QStringLiteral("x1")}, 2, "", "needs a clip ID"},
        {{QStringLiteral("--limit"), QStringLiteral("3")}, 2, "", "--limit goes only with --list"},
        {{QStringLiteral("--show"), QStringLiteral("--quit")}, 2, "", "cannot go together"},
        // Nothing runs: a quit has nothing to end, and starts nothing.
        {{QStringLiteral("--quit")}, 1, "", "No Kavra is running"},
        // Nor can a launch start it, with nowhere to show it.
        {{QStringLiteral("--toggle-sidebar")}, 1, "", kNoDisplay},
        {{}, 1, "", kNoDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const QString errors = test::desktop().scratchPath() + QStringLiteral("/no-display-errors");
        QByteArray out;
        QStringList arguments{QStringLiteral("-u"),
                              QStringLiteral("DISPLAY"),
                              QStringLiteral("-u"),
                              QStringLiteral("WAYLAND_DISPLAY"),
                              QStringLiteral("sh"),
                              QStringLiteral("-c"),
                              QStringLiteral("exec \"$0\" \"$@\" 2>\"%1\"").arg(errors),
                              QStringLiteral(KAVRA_APP_PATH)};
        arguments << c.options;
        EXPECT_EQ(test::runProgram(QStringLiteral("env"), arguments, std::nullopt, 30000ms, &out), c.code);
        const QByteArray err = test::fileContents(errors);
        if (c.out.isEmpty())
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        else
            EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        // Ours alone, one line for a failure; never the toolkit's.
        EXPECT_FALSE(err.contains("qt.qpa")) << err.toStdString();
        if (c.code == 1) {
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        }
        EXPECT_FALSE(QFile::exists(socketPath()));
    }
}

// --- Against a running instance ---

class CommandLineTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("command-line")}); }
    void TearDown() override {
        EndToEndFixture::TearDown();
        if (sidebarShown()) app_->command({QStringLiteral("--toggle-sidebar")});
        waitUntil([] { return !sidebarShown(); }, 10000ms);
    }
};

// A command to the running instance needs no X server of its own.
TEST_F(CommandLineTest, ACommandToTheRunningInstanceNeedsNoReachableXServer) {
    for (const QStringList& prefix :
         {QStringList{QStringLiteral("env"), QStringLiteral("DISPLAY=:4999")},
          QStringList{QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("DISPLAY"),
                      QStringLiteral("WAYLAND_DISPLAY=wayland-kavra-none")}}) {
        SCOPED_TRACE(prefix.join(u' ').toStdString());
        const KavraAppRun::CommandRun list = app_->command({QStringLiteral("--list")}, 60000ms, prefix);
        EXPECT_EQ(list.code, 0) << list.err.toStdString();
        const KavraAppRun::CommandRun show = app_->command({QStringLiteral("--show")}, 60000ms, prefix);
        EXPECT_EQ(show.code, 0) << show.err.toStdString();
    }
}

TEST_F(CommandLineTest, ToggleSidebarOpensItAsTheHotKeyDoesAndClosesIt) {
    ASSERT_FALSE(sidebarShown());
    ASSERT_TRUE(copyAndWait("pasted after the command's sidebar"));
    ChildProcess target;
    const QString fieldFile = test::desktop().scratchPath() + QStringLiteral("/toggle-field.txt");
    const QString targetWindow = test::startHelperWindow(target, "kavra_textfieldwindow", {fieldFile});
    ASSERT_FALSE(targetWindow.isEmpty());
    ASSERT_TRUE(test::activateWindow(targetWindow));
    {
        // The sidebar takes the keyboard, as after the hot key.
        test::KeyboardGrabWatch grab(targetWindow.toUInt());
        const KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }, 10000ms));
    }
    // Opening an open sidebar leaves it open.
    EXPECT_EQ(app_->command({QStringLiteral("--show-sidebar")}).code, 0);
    waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(sidebarShown());
    // Return pastes the newest clip into the window that was in front.
    for (int attempt = 0; attempt < 3 && sidebarShown(); ++attempt) {
        test::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        waitUntil([] { return !sidebarShown(); }, 20000ms);
    }
    EXPECT_TRUE(waitUntil([&] { return test::fileContents(fieldFile) == "pasted after the command's sidebar"; }))
        << test::fileContents(fieldFile).toStdString();

    // The toggle opens and closes it; --show-sidebar only opens.
    EXPECT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}).code, 0);
    EXPECT_TRUE(waitUntil([] { return sidebarShown(); }, 10000ms));
    EXPECT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}).code, 0);
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
    EXPECT_EQ(app_->command({QStringLiteral("--show-sidebar")}).code, 0);
    EXPECT_TRUE(waitUntil([] { return sidebarShown(); }, 10000ms));

    // The running one needs no display of the command's own, nor does a plain launch's reopen.
    const QStringList withoutDisplay{QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("DISPLAY")};
    KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")}, 60000ms, withoutDisplay);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
    run = app_->command({}, 60000ms, withoutDisplay);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
}

// The launching desktop's activation token goes with the command to the
// window it brings up: on the window before its map, where the window
// manager reads it, a "remove" for the launch once it shows, and the
// activation request at the time the token names.
TEST_F(CommandLineTest, TheLaunchingDesktopsActivationTokenGoesToTheWindowItBringsUp) {
    ASSERT_FALSE(sidebarShown());
    test::RootMessageWatch root;
    const auto withEnvironment = [](const QString& variables) {
        return QStringList{QStringLiteral("env")} + variables.split(u'|');
    };
    const auto activatedAt = [&](const QString& window, std::uint32_t time) {
        for (const auto& request : root.activationRequests())
            if (request.window == window.toUInt() && request.time == time) return true;
        return false;
    };
    const auto messages = [&] { return root.startupMessages().join('\n').toStdString(); };

    // XDG_ACTIVATION_TOKEN before DESKTOP_STARTUP_ID; blanks and quotes escaped in the message.
    const QByteArray token = R"(launch "one"_TIME4242)";
    KavraAppRun::CommandRun run =
        app_->command({QStringLiteral("--toggle-sidebar")}, 60000ms,
                      withEnvironment(QStringLiteral("DESKTOP_STARTUP_ID=other_TIME1|XDG_ACTIVATION_TOKEN=") +
                                      QString::fromLatin1(token)));
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_TRUE(waitUntil([] { return sidebarShown(); }, 10000ms));
    const auto panel = test::viewableWindow(kTitle, test::WindowRole::tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(test::windowTextProperty(panel->id, "_NET_STARTUP_ID"), token);
    EXPECT_TRUE(
        waitUntil([&] { return root.startupMessages().contains(R"(remove: ID=launch\ \"one\"_TIME4242)"); }, 10000ms))
        << messages();

    // Shown again with none we pass on (a control character): no token on
    // the window, no message.
    EXPECT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}).code, 0);
    ASSERT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
    EXPECT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}, 60000ms,
                            withEnvironment(QStringLiteral("DESKTOP_STARTUP_ID=bad\ttoken")))
                  .code,
              0);
    ASSERT_TRUE(waitUntil([] { return sidebarShown(); }, 10000ms));
    root.sync();
    EXPECT_TRUE(test::windowTextProperty(panel->id, "_NET_STARTUP_ID").isEmpty());
    EXPECT_EQ(root.startupMessages().size(), 1) << messages();
    EXPECT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}).code, 0);
    ASSERT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));

    // --settings maps its window with the token; --show asks for the mapped main window at its time.
    run = app_->command({QStringLiteral("--settings")}, 60000ms,
                        withEnvironment(QStringLiteral("DESKTOP_STARTUP_ID=kavra-settings_TIME777")));
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    std::optional<test::ClientWindow> settings;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (settings = test::viewableWindow(QStringLiteral("Settings"), test::WindowRole::normal)).has_value();
        },
        20000ms));
    EXPECT_EQ(test::windowTextProperty(settings->id, "_NET_STARTUP_ID"), "kavra-settings_TIME777");
    EXPECT_TRUE(
        waitUntil([&] { return root.startupMessages().contains("remove: ID=kavra-settings_TIME777"); }, 10000ms))
        << messages();
    EXPECT_TRUE(waitUntil([&] { return activatedAt(QString::number(settings->id), 777); }, 10000ms));
    test::runProgram(QStringLiteral("wmctrl"), {QStringLiteral("-c"), QStringLiteral("Settings")});
    EXPECT_TRUE(
        waitUntil([] { return !test::viewableWindow(QStringLiteral("Settings"), test::WindowRole::normal); }, 10000ms));
    run = app_->command({QStringLiteral("--show")}, 60000ms,
                        withEnvironment(QStringLiteral("DESKTOP_STARTUP_ID=kavra-show_TIME888")));
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return root.startupMessages().contains("remove: ID=kavra-show_TIME888"); }, 10000ms))
        << messages();
    EXPECT_TRUE(waitUntil([&] { return activatedAt(KavraAppRun::mainWindowId(), 888); }, 10000ms));

    // A plain second launch from a launcher passes its token on as --show does.
    run = app_->command({}, 60000ms, withEnvironment(QStringLiteral("DESKTOP_STARTUP_ID=kavra-launch_TIME999")));
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return root.startupMessages().contains("remove: ID=kavra-launch_TIME999"); }, 10000ms))
        << messages();
    EXPECT_TRUE(waitUntil([&] { return activatedAt(KavraAppRun::mainWindowId(), 999); }, 10000ms));
}

TEST_F(CommandLineTest, ListPrintAndCopyReadTheHistoryAsTheWindowsDo) {
    const auto first = copyAndWait("command line first\tcopy");
    ASSERT_TRUE(first);
    const auto second = copyAndWait("\ncommand line second copy\nits second line");
    ASSERT_TRUE(second);

    // Newest first, the first line that is not blank, tabs escaped.
    KavraAppRun::CommandRun list =
        app_->command({QStringLiteral("--list"), QStringLiteral("--limit"), QStringLiteral("2")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, QByteArray::number(second->eventId) + "\tcommand line second copy\n" +
                            QByteArray::number(first->eventId) + "\tcommand line first\\tcopy\n");
    // The search field's language: words, quoted phrases, OR.
    list = app_->command({QStringLiteral("--list"), QStringLiteral("--search"), QStringLiteral("\"line first\"")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, QByteArray::number(first->eventId) + "\tcommand line first\\tcopy\n");
    list =
        app_->command({QStringLiteral("--list"), QStringLiteral("--search=second OR first"), QStringLiteral("--json")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(list.out).array();
    ASSERT_GE(array.size(), 2) << list.out.toStdString();
    const QJsonObject newest = array.at(0).toObject();
    EXPECT_EQ(newest.value(QStringLiteral("id")).toInteger(), second->eventId);
    EXPECT_EQ(newest.value(QStringLiteral("kind")).toString(), QStringLiteral("text"));
    EXPECT_TRUE(newest.value(QStringLiteral("preview")).toString().startsWith(QStringLiteral("command line second")));
    EXPECT_EQ(
        QDateTime::fromString(newest.value(QStringLiteral("copied")).toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(),
        second->time);
    EXPECT_EQ(array.at(1).toObject().value(QStringLiteral("id")).toInteger(), first->eventId);

    // --print: the whole text, byte for byte, also a megabyte of it.
    QByteArray large;
    for (int line = 0; large.size() < 1024 * 1024; ++line)
        large +=
            "line " + QByteArray::number(line) + " \xc3\xa9\xe2\x82\xac\t" + QByteArray(40, 'a' + line % 26) + "\n";
    const auto big = copyAndWait(large);
    ASSERT_TRUE(big);
    KavraAppRun::CommandRun print = app_->command({QStringLiteral("--print"), QString::number(big->eventId)});
    EXPECT_EQ(print.code, 0) << print.err.toStdString();
    EXPECT_TRUE(print.out == large) << print.out.size() << " bytes printed of " << large.size();
    print = app_->command({QStringLiteral("--print"), QStringLiteral("987654321")});
    EXPECT_EQ(print.code, 1);
    EXPECT_TRUE(print.out.isEmpty());
    EXPECT_TRUE(print.err.contains("No clip has the ID 987654321")) << print.err.toStdString();

    // --copy: the clipboard holds it, as after a copy from the list.
    const KavraAppRun::CommandRun copy = app_->command({QStringLiteral("--copy"), QString::number(first->eventId)});
    EXPECT_EQ(copy.code, 0) << copy.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return test::xclipPaste(QStringLiteral("UTF8_STRING")) == "command line first\tcopy"; },
                          10000ms));
}

TEST_F(CommandLineTest, PrintGivesAnImageClipsPng) {
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 6, y * 8, 90));
    const qsizetype before = history_->events().value_or(QList<test::StoredEvent>()).size();
    ASSERT_TRUE(test::xclipCopy(test::encodedImage(picture), QStringLiteral("image/png")));
    std::optional<test::StoredEvent> image;
    ASSERT_TRUE(waitUntil([&] {
        const QList<test::StoredEvent> events = history_->events().value_or(QList<test::StoredEvent>());
        if (events.size() > before && events.last().kind == 1) image = events.last();
        return image.has_value();
    }));
    const KavraAppRun::CommandRun print = app_->command({QStringLiteral("--print"), QString::number(image->eventId)});
    EXPECT_EQ(print.code, 0) << print.err.toStdString();
    EXPECT_TRUE(print.out.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(print.out, "PNG").convertToFormat(QImage::Format_RGB32), picture);
    // On a terminal, a one-line refusal instead of the bytes.
    QStringList command{QStringLiteral("env")};
    command << app_->commandArguments({QStringLiteral("--print"), QString::number(image->eventId)},
                                      QStringLiteral("/dev/stderr"));
    for (QString& word : command) word = u'\'' + word.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    QByteArray onTerminal;
    EXPECT_EQ(test::runProgram(QStringLiteral("script"),
                               {QStringLiteral("-qec"), command.join(u' '), QStringLiteral("/dev/null")}, std::nullopt,
                               60000ms, &onTerminal),
              1);
    EXPECT_TRUE(onTerminal.contains("The clip is an image")) << onTerminal.toStdString();
    EXPECT_FALSE(onTerminal.contains("PNG"));
    const KavraAppRun::CommandRun list = app_->command(
        {QStringLiteral("--list"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("1")});
    EXPECT_EQ(QJsonDocument::fromJson(list.out).array().at(0).toObject().value(QStringLiteral("kind")).toString(),
              QStringLiteral("image"))
        << list.out.toStdString();
}

// How a command whose standard output cannot take its answer ended.
struct UnwrittenRun {
    std::optional<int> code;    // its exit code
    std::optional<int> signal;  // or the signal that ended it
    QByteArray err;
};

enum class Output { full, closedPipe };
enum class PipeSignal { byDefault, ignored };

// The command run with standard output on /dev/full, or on a pipe whose
// reader is gone before it starts, with SIGPIPE as the shell would leave it
// or ignored (`trap '' PIPE`).
UnwrittenRun runUnwritten(const KavraAppRun& app, const QStringList& options, Output output, PipeSignal pipeSignal) {
    UnwrittenRun run;
    const QString errors = test::desktop().scratchPath() + QStringLiteral("/unwritten-errors");
    QFile::remove(errors);
    QStringList arguments = app.commandArguments(options, errors);
    const qsizetype script = arguments.indexOf(QStringLiteral("-c")) + 1;
    if (script <= 0) return run;
    if (pipeSignal == PipeSignal::ignored) arguments[script].prepend(QStringLiteral("trap '' PIPE; "));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe[2] = {-1, -1};
    if (output == Output::full) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    } else if (::pipe2(pipe, O_CLOEXEC) == 0) {
        ::close(pipe[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    }
    const pid_t child = spawnLikeAShell(arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pipe[1] >= 0) ::close(pipe[1]);
    if (child <= 0) return run;
    const ChildEnd end = waitForChild(child, 60000ms);
    if (!end.code && !end.signal) return run;
    run.code = end.code;
    run.signal = end.signal;
    run.err = test::fileContents(errors);
    return run;
}

// Output that cannot be written is a failure, whether the answer is large
// or waits in the output's buffer until the end: 1 and the reason. A
// broken pipe ends the command by SIGPIPE where that is not ignored.
TEST_F(CommandLineTest, AnAnswerThatCannotBeWrittenIsAFailure) {
    const auto small = copyAndWait("a short clip for a full device");
    ASSERT_TRUE(small);
    const auto large = copyAndWait(QByteArray(3 * 1024 * 1024, 'w'));
    ASSERT_TRUE(large);
    const QStringList commands[] = {
        {QStringLiteral("--print"), QString::number(small->eventId)},
        {QStringLiteral("--print"), QString::number(large->eventId)},
        {QStringLiteral("--list"), QStringLiteral("--limit"), QStringLiteral("5")},
        {QStringLiteral("--list"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("5")},
        {QStringLiteral("--version")},
    };
    for (const QStringList& options : commands) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        UnwrittenRun run = runUnwritten(*app_, options, Output::full, PipeSignal::byDefault);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, QByteArray("kavra: cannot write the output: No space left on device\n"));
        run = runUnwritten(*app_, options, Output::closedPipe, PipeSignal::ignored);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, QByteArray("kavra: cannot write the output: Broken pipe\n"));
        run = runUnwritten(*app_, options, Output::closedPipe, PipeSignal::byDefault);
        EXPECT_EQ(run.signal, SIGPIPE);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// A command blocked on output that nobody takes (a FIFO whose reader never
// reads, as a terminal stopped by Ctrl+S or a stalled pipe) still ends at
// Ctrl+C and SIGTERM, with the signal's status.
TEST_F(CommandLineTest, ACommandBlockedWritingItsOutputEndsAtTheQuitSignals) {
    const auto large = copyAndWait(QByteArray(1024 * 1024, 'f'));
    ASSERT_TRUE(large);
    const QByteArray fifo = QFile::encodeName(test::desktop().scratchPath() + QStringLiteral("/unread-output"));
    ::unlink(fifo.constData());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString errors = test::desktop().scratchPath() + QStringLiteral("/unread-output-errors");
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, fifo.constData(), O_WRONLY, 0);
        const pid_t child = spawnLikeAShell(
            app_->commandArguments({QStringLiteral("--print"), QString::number(large->eventId)}, errors), &actions);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_GT(child, 0);
        // The FIFO is full: the command waits to write the rest.
        const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
        EXPECT_TRUE(waitUntil(
            [&] {
                int queued = 0;
                return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= capacity;
            },
            60000ms));
        ASSERT_TRUE(test::signalChild(child, signalNumber));
        const ChildEnd end = waitForChild(child, 1000ms);
        ::close(reader);
        EXPECT_EQ(end.signal, signalNumber);
        EXPECT_TRUE(test::fileContents(errors).isEmpty()) << test::fileContents(errors).toStdString();
    }
    ::unlink(fifo.constData());
}

// A client that says nothing, one that sends garbage, one that sends
// megabytes without a line's end, one that leaves half-way and one that
// never reads its large answer: each gets an error or is dropped, and
// copies are recorded all the while.
TEST_F(CommandLineTest, ClientsThatMisbehaveNeverHoldTheApplication) {
    const auto big = copyAndWait(QByteArray(3 * 1024 * 1024, 'z'));
    ASSERT_TRUE(big);
    RawClient silent, garbage, huge, halfWay, notReading;
    ASSERT_TRUE(silent.connect() && garbage.connect() && huge.connect() && halfWay.connect() && notReading.connect());
    garbage.send("hello there\n");
    huge.send(QByteArray(8 * 1024 * 1024, 'x'));
    halfWay.send("kavra/1 li");
    halfWay.close();
    notReading.send("kavra/1 print id=" + QByteArray::number(big->eventId) + "\n");

    const auto pumpAll = [&] {
        for (RawClient* client : {&silent, &garbage, &huge}) client->pump();
        notReading.pump(false);
    };
    const auto copyWhilePumping = [&](const QByteArray& text) {
        if (!test::xclipCopy(text)) return false;
        return waitUntil(
            [&] {
                pumpAll();
                return history_->lastCopyOf(text).has_value();
            },
            60000ms);
    };
    EXPECT_TRUE(copyWhilePumping("recorded beside misbehaving clients"));
    EXPECT_TRUE(garbage.waitForEnd(10000ms));
    EXPECT_TRUE(garbage.received().startsWith("2 ")) << garbage.received().toStdString();
    EXPECT_TRUE(huge.waitForEnd(10000ms));
    EXPECT_TRUE(huge.received().startsWith("2 The request is too long")) << huge.received().left(200).toStdString();
    EXPECT_TRUE(silent.waitForEnd(10000ms));
    EXPECT_TRUE(silent.received().isEmpty());
    EXPECT_TRUE(copyWhilePumping("recorded while an answer waits for its reader"));
    const KavraAppRun::CommandRun list = app_->command({QStringLiteral("--list"), QStringLiteral("--limit=1")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.endsWith("\trecorded while an answer waits for its reader\n")) << list.out.toStdString();
}

// The kernel's record of the peer decides, not the socket file's mode: with
// the folder and the file open to everyone, another user is still refused.
TEST_F(CommandLineTest, AnotherUsersConnectionIsRefused) {
    // The runtime folder and the scratch folders above it (up to one open to
    // all already) opened to everyone, and the socket file as well.
    QList<std::pair<QString, QFile::Permissions>> opened;
    const auto open = [&](const QString& path, QFile::Permissions added) {
        const QFile::Permissions mode = QFile::permissions(path);
        opened.append({path, mode});
        return QFile::setPermissions(path, mode | added);
    };
    bool allOpen = open(socketPath(), QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup);
    for (QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
         !(QFile::permissions(folder) & QFile::ExeOther) && folder.size() > 1; folder = QFileInfo(folder).path())
        allOpen = open(folder, QFile::ExeOther | QFile::ExeGroup) && allOpen;
    const auto answer = exchangeAsUser(65534, socketPath(), "kavra/1 list limit=5\n");
    const auto reopen = exchangeAsUser(65534, socketPath(), "reopen\n");
    for (const auto& [path, mode] : opened) QFile::setPermissions(path, mode);
    ASSERT_TRUE(allOpen);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->startsWith("1 Refused")) << answer->toStdString();
    EXPECT_FALSE(answer->contains("\t"));
    ASSERT_TRUE(reopen);
    EXPECT_TRUE(reopen->startsWith("1 Refused")) << reopen->toStdString();
    // Our own user is still served.
    EXPECT_EQ(app_->command({QStringLiteral("--list")}).code, 0);
}

// --- Sensitive clips ---

class CommandLineSensitiveTest : public test::EndToEndFixture {
protected:
    // Sensitive texts kept as they are, and hidden until the owner's check.
    static void SetUpTestSuite() {
        startApp({.name = QStringLiteral("command-line-sensitive"),
                  .preferences = {{QStringLiteral("sensitiveHandlingMode"), QStringLiteral("record")},
                                  {QStringLiteral("sensitiveRevealRequiresAuth"), true}}});
    }
};

TEST_F(CommandLineSensitiveTest, ASensitiveClipIsMaskedInTheListAndItsPrintRefused) {
    const QByteArray secret =
        "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n";
    const auto clip = copyAndWait(secret);
    ASSERT_TRUE(clip);
    const KavraAppRun::CommandRun list = app_->command({QStringLiteral("--list"), QStringLiteral("--limit=1")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, QByteArray::number(clip->eventId) + "\tSensitive content hidden. Unlock to view.\n");
    const KavraAppRun::CommandRun json = app_->command({QStringLiteral("--list"), QStringLiteral("--json")});
    EXPECT_FALSE(json.out.contains("MIIE")) << json.out.toStdString();
    const KavraAppRun::CommandRun print = app_->command({QStringLiteral("--print"), QString::number(clip->eventId)});
    EXPECT_EQ(print.code, 1);
    EXPECT_TRUE(print.out.isEmpty()) << print.out.toStdString();
    EXPECT_TRUE(print.err.contains("sensitive")) << print.err.toStdString();
}

// --- Our folder in the temporary folder made first by another user ---

// XDG_RUNTIME_DIR unset and kavra-<uid> in the temporary folder another
// user's, open to all: Kavra runs all the same, its window open, recording,
// with its channel in kavra-<host> of the state folder, where the command
// line and the next launch find it; nothing of it goes into the other's.
class CommandLineTakenFolderTest : public test::EndToEndFixture {
protected:
    static QString temporary() { return test::desktop().scratchPath() + QStringLiteral("/taken-tmp"); }
    static QString taken() { return temporary() + QStringLiteral("/kavra-%1").arg(::geteuid()); }
    static void SetUpTestSuite() {
        ASSERT_TRUE(makeFolder(temporary(), 01777, 0));
        ASSERT_TRUE(makeFolder(taken(), 0777, kNobody));
        startApp(
            {.name = QStringLiteral("command-line-taken-folder"),
             .environment = {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}, {QStringLiteral("TMPDIR"), temporary()}}});
    }
};

TEST_F(CommandLineTakenFolderTest, KavraRunsRecordsAndTakesCommandsThroughAFolderNoOtherUserCanMake) {
    ASSERT_TRUE(copyAndWait("recorded beside a taken folder"));
    const KavraAppRun::CommandRun list = app_->command({QStringLiteral("--list")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("recorded beside a taken folder")) << list.out.toStdString();
    EXPECT_EQ(app_->launchSecond(20000ms), 0);
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/state/kavra-") + QSysInfo::machineHostName();
    EXPECT_TRUE(app_->logged(QStringLiteral("Command channel in %1/app.kavra.ClipboardManager.socket instead: "
                                            "the folder %2 belongs to user 65534, not to this user")
                                 .arg(fallback, taken())
                                 .toUtf8()))
        << app_->log().right(3000).toStdString();
    EXPECT_TRUE(QFileInfo::exists(fallback + QStringLiteral("/app.kavra.ClipboardManager.socket")));
    EXPECT_TRUE(QDir(taken()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
}

// --- Readers that pause ---

// A `kavra --list` of the whole history whose standard output is a pipe
// nobody reads, as behind a pager that waits or a script that reads slowly:
// once the pipe is full it stops taking its answer, and the listing waits
// in its place. Killed when it goes (a client blocked in its output may
// hold the quit's signals).
class PausedReader {
public:
    PausedReader(const KavraAppRun& app, const QString& errors) {
        std::vector<std::string> words{"env"};
        for (const QString& argument :
             app.commandArguments({QStringLiteral("--list"), QStringLiteral("--limit=1000000")}, errors))
            words.push_back(argument.toStdString());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int pipe[2] = {-1, -1};
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        output_ = pipe[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        if (posix_spawnp(&pid_, "env", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
    }
    ~PausedReader() {
        if (test::signalChild(pid_, SIGKILL)) ::waitpid(pid_, nullptr, 0);
        if (output_ >= 0) ::close(output_);
    }
    PausedReader(const PausedReader&) = delete;
    PausedReader& operator=(const PausedReader&) = delete;

    // Its listing has begun to come: the instance holds a place for it until
    // the reader ends, the history being far larger than what the pipe and
    // the socket hold.
    bool hasBegun() const {
        int bytes = 0;
        return output_ >= 0 && ::ioctl(output_, FIONREAD, &bytes) == 0 && bytes > 0;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

class CommandLinePausedReadersTest : public test::EndToEndFixture {
protected:
    // A history of many clips, written before the launch: each listing is
    // megabytes, far more than a reader's pipe and socket hold.
    static void SetUpTestSuite() {
        const KavraAppRun::Options options{.name = QStringLiteral("paused-readers")};
        const QString database = KavraAppRun(options).databasePath();
        QDir().mkpath(QFileInfo(database).path());
        {
            const AllowStoreCallOnThisThread seeding;
            ClipStore store(database, QFileInfo(database).path() + QStringLiteral("/blobs"),
                            std::make_shared<PlainEncryptionManager>());
            QList<MigratableClip> batch;
            for (int i = 0; i < kClips; ++i) {
                MigratableClip clip;
                clip.text = QStringLiteral("seeded clip %1 with a line long enough to fill a listing quickly").arg(i);
                MigratableEvent event;
                event.id = QStringLiteral("paused-readers-%1").arg(i);
                event.time = 1'700'000'000'000 + qint64{i} * 1000;
                clip.events = {event};
                batch.append(clip);
                if (batch.size() == 2000 || i + 1 == kClips) {
                    store.importBatch(batch, 1);
                    batch.clear();
                }
            }
        }
        startApp(options);
    }
    static constexpr int kClips = 20'000;
};

// Readers that pause hold their listings' places for as long as they pause,
// and never shut out the window commands: with every place a listing's, one
// listing more is told Kavra is busy, while the toggle the desktop's key
// runs opens the sidebar and a plain launch brings the main window to the
// front.
TEST_F(CommandLinePausedReadersTest, PausedListingReadersNeverShutOutTheHotKeyOrALaunch) {
    std::vector<std::unique_ptr<PausedReader>> readers;
    for (int i = 0; i < 32; ++i)
        readers.push_back(std::make_unique<PausedReader>(
            *app_, test::desktop().scratchPath() + QStringLiteral("/paused-reader-%1").arg(i)));
    ASSERT_TRUE(waitUntil(
        [&] { return std::ranges::all_of(readers, [](const auto& reader) { return reader->hasBegun(); }); }, 120000ms));

    const KavraAppRun::CommandRun refused = app_->command({QStringLiteral("--list"), QStringLiteral("--limit=1")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "Kavra is busy with other requests: try again shortly\n");

    ASSERT_FALSE(sidebarShown());
    KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return sidebarShown(); }, 10000ms));
    run = app_->command({QStringLiteral("--toggle-sidebar")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));

    ChildProcess other;
    const QString otherWindow = test::startHelperWindow(other, "kavra_testwindow", {QStringLiteral("--own-pid")});
    ASSERT_FALSE(otherWindow.isEmpty());
    ASSERT_TRUE(test::activateWindow(otherWindow));
    const QString main = KavraAppRun::mainWindowId();
    ASSERT_FALSE(main.isEmpty());
    run = app_->command({});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == main; }, 20000ms)) << test::activeWindow().toStdString();

    // Once they go, listings are served again.
    readers.clear();
    EXPECT_TRUE(waitUntil(
        [&] {
            return app_->command({QStringLiteral("--list"), QStringLiteral("--limit=1")}).code == 0;
        },
        30000ms));
}

// --- The quit ---

class CommandLineQuitTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("command-line-quit")}); }
};

TEST_F(CommandLineQuitTest, QuitReturnsOnceTheInstanceHasEnded) {
    const auto asked = std::chrono::steady_clock::now();
    const KavraAppRun::CommandRun quit = app_->command({QStringLiteral("--quit")});
    EXPECT_EQ(quit.code, 0) << quit.err.toStdString();
    // Its threads have ended by then (a sanitized process may still be
    // freeing its memory), and nothing listens.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(app_->pid()));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        EXPECT_EQ(line.mid(line.lastIndexOf(')') + 2, 1), "Z") << line.toStdString();
    }
    EXPECT_FALSE(RawClient().connect());
    EXPECT_EQ(app_->waitForEnd(asked, 20000ms), 0);
    const KavraAppRun::CommandRun again = app_->command({QStringLiteral("--quit")});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("No Kavra is running")) << again.err.toStdString();
}

// --- Commands that start the instance ---

class CommandLineStartTest : public test::EndToEndFixture {
protected:
    // Launched by a desktop that gave it an activation token, from a key
    // pressed in another client's window.
    static void SetUpTestSuite() {
        target_ = std::make_unique<ChildProcess>();
        const QString fieldFile = test::desktop().scratchPath() + QStringLiteral("/start-field.txt");
        targetWindow_ = test::startHelperWindow(*target_, "kavra_textfieldwindow", {fieldFile});
        ASSERT_FALSE(targetWindow_.isEmpty());
        ASSERT_TRUE(test::activateWindow(targetWindow_));
        grab_ = std::make_unique<test::KeyboardGrabWatch>(targetWindow_.toUInt());
        startApp({.name = QStringLiteral("command-line-start"),
                  .environment = {{QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("kavra-start_TIME99")}},
                  .arguments = {QStringLiteral("--toggle-sidebar")}},
                 KavraAppRun::Wait::forSidebar);
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        grab_.reset();
        target_.reset();
    }

    static inline std::unique_ptr<ChildProcess> target_;
    static inline QString targetWindow_;
    static inline std::unique_ptr<test::KeyboardGrabWatch> grab_;
};

// A desktop shortcut that starts Kavra: the sidebar, with the keyboard and
// the launch's token, and no main window.
TEST_F(CommandLineStartTest, WithNoInstanceTheToggleStartsOneAndOpensTheSidebarAlone) {
    const auto panel = test::viewableWindow(kTitle, test::WindowRole::tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(test::windowTextProperty(panel->id, "_NET_STARTUP_ID"), "kavra-start_TIME99");
    // The keyboard: grabbed away from the window in front, as after the hot key.
    EXPECT_TRUE(
        waitUntil([&] { return grab_->grabbedAway() || test::activeWindow() == QString::number(panel->id); }, 20000ms))
        << "active: " << test::activeWindow().toStdString();
    EXPECT_TRUE(KavraAppRun::mainWindowId().isEmpty());
    EXPECT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}).code, 0);
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
    // Closing the sidebar ends nothing; the main window comes when asked for.
    EXPECT_TRUE(app_->isRunning());
    EXPECT_TRUE(KavraAppRun::mainWindowId().isEmpty());
    EXPECT_EQ(app_->command({QStringLiteral("--show")}).code, 0);
    EXPECT_TRUE(waitUntil([] { return !KavraAppRun::mainWindowId().isEmpty(); }, 30000ms));
}

// --- A locked vault ---

class CommandLineLockedVaultTest : public test::EndToEndFixture {
protected:
    // An encrypted history whose vault is not open.
    static void SetUpTestSuite() {
        startApp({.name = QStringLiteral("command-line-locked"), .encrypted = true}, KavraAppRun::Wait::forWindow);
    }
};

TEST_F(CommandLineLockedVaultTest, HistoryCommandsSayTheVaultIsLockedAndPrintNothing) {
    for (const QStringList& options :
         {QStringList{QStringLiteral("--list")}, QStringList{QStringLiteral("--list"), QStringLiteral("--json")},
          QStringList{QStringLiteral("--print"), QStringLiteral("1")},
          QStringList{QStringLiteral("--copy"), QStringLiteral("1")}}) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const KavraAppRun::CommandRun run = app_->command(options);
        EXPECT_EQ(run.code, 3);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(run.err, "The vault is locked\n");
    }
}

}  // namespace
}  // namespace kavra
