/*
 * Brings up a private KWin Wayland session with XWayland, a session bus and, on request, the
 * desktop portals, all kept in one scratch folder. The steps of start build on each other: the bus
 * address, the Wayland socket and the X display are stored as they become known, and clientCommand
 * puts them into the environment of whatever is started next. When the test runs as root, session
 * programs are switched to an unprivileged user, so the files they need are handed over to that
 * user first.
 */
#include "KWinSession.h"

#include "DesktopTestSupport.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace kavra::test {

using namespace std::chrono_literals;

namespace {

// Serves as both user id and group id: handOver gives files to it and clientCommand has setpriv
// switch to it.
constexpr uid_t nobody = 65534;

// Makes a real connection, since a socket file can exist with nobody listening on it.
bool acceptsConnections(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the closing zero, which the zeroed struct supplies: with
    // Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

bool xAcceptsConnections(const QString& display) {
    // xcb_connect reports failure through the connection's error state, and even a failed
    // connection has to be released with xcb_disconnect.
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}

// KDE's portal backend lives in the multiarch libexec folder.
QString kdePortalBackend() {
    // Tries each folder under /usr/lib, for example x86_64-linux-gnu, and takes the first with an
    // executable backend. An empty result makes start report the portal as not installed.
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = QStringLiteral("/usr/lib/%1/libexec/xdg-desktop-portal-kde").arg(arch);
        if (QFileInfo(path).isExecutable()) return path;
    }
    return {};
}

const QString kPortalFrontend = QStringLiteral("/usr/libexec/xdg-desktop-portal");

}  // namespace

