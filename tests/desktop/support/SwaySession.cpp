/*
 * Runs a headless sway as a child process and gives tests a way to start clients inside its
 * session. start makes the scratch folders and the configuration, then launch starts sway and
 * polls until both its sockets are there. Clients go through clientCommand, which builds a bare
 * environment and, when the test runs as root, a change of user. The copies that must keep serving
 * the clipboard are held in copiers_ and dropped before sway is stopped. reset brings a running
 * session back to an empty state, while restart replaces the compositor but keeps the folders.
 */
#include "SwaySession.h"

#include "DesktopTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

namespace kavra::test {

using namespace std::chrono_literals;

namespace {

// Serves as both user id and group id, in the chown calls and for setpriv.
constexpr uid_t nobody = 65534;

// Whether a client can connect to the Wayland socket at `path` now.
bool acceptsConnections(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name must leave room for its ending zero, which the zeroed struct supplies: where
    // sun_path has 108 bytes, as on Linux, a name of 107 bytes passes and one of 108 is refused.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The socket's file can exist before anyone listens on it; a connection that succeeds shows
    // that the compositor is ready, not just that the name is there.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The Wayland socket sway made in `runtimeDir` ("wayland-N", not its lock).
QString findSocket(const QString& runtimeDir, const QString& prefix) {
    // QDir::System is needed because Qt lists sockets as system files, not as regular ones.
    const QStringList names = QDir(runtimeDir).entryList({prefix + QStringLiteral("*")}, QDir::System | QDir::Files);
    for (const QString& name : names)
        if (!name.endsWith(QStringLiteral(".lock"))) return QDir(runtimeDir).filePath(name);
    return {};
}

}  // namespace

// On each failure `error` is set and the unique_ptr destroys the half-made session, whose
// destructor stops sway if it was started. `error` must not be null and is left alone on success.
std::unique_ptr<SwaySession> SwaySession::start(QString* error, const QStringList& configLines,
                                                const QStringList& environment) {
    std::unique_ptr<SwaySession> s(new SwaySession);
    for (const auto& [program, package] : {std::pair{"sway", "sway"}, std::pair{"wl-copy", "wl-clipboard"}}) {
        if (!hasProgram(QString::fromLatin1(program))) {
            *error = QStringLiteral("%1 is not installed: install the Debian package %2")
                         .arg(QString::fromLatin1(program), QString::fromLatin1(package));
            return nullptr;
        }
    }
    // Settled before the folders are made, because makePrivateFolder and clientCommand both go by
    // it.
    s->asNobody_ = geteuid() == 0;
    if (s->asNobody_ && !hasProgram(QStringLiteral("setpriv"))) {
        *error = QStringLiteral("setpriv is not installed: install the Debian package util-linux");
        return nullptr;
    }
    // The scratch folder is handed over too, not just the two inside it: the session's user has to
    // pass through it to reach them, and it is closed to others.
    if (!s->scratch_.isValid() || !s->makePrivateFolder(s->scratch_.path()) || !s->makePrivateFolder(s->runtimeDir()) ||
        !s->makePrivateFolder(s->homeDir())) {
        *error = QStringLiteral("could not make the session's folders under %1").arg(s->scratch_.path());
        return nullptr;
    }
    const QString config = s->scratch_.filePath(QStringLiteral("config"));
    QFile file(config);
    // No XWayland: the session stands for the compositor alone.
    const QByteArray text = "xwayland disable\n" + configLines.join(u'\n').toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        *error = QStringLiteral("could not write %1").arg(config);
        return nullptr;
    }
    // Closing writes out what QFile still buffers; sway would otherwise find the file empty or cut
    // short.
    file.close();
    if (s->asNobody_ && chown(config.toLocal8Bit().constData(), nobody, nobody) != 0) {
        *error = QStringLiteral("could not hand %1 to the session's user").arg(config);
        return nullptr;
    }
    // Kept in the session, since restart launches again from the same two values.
    s->config_ = config;
    s->environment_ = environment;
    if (!s->launch(error)) return nullptr;
    return s;
}

// Starts sway on the session's configuration and waits for its sockets.
bool SwaySession::launch(QString* error) {
    // clientCommand adds WAYLAND_DISPLAY and SWAYSOCK once socketPath_ is set, so after a restart
    // sway itself would be given the names of its predecessor if these stayed.
    socketPath_.clear();
    swaySocket_.clear();
    const QString log = scratch_.filePath(QStringLiteral("sway.log"));
    // The shell receives the configuration as $0 and the log as $1, so neither path needs quoting.
    // setpriv, env and the shell's exec each replace their own process, so the id of the started
    // child ends up being sway's.
    const QStringList command = clientCommand(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec sway -c \"$0\" >\"$1\" 2>&1"), config_, log},
        QStringList{QStringLiteral("WLR_BACKENDS=headless"), QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1")} +
            environment_);
    if (!sway_.start(command.first(), command.mid(1))) {
        *error = QStringLiteral("sway could not be started");
        return false;
    }
    const QString runtime = runtimeDir();
    const bool ready = waitUntil(
        [&] {
            // Ends the wait early when sway has died, instead of using up the 20 seconds; that is
            // why isRunning is asked again below.
            if (!sway_.isRunning()) return true;
            socketPath_ = findSocket(runtime, QStringLiteral("wayland-"));
            swaySocket_ = findSocket(runtime, QStringLiteral("sway-ipc."));
            return !socketPath_.isEmpty() && !swaySocket_.isEmpty() && acceptsConnections(socketPath_);
        },
        20s);
    if (!ready || !sway_.isRunning()) {
        QFile logFile(log);
        // The last 2000 bytes of the log are enough for the message, and the end is where a fatal
        // error stands.
        const QByteArray text = logFile.open(QIODevice::ReadOnly) ? logFile.readAll().right(2000) : QByteArray();
        *error = QStringLiteral("sway did not open its socket: %1").arg(QString::fromLocal8Bit(text));
        return false;
    }
    return true;
}