// `error` must not be null, as the failure paths write to it. An early return destroys the session
// object, whose destructor stops the processes started up to then.
std::unique_ptr<KWinSession> KWinSession::start(QString* error, Options options) {
    std::unique_ptr<KWinSession> s(new KWinSession);
    for (const auto& [program, package] :
         {std::pair{"kwin_wayland", "kwin-wayland"}, std::pair{"dbus-daemon", "dbus-daemon"},
          std::pair{"wl-paste", "wl-clipboard"}, std::pair{"dbus-update-activation-environment", "dbus-bin"},
          std::pair{"xhost", "x11-xserver-utils"}}) {
        if (!hasProgram(QString::fromLatin1(program))) {
            *error = QStringLiteral("%1 is not installed: install the Debian package %2")
                         .arg(QString::fromLatin1(program), QString::fromLatin1(package));
            return nullptr;
        }
    }
    if (options.portals && (kdePortalBackend().isEmpty() || !QFileInfo(kPortalFrontend).isExecutable())) {
        *error = QStringLiteral(
            "the desktop portal is not installed: install the Debian packages xdg-desktop-portal "
            "and xdg-desktop-portal-kde");
        return nullptr;
    }
    // Has to be settled before the first folder is made: handOver and clientCommand both read it.
    s->asNobody_ = geteuid() == 0;
    if (s->asNobody_ && !hasProgram(QStringLiteral("setpriv"))) {
        *error = QStringLiteral("setpriv is not installed: install the Debian package util-linux");
        return nullptr;
    }
    // The scratch folder comes first because the other two lie inside it, and with mode 0700 only
    // its owner (and root) can pass through it.
    if (!s->scratch_.isValid() || !s->makePrivateFolder(s->scratch_.path()) || !s->makePrivateFolder(s->runtimeDir()) ||
        !s->makePrivateFolder(s->homeDir())) {
        *error = QStringLiteral("could not make the session's folders under %1").arg(s->scratch_.path());
        return nullptr;
    }

    // The session bus, which lets root in beside the session's user.
    const QString config = s->scratch_.filePath(QStringLiteral("bus.conf"));
    QFile configFile(config);
    const QByteArray configText =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <include>/usr/share/dbus-1/session.conf</include>\n"
        "  <policy context=\"default\"><allow user=\"root\"/></policy>\n"
        "</busconfig>\n";
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(configText) != configText.size()) {
        *error = QStringLiteral("could not write %1").arg(config);
        return nullptr;
    }
    // Closing flushes the buffered text to disk before dbus-daemon reads the file.
    configFile.close();
    if (!s->handOver(config)) {
        *error = QStringLiteral("could not hand %1 to the session's user").arg(config);
        return nullptr;
    }
    // The bus address is still empty here, so clientCommand leaves it out. `--nofork` keeps the
    // daemon in the process that bus_ holds, and `--print-address=1` sends the address to the
    // captured standard output read below.
    const QStringList busCommand = s->clientCommand(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
         QStringLiteral("--address=unix:path=") + s->runtimeDir() + QStringLiteral("/bus")},
        {});
    if (!s->bus_.start(busCommand.first(), busCommand.mid(1), ChildProcess::Output::captured)) {
        *error = QStringLiteral("dbus-daemon could not be started");
        return nullptr;
    }
    const std::optional<QByteArray> address = s->bus_.readLine(20s);
    if (!address || address->trimmed().isEmpty()) {
        *error = QStringLiteral("dbus-daemon printed no address");
        return nullptr;
    }
    s->busAddress_ = QString::fromLocal8Bit(address->trimmed());
    // Qt keeps connections by name within the process; the scratch folder's name in it keeps two
    // sessions of one test process apart.
    s->busName_ = QStringLiteral("kavra-kwin-session-") + QFileInfo(s->scratch_.path()).fileName();

    // KWin, from a copy without the file capability. The program it starts
    // once its XWayland is up writes the session's environment down.
    const QString kwin = s->runnable(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")));
    const QString script = s->scratch_.filePath(QStringLiteral("session-environment.sh"));
    const QString environmentFile = s->homeDir() + QStringLiteral("/session-environment");
    QFile scriptFile(script);
    // The file is written under another name and then renamed, so the polling below finds either
    // no file or a complete one.
    const QByteArray scriptText =
        "#!/bin/sh\nenv >\"$HOME/session-environment.part\" && "
        "mv \"$HOME/session-environment.part\" \"$HOME/session-environment\"\n";
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(scriptText) != scriptText.size()) {
        *error = QStringLiteral("could not write %1").arg(script);
        return nullptr;
    }
    scriptFile.close();
    chmod(script.toLocal8Bit().constData(), 0755);
    s->handOver(script);
    const QString log = s->scratch_.filePath(QStringLiteral("kwin.log"));
    // The shell takes the KWin path as `$0` and the options as `$@`. Its `exec` replaces the
    // shell, so kwin_ watches and stops KWin itself and not a shell around it. The last argument
    // is a single string, the command KWin is to run.
    const QStringList kwinCommand =
        s->clientCommand(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >\"$LOG\" 2>&1"), kwin,
                          QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--no-lockscreen"),
                          QStringLiteral("--socket"), QStringLiteral("kavra-kwin"), QStringLiteral("sh ") + script},
                         {QStringLiteral("LOG=") + log});
    if (!s->kwin_.start(kwinCommand.first(), kwinCommand.mid(1))) {
        *error = QStringLiteral("kwin_wayland could not be started");
        return nullptr;
    }
    QHash<QString, QString> environment;
    const bool ready = waitUntil(
        [&] {
            // A KWin that has exited ends the wait at once; the check after the wait tells this
            // from success.
            if (!s->kwin_.isRunning()) return true;
            if (environment.isEmpty()) {
                for (const QByteArray& line : fileContents(environmentFile).split('\n')) {
                    // Splits at the first equals sign only, so `A=unix:path=/x` gives the name `A`
                    // and the value `unix:path=/x`. Lines without a name before the sign are
                    // skipped.
                    const qsizetype equals = line.indexOf('=');
                    if (equals > 0)
                        environment.insert(QString::fromLocal8Bit(line.left(equals)),
                                           QString::fromLocal8Bit(line.mid(equals + 1)));
                }
                // The script has not run yet; the next poll reads the file again.
                if (environment.isEmpty()) return false;
                // Both members are set before letRootIn is called, since it connects to the
                // display and runs xhost with an environment made from them.
                s->socketPath_ = s->runtimeDir() + u'/' + environment.value(QStringLiteral("WAYLAND_DISPLAY"));
                s->xDisplay_ = environment.value(QStringLiteral("DISPLAY"));
            }
            // The cheap checks go first: letRootIn may start a process on each poll until the X
            // server answers.
            return acceptsConnections(s->socketPath_) && !s->xDisplay_.isEmpty() && s->letRootIn();
        },
        60s);
    if (!ready || !s->kwin_.isRunning()) {
        *error = QStringLiteral("KWin did not start with its XWayland: %1")
                     .arg(QString::fromLocal8Bit(fileContents(log).right(3000)));
        return nullptr;
    }
    // The portals come last: their environment needs the Wayland and X displays found above.
    if (options.portals && !s->startPortals(error)) return nullptr;
    return s;
}

// KWin's XWayland lets in its own user only: root (the code under test, the
// test's own X tools) is let in by that user.
bool KWinSession::letRootIn() const {
    // Already true when the test runs as the session's own user or root was let in before. Without
    // root, xhost could not help, so false just means the caller polls again. After xhost, a
    // second connection confirms that the access works.
    if (xAcceptsConnections(xDisplay_)) return true;
    if (!asNobody_) return false;
    ChildProcess xhost;
    const QStringList command = clientCommand(QStringLiteral("xhost"), {QStringLiteral("+si:localuser:root")}, {});
    return xhost.start(command.first(), command.mid(1), ChildProcess::Output::captured) && xhost.wait(10s) == 0 &&
           xAcceptsConnections(xDisplay_);
}