// Copies served before the restart are gone afterwards. The socket may come back under another
// name, so waylandDisplay and exportEnvironment have to be used anew.
bool SwaySession::restart(QString* error) {
    copiers_.clear();
    sway_.stop(2000ms);
    return launch(error);
}

// scratch_ is declared first and so destroyed last: the folders are removed after sway and its
// clients have been stopped.
SwaySession::~SwaySession() {
    copiers_.clear();
    sway_.stop(2000ms);
}

QString SwaySession::runtimeDir() const { return scratch_.filePath(QStringLiteral("run")); }

QString SwaySession::homeDir() const { return scratch_.filePath(QStringLiteral("home")); }

void SwaySession::exportEnvironment() const { qputenv("WAYLAND_DISPLAY", socketPath_.toLocal8Bit()); }

// mkpath also succeeds for a folder that exists, so the scratch folder itself can be passed. The
// mode is set by chmod because mkpath's depends on the umask.
bool SwaySession::makePrivateFolder(const QString& path) const {
    const QByteArray name = path.toLocal8Bit();
    if (!QDir().mkpath(path) || chmod(name.constData(), 0700) != 0) return false;
    return !asNobody_ || chown(name.constData(), nobody, nobody) == 0;
}

// Gives the program followed by its arguments, ready for ChildProcess. For wl-copy as root it
// reads: setpriv with its options, env -i with the variables, then wl-copy and its arguments.
QStringList SwaySession::clientCommand(const QString& program, const QStringList& arguments,
                                       const QStringList& environment) const {
    QStringList command;
    // The parent-death signal does not survive the change of user: setpriv
    // sets it again.
    if (asNobody_)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(nobody)
                << QStringLiteral("--regid=%1").arg(nobody) << QStringLiteral("--clear-groups")
                << QStringLiteral("--pdeathsig=KILL");
    // env -i drops the test's own environment, so a DISPLAY or WAYLAND_DISPLAY of the desktop the
    // tests run on does not reach the client.
    command << QStringLiteral("env") << QStringLiteral("-i")
            << QStringLiteral("PATH=%1").arg(QString::fromLocal8Bit(qgetenv("PATH")))
            << QStringLiteral("HOME=%1").arg(homeDir()) << QStringLiteral("XDG_RUNTIME_DIR=%1").arg(runtimeDir());
    // The bare file name is enough here, as libwayland looks it up in XDG_RUNTIME_DIR, set just
    // above.
    if (!socketPath_.isEmpty())
        command << QStringLiteral("WAYLAND_DISPLAY=%1").arg(QFileInfo(socketPath_).fileName())
                << QStringLiteral("SWAYSOCK=%1").arg(swaySocket_);
    // The caller's variables come last, so a HOME=… among them wins over the session's.
    command << environment << runnable(program) << arguments;
    return command;
}

// The session's user may not reach a program in the build folder (a
// checkout under root's home): it runs a copy of its own.
QString SwaySession::runnable(const QString& program) const {
    // Names without a path are left to the PATH search. As root, /root/build/app becomes bin/app
    // in the scratch folder, while /usr/bin/foot is run in place.
    if (!asNobody_ || !QFileInfo(program).isAbsolute() || program.startsWith(QStringLiteral("/usr/"))) return program;
    const QString copy = scratch_.filePath(QStringLiteral("bin/") + QFileInfo(program).fileName());
    if (!QFileInfo::exists(copy) && QDir().mkpath(QFileInfo(copy).path())) {
        QFile::copy(program, copy);
        // Root owns both the folder and the copy, so the session's user needs the permissions for
        // others to enter the one and run the other.
        chmod(QFileInfo(copy).path().toLocal8Bit().constData(), 0755);
        chmod(copy.toLocal8Bit().constData(), 0755);
    }
    return copy;
}

bool SwaySession::startClient(ChildProcess& child, const QString& program, const QStringList& arguments,
                              ChildProcess::Output output, std::optional<QByteArray> stdinData,
                              const QStringList& environment) const {
    const QStringList command = clientCommand(program, arguments, environment);
    return child.start(command.first(), command.mid(1), output, std::move(stdinData));
}

bool SwaySession::startClientWithOpenInput(ChildProcess& child, const QString& program, const QStringList& arguments,
                                           ChildProcess::Output output) const {
    const QStringList command = clientCommand(program, arguments, {});
    return child.startWithOpenInput(command.first(), command.mid(1), output);
}

bool SwaySession::copy(const QByteArray& data, const QString& mimeType) {
    // Copies that were replaced on the clipboard have ended by themselves; dropping them here
    // keeps the list from growing.
    std::erase_if(copiers_, [](const std::unique_ptr<ChildProcess>& c) { return !c->isRunning(); });
    // Without --foreground wl-copy forks and its first process ends, and the session would lose
    // hold of the one that serves the data.
    QStringList arguments{QStringLiteral("--foreground")};
    if (!mimeType.isEmpty()) arguments << QStringLiteral("--type") << mimeType;
    auto child = std::make_unique<ChildProcess>();
    if (!startClient(*child, QStringLiteral("wl-copy"), arguments, ChildProcess::Output::inherited, data)) return false;
    copiers_.push_back(std::move(child));
    return true;
}

std::optional<QByteArray> SwaySession::paste(const QString& mimeType, std::chrono::milliseconds timeout) const {
    QStringList arguments{QStringLiteral("--no-newline")};
    if (!mimeType.isEmpty()) arguments << QStringLiteral("--type") << mimeType;
    ChildProcess child;
    if (!startClient(child, QStringLiteral("wl-paste"), arguments, ChildProcess::Output::captured)) return std::nullopt;
    std::optional<QByteArray> out;
    // Reads in slices of 5 ms, so that waitUntil gets control back between them and can apply
    // `timeout`.
    waitUntil([&] { return (out = child.readAll(5ms)).has_value(); }, timeout);
    // A wait that yields no status also compares unequal to 0, so a wl-paste that does not end
    // counts as failed.
    if (!out || child.wait(2000ms) != 0) return std::nullopt;
    return out;
}