bool KWinSession::startPortals(QString* error) {
    // The helpers the bus starts on demand take this environment.
    ChildProcess update;
    // Names are given without values: the command takes the values from its own environment, which
    // clientCommand fills.
    const QStringList updateCommand =
        clientCommand(QStringLiteral("dbus-update-activation-environment"),
                      {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY"),
                       QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XDG_SESSION_TYPE")},
                      {});
    if (!update.start(updateCommand.first(), updateCommand.mid(1)) || update.wait(20s) != 0) {
        *error = QStringLiteral("dbus-update-activation-environment failed");
        return false;
    }
    // The backend first: the frontend picks it by the desktop's name (the
    // UseIn= of its .portal file) and binds to it at its start.
    const auto startLogged = [&](ChildProcess& child, const QString& program, const QString& name, bool asSessionUser) {
        // The log's name must be one of those logs() reads, or the error messages below would lack
        // this program's output.
        const QStringList command = clientCommand(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" >\"$LOG\" 2>&1"), program},
            {QStringLiteral("LOG=") + scratch_.filePath(name + QStringLiteral(".log"))}, asSessionUser);
        return child.start(command.first(), command.mid(1));
    };
    if (!startLogged(portalBackend_, kdePortalBackend(), QStringLiteral("xdg-desktop-portal-kde"), true) ||
        !waitForName(QStringLiteral("org.freedesktop.impl.portal.desktop.kde"), portalBackend_)) {
        *error = QStringLiteral("xdg-desktop-portal-kde did not come up:\n") + QString::fromLocal8Bit(logs());
        return false;
    }
    // Unlike the backend, the frontend keeps the test's own user. If that is root, it can still
    // join the bus through the policy start wrote into the bus configuration.
    if (!startLogged(portal_, kPortalFrontend, QStringLiteral("xdg-desktop-portal"), false) ||
        !waitForName(QStringLiteral("org.freedesktop.portal.Desktop"), portal_)) {
        *error = QStringLiteral("xdg-desktop-portal did not come up:\n") + QString::fromLocal8Bit(logs());
        return false;
    }
    return true;
}

bool KWinSession::waitForName(const QString& name, ChildProcess& owner) const {
    const QDBusConnection connection = bus();
    if (!connection.isConnected()) return false;
    // Stops early when the process exits, then checks it once more, so a name counts only while
    // its process is running.
    return waitUntil([&] { return !owner.isRunning() || connection.interface()->isServiceRegistered(name).value(); },
                     30s) &&
           owner.isRunning();
}

// Stops the processes in the reverse order of their start, so the portals go while KWin and the
// bus are still there. Qt's connection is dropped before the bus ends; its name is empty if the
// bus never gave an address.
KWinSession::~KWinSession() {
    portal_.stop(2000ms);
    portalBackend_.stop(2000ms);
    kwin_.stop(3000ms);
    if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
    bus_.stop(2000ms);
}

// The first call connects, and later calls get the same connection back by its name. It is of use
// only once the bus address is known.
QDBusConnection KWinSession::bus() const { return QDBusConnection::connectToBus(busAddress_, busName_); }

QString KWinSession::runtimeDir() const { return scratch_.filePath(QStringLiteral("run")); }

QString KWinSession::homeDir() const { return scratch_.filePath(QStringLiteral("home")); }

// Takes the last 3000 bytes of each log and leaves out those that are missing or empty.
QByteArray KWinSession::logs() const {
    QByteArray all;
    for (const char* name : {"kwin", "xdg-desktop-portal-kde", "xdg-desktop-portal"}) {
        const QByteArray text = fileContents(scratch_.filePath(QString::fromLatin1(name) + QStringLiteral(".log")));
        if (!text.isEmpty()) all += QByteArray("--- ") + name + " ---\n" + text.right(3000) + '\n';
    }
    return all;
}

bool KWinSession::makePrivateFolder(const QString& path) const {
    const QByteArray name = path.toLocal8Bit();
    // mkpath also succeeds for a folder that exists, as the scratch folder does. The mode is set
    // explicitly because a new folder's mode depends on the umask.
    if (!QDir().mkpath(path) || chmod(name.constData(), 0700) != 0) return false;
    return handOver(path);
}

bool KWinSession::handOver(const QString& path) const {
    // Without root there is nothing to change, which counts as success. Only the path itself
    // changes owner, not what a folder contains.
    return !asNobody_ || chown(path.toLocal8Bit().constData(), nobody, nobody) == 0;
}