std::optional<QStringList> SwaySession::types() const {
    ChildProcess child;
    if (!startClient(child, QStringLiteral("wl-paste"), {QStringLiteral("--list-types")},
                     ChildProcess::Output::captured))
        return std::nullopt;
    const std::optional<QByteArray> out = child.readAll(10s);
    if (!out || child.wait(2000ms) != 0) return std::nullopt;
    // The list ends in a newline; skipping empty parts keeps it from adding an empty type:
    // "text/plain\nTEXT\n" gives two entries.
    return QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Gives -1 both when swaymsg could not be started and when wait has no status for it. `output` is
// left as it was if nothing could be read in time.
int SwaySession::swaymsg(const QStringList& arguments, QByteArray* output) const {
    ChildProcess child;
    if (!startClient(child, QStringLiteral("swaymsg"), arguments, ChildProcess::Output::captured)) return -1;
    const std::optional<QByteArray> out = child.readAll(10s);
    if (output && out) *output = *out;
    return child.wait(2000ms).value_or(-1);
}

// The socket paths and copiers_ stay as they are, so clients started after this still get the old
// display name; restart brings a compositor back.
void SwaySession::kill() { sway_.stop(2000ms); }

namespace {

// Whether a node of sway's tree (get_tree), or one below it, is a window.
bool holdsWindow(const QJsonObject& node) {
    // sway gives app_id to windows, not to outputs, workspaces or plain containers. The key alone
    // counts, as its value is null for an X11 window.
    if (node.contains(QStringLiteral("app_id"))) return true;
    for (const QString& key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
        for (const QJsonValue& child : node.value(key).toArray())
            if (holdsWindow(child.toObject())) return true;
    return false;
}

}  // namespace

// Order matters: the served copies end first, then both selections are cleared, and then the state
// is polled, since clients of the earlier test may still be closing.
bool SwaySession::reset(QString* error) {
    copiers_.clear();
    for (const QStringList& arguments : {QStringList{QStringLiteral("--clear")},
                                         QStringList{QStringLiteral("--primary"), QStringLiteral("--clear")}}) {
        ChildProcess clear;
        if (!startClient(clear, QStringLiteral("wl-copy"), arguments) || clear.wait(10s) != 0) {
            *error = QStringLiteral("wl-copy %1 failed").arg(arguments.join(u' '));
            return false;
        }
    }
    const auto empty = [this](const QStringList& arguments) {
        ChildProcess child;
        if (!startClient(child, QStringLiteral("wl-paste"), arguments, ChildProcess::Output::captured)) return false;
        const std::optional<QByteArray> out = child.readAll(10s);
        // wl-paste fails when nothing is offered.
        return child.wait(2000ms) != 0 || (out && out->trimmed().isEmpty());
    };
    // A failed swaymsg counts as a window still there, so the question is asked again until the 20
    // seconds are over.
    const auto windowless = [this] {
        QByteArray tree;
        if (swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree) != 0) return false;
        return !holdsWindow(QJsonDocument::fromJson(tree).object());
    };
    if (!waitUntil(
            [&] {
                // All three must hold in the same pass; the first that does not spares starting
                // the clients of the others.
                return empty({QStringLiteral("--list-types")}) &&
                       empty({QStringLiteral("--primary"), QStringLiteral("--list-types")}) && windowless();
            },
            20s)) {
        *error = QStringLiteral("the session kept a selection or a window of an earlier test");
        return false;
    }
    return true;
}

}  // namespace kavra::test