QString KWinSession::makePipe(const QString& name) const {
    const QString path = scratch_.filePath(name);
    // mkfifo fails when the path exists, so a name can be used once per session. An empty string
    // means failure.
    if (mkfifo(path.toLocal8Bit().constData(), 0600) != 0 || !handOver(path)) return {};
    return path;
}

// Builds one command line whose first element is the program to start: setpriv if the user
// changes, then `env -i` with the variables, then the program and its arguments. Each of them
// replaces itself with the next, so the process id stays the same.
QStringList KWinSession::clientCommand(const QString& program, const QStringList& arguments,
                                       const QStringList& environment, bool asSessionUser) const {
    QStringList command;
    // The parent-death signal does not survive the change of user: setpriv
    // sets it again.
    if (asNobody_ && asSessionUser)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(nobody)
                << QStringLiteral("--regid=%1").arg(nobody) << QStringLiteral("--clear-groups")
                << QStringLiteral("--pdeathsig=KILL");
    // `-i` drops the test's own environment, so its DISPLAY or bus address cannot lead a client to
    // another desktop. Only PATH is carried over.
    command << QStringLiteral("env") << QStringLiteral("-i")
            << QStringLiteral("PATH=%1").arg(QString::fromLocal8Bit(qgetenv("PATH")))
            << QStringLiteral("HOME=%1").arg(homeDir()) << QStringLiteral("XDG_RUNTIME_DIR=%1").arg(runtimeDir())
            << QStringLiteral("XDG_CURRENT_DESKTOP=KDE") << QStringLiteral("XDG_SESSION_TYPE=wayland");
    if (!busAddress_.isEmpty()) command << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=%1").arg(busAddress_);
    // Clients look the name up in XDG_RUNTIME_DIR, so the folder is cut off:
    // `<scratch>/run/kavra-kwin` becomes `kavra-kwin`.
    if (!socketPath_.isEmpty())
        command << QStringLiteral("WAYLAND_DISPLAY=%1").arg(QFileInfo(socketPath_).fileName())
                << QStringLiteral("DISPLAY=%1").arg(xDisplay_);
    // The caller's variables follow the built-in ones, so they win where a name occurs twice. The
    // program must come after them all: env runs the first word that is not an assignment.
    command << environment << runnable(program) << arguments;
    return command;
}

// The session's user may not reach a program in the build folder (a
// checkout under root's home), and KWin's own binary carries a capability:
// it runs a copy of its own.
QString KWinSession::runnable(const QString& program) const {
    if (!QFileInfo(program).isAbsolute()) return program;
    const bool kwin = QFileInfo(program).fileName() == QLatin1String("kwin_wayland");
    // KWin is copied whoever runs the test; other programs only as root and when outside /usr/.
    if (!kwin && (!asNobody_ || program.startsWith(QStringLiteral("/usr/")))) return program;
    const QString copy = scratch_.filePath(QStringLiteral("bin/") + QFileInfo(program).fileName());
    // Copies are kept by file name: `/build/tool` becomes `<scratch>/bin/tool`, and later calls
    // reuse it.
    if (!QFileInfo::exists(copy) && QDir().mkpath(QFileInfo(copy).path())) {
        QFile::copy(program, copy);
        // The copy and its folder still belong to the test's user, so the session's user needs
        // these modes to reach and run it.
        chmod(QFileInfo(copy).path().toLocal8Bit().constData(), 0755);
        chmod(copy.toLocal8Bit().constData(), 0755);
    }
    return copy;
}

bool KWinSession::startClient(ChildProcess& child, const QString& program, const QStringList& arguments,
                              ChildProcess::Output output, std::optional<QByteArray> stdinData,
                              const QStringList& environment) const {
    const QStringList command = clientCommand(program, arguments, environment);
    return child.start(command.first(), command.mid(1), output, std::move(stdinData));
}

std::optional<QByteArray> KWinSession::paste(const QString& mimeType, std::chrono::milliseconds timeout) const {
    // Without this option wl-paste may add a newline to text, and the bytes would no longer match
    // what was copied.
    QStringList arguments{QStringLiteral("--no-newline")};
    if (!mimeType.isEmpty()) arguments << QStringLiteral("--type") << mimeType;
    ChildProcess child;
    if (!startClient(child, QStringLiteral("wl-paste"), arguments, ChildProcess::Output::captured)) return std::nullopt;
    std::optional<QByteArray> out;
    // Reads in short slices so that Qt events are served in between: a clipboard owned by the test
    // process itself must be able to answer.
    waitUntil([&] { return (out = child.readAll(5ms)).has_value(); }, timeout);
    // A failing exit gives none, which keeps a failed paste apart from one that is empty.
    if (!out || child.wait(2000ms) != 0) return std::nullopt;
    return out;
}

}  // namespace kavra::test
