/*
 * Brings up a private desktop in stages: a temporary folder, a D-Bus daemon, then a headless
 * mutter with XWayland. The processes are started with command lines from clientCommand, which
 * replaces the environment with one built from what the session knows so far; start() fills in the
 * bus address, socket path, display and authority file as it finds them, so later commands carry
 * more variables than earlier ones. Keys go over a named D-Bus connection to mutter's
 * RemoteDesktop session, while the clipboard is reached by running wl-copy and wl-paste as
 * ordinary clients. The portals are a separate step that needs a session start() has returned.
 */
#include "MutterSession.h"

#include "DesktopTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace kavra::test {

using namespace std::chrono_literals;

namespace {

// Serves as both user id and group id, for chown and for setpriv; the bus policy in start() names
// the same account as "nobody".
constexpr uid_t nobody = 65534;
// Doubles as the service's bus name and the interface of its main object; with ".Session" added it
// is the interface of the session object.
const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

// The socket's file alone does not prove that a server listens on it, so this connects for real
// and hangs up at once.
bool acceptsConnections(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused too: the path needs a closing zero byte inside sun_path, which the
    // zeroed `address` supplies. With Linux's 108 bytes, a path of 107 fits and one of 108 does
    // not.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The keysym of one character: Latin-1 as itself, a line break as Return,
// the rest as X's Unicode keysyms.
unsigned keysymOf(QChar c) {
    // Must come before the Latin-1 case, which would otherwise pass the line break through as 10;
    // the same holds for the tab below.
    if (c == u'\n') return 0xff0d;
    if (c == u'\t') return 0xff09;
    if (c.unicode() < 0x100) return c.unicode();
    // For example the euro sign, U+20AC, becomes 0x010020ac, while é, U+00E9, was already returned
    // above as plain 0xe9.
    return 0x01000000u + c.unicode();
}

}  // namespace

// Each early return destroys `s`, whose destructor stops what was started by then, so the failure
// paths need no cleanup of their own.
std::unique_ptr<MutterSession> MutterSession::start(QString* error) {
    std::unique_ptr<MutterSession> s(new MutterSession);
    for (const auto& [program, package] :
         {std::pair{"mutter", "mutter"}, std::pair{"Xwayland", "xwayland"}, std::pair{"dbus-daemon", "dbus-daemon"},
          std::pair{"wl-copy", "wl-clipboard"}, std::pair{"xdpyinfo", "x11-utils"}}) {
        // Checked before anything starts, so a missing program is reported by name and not as a
        // timeout much later.
        if (!hasProgram(QString::fromLatin1(program))) {
            *error = QStringLiteral("%1 is not installed: install the Debian package %2")
                         .arg(QString::fromLatin1(program), QString::fromLatin1(package));
            return nullptr;
        }
    }
    // Only root can hand its processes to another user; anyone else runs the whole session as
    // themselves.
    s->asNobody_ = geteuid() == 0;
    if (s->asNobody_ && !hasProgram(QStringLiteral("setpriv"))) {
        *error = QStringLiteral("setpriv is not installed: install the Debian package util-linux");
        return nullptr;
    }
    // XWayland's sockets: mutter refuses a folder others may not write to
    // (as the system's boot makes it: root's, sticky, open to all).
    struct stat x11 {};
    // mkdir's mode is cut by the umask (01777 under 022 becomes 01755), hence the chmod after it.
    // A folder that already exists keeps its mode.
    if (stat("/tmp/.X11-unix", &x11) != 0 && mkdir("/tmp/.X11-unix", 01777) == 0) chmod("/tmp/.X11-unix", 01777);
    // Looks again, since the folder may have been made just now. All the bits of 01777 must be
    // set: a mode of 01755 fails here.
    if (stat("/tmp/.X11-unix", &x11) != 0 || (x11.st_mode & 01777) != 01777) {
        *error = QStringLiteral("/tmp/.X11-unix is not sticky and writable by all: XWayland could not start");
        return nullptr;
    }
    // The outer folder goes first: when the session runs as nobody, it must be able to pass
    // through it to reach the two inside.
    if (!s->scratch_.isValid() || !s->makePrivateFolder(s->scratch_.path()) || !s->makePrivateFolder(s->runtimeDir()) ||
        !s->makePrivateFolder(s->homeDir())) {
        *error = QStringLiteral("could not make the session's folders under %1").arg(s->scratch_.path());
        return nullptr;
    }
    // The session bus lets root in beside its own user.
    const QString config = s->scratch_.filePath(QStringLiteral("bus.conf"));
    const QByteArray configText =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><include>/usr/share/dbus-1/session.conf</include>"
        "<policy context=\"default\"><allow user=\"root\"/><allow user=\"nobody\"/></policy></busconfig>\n";
    QFile configFile(config);
    // A short write counts as a failure, so the daemon never starts on half a configuration.
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(configText) != configText.size()) {
        *error = QStringLiteral("could not write %1").arg(config);
        return nullptr;
    }
    // QFile buffers its writes; closing puts the text on disk before the daemon reads it.
    configFile.close();
    // The file belongs to the test's user, and the daemon may run as nobody: it must be readable
    // by others whatever the umask.
    chmod(config.toLocal8Bit().constData(), 0644);
    const QString busPath = s->runtimeDir() + QStringLiteral("/bus");
    s->busAddress_ = QStringLiteral("unix:path=") + busPath;
    // --nofork keeps the daemon in the process that was started, so isRunning() and stop() act on
    // the daemon itself.
    const QStringList busCommand =
        s->clientCommand(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                          QStringLiteral("--address=") + s->busAddress_},
                         {});
    // The wait also ends when the daemon exits, which saves the full 20 seconds; the last
    // isRunning() then tells an early death from a bus that is ready.
    if (!s->bus_.start(busCommand.first(), busCommand.mid(1)) ||
        !waitUntil([&] { return !s->bus_.isRunning() || acceptsConnections(busPath); }, 20s) || !s->bus_.isRunning()) {
        *error = QStringLiteral("the session bus did not start");
        return nullptr;
    }

    const QString log = s->scratch_.filePath(QStringLiteral("mutter.log"));
    // The shell is there only for the redirection: exec replaces it with mutter, so mutterPid() is
    // mutter's own. The log's path arrives as $0, the first argument after the script, and needs
    // no quoting inside it.
    const QStringList command = s->clientCommand(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("exec mutter --headless --wayland --virtual-monitor 1280x800 >\"$0\" 2>&1"), log},
        {});
    if (!s->mutter_.start(command.first(), command.mid(1))) {
        *error = QStringLiteral("mutter could not be started");
        return nullptr;
    }
    const QString runtime = s->runtimeDir();
    // The capture keeps the colon, so a log line with "display :1" yields ":1", ready for use as
    // DISPLAY.
    static const QRegularExpression displayLine(QStringLiteral("Using public X11 display (:\\d+)"));
    const bool ready = waitUntil(
        [&] {
            // A dead mutter ends the wait early; the check after the wait turns that into the
            // error.
            if (!s->mutter_.isRunning()) return true;
            // QDir lists sockets only with QDir::System. The pattern also matches the lock file
            // beside the socket (wayland-0.lock beside wayland-0), which the loop skips.
            const QStringList names =
                QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files);
            for (const QString& name : names)
                if (!name.endsWith(QStringLiteral(".lock"))) s->socketPath_ = QDir(runtime).filePath(name);
            // The name starts with a dot, so without QDir::Hidden it would not be listed.
            const QStringList auth =
                QDir(runtime).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Hidden | QDir::Files);
            if (!auth.isEmpty()) s->xauthority_ = QDir(runtime).filePath(auth.first());
            const auto match = displayLine.match(QString::fromLocal8Bit(fileContents(log)));
            if (match.hasMatch()) s->x11Display_ = match.captured(1);
            // xdpyinfo's listing kept out of the test's output, where it
            // would bury a failure's own lines.
            QByteArray listing;
            // Ordered from cheap to dear: xdpyinfo is run only once the sockets and names are
            // known. Its success shows that a client with this authority file really gets into
            // XWayland.
            return !s->socketPath_.isEmpty() && acceptsConnections(s->socketPath_) && !s->x11Display_.isEmpty() &&
                   !s->xauthority_.isEmpty() &&
                   runProgram(QStringLiteral("env"),
                              {QStringLiteral("DISPLAY=") + s->x11Display_,
                               QStringLiteral("XAUTHORITY=") + s->xauthority_, QStringLiteral("xdpyinfo")},
                              std::nullopt, 5s, &listing) == 0;
        },
        30s);
    if (!ready || !s->mutter_.isRunning()) {
        *error =
            QStringLiteral("mutter did not open its sockets: %1").arg(QString::fromLocal8Bit(s->log().right(2000)));
        return nullptr;
    }
    // Needs the bus and a running mutter, and must precede typeChord, which uses the connection
    // and session path set here.
    if (!s->startRemoteDesktop(error)) return nullptr;
    // The seat's keyboard comes with the first key.
    if (!s->typeChord({0xffe1})) {
        *error = QStringLiteral("mutter's remote desktop session pressed no key");
        return nullptr;
    }
    // From here on the paths and addresses are fixed; the other methods rely on them being filled
    // in.
    return s;
}

// Goes backwards through the start order: clients before the compositor, and the bus last, as the
// others talk over it. scratch_ is the first member and so is destroyed last, when the processes
// have been stopped.
MutterSession::~MutterSession() {
    copiers_.clear();
    // The name is still empty when start() failed before it reached the RemoteDesktop step.
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
    portal_.stop(2000ms);
    portalBackend_.stop(2000ms);
    mutter_.stop(3000ms);
    bus_.stop(2000ms);
}

bool MutterSession::startRemoteDesktop(QString* error) {
    // Qt keeps connections by name for the whole process; the object's address keeps two living
    // sessions apart.
    connectionName_ = QStringLiteral("kavra-mutter-%1").arg(reinterpret_cast<quintptr>(this));
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, connectionName_);
    if (!bus.isConnected()) {
        *error = QStringLiteral("the session bus refused the test: %1").arg(bus.lastError().message());
        return false;
    }
    // mutter's sockets can be open before it has taken this name. hasBusName looks up the
    // connection by connectionName_, so the connection has to be made first.
    if (!waitUntil([&] { return hasBusName(kRemoteDesktop); }, 20s)) {
        *error = QStringLiteral("mutter offers no RemoteDesktop service");
        return false;
    }
    const QDBusReply<QDBusObjectPath> session =
        bus.call(QDBusMessage::createMethodCall(kRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                kRemoteDesktop, QStringLiteral("CreateSession")));
    if (!session.isValid()) {
        *error = QStringLiteral("RemoteDesktop.CreateSession: %1").arg(session.error().message());
        return false;
    }
    // The object that typeChord addresses; it has to be started, below, before it is sent keys.
    remoteSession_ = session.value().path();
    const QDBusMessage started = bus.call(QDBusMessage::createMethodCall(
        kRemoteDesktop, remoteSession_, kRemoteDesktop + QStringLiteral(".Session"), QStringLiteral("Start")));
    if (started.type() == QDBusMessage::ErrorMessage) {
        *error = QStringLiteral("RemoteDesktop.Session.Start: %1").arg(started.errorMessage());
        return false;
    }
    return true;
}

// Presses in the order given and releases in reverse: {Control_L, v} becomes Control down, v down,
// v up, Control up.
bool MutterSession::typeChord(const std::vector<unsigned>& keysyms) {
    QDBusConnection bus(connectionName_);
    const auto send = [&](unsigned keysym, bool pressed) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kRemoteDesktop, remoteSession_, kRemoteDesktop + QStringLiteral(".Session"),
                                           QStringLiteral("NotifyKeyboardKeysym"));
        // Qt derives the D-Bus signature from the C++ types: unsigned and bool go out as "ub",
        // where a signed int would go out as "i".
        call << keysym << pressed;
        return bus.call(call).type() != QDBusMessage::ErrorMessage;
    };
    bool ok = true;
    // send() stands left of && so that it runs even after a refusal. The releases below are then
    // sent for all keys, and none is left held down.
    for (const unsigned k : keysyms) ok = send(k, true) && ok;
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) ok = send(*it, false) && ok;
    return ok;
}

// Stops at the first refused character; those before it have already been typed.
bool MutterSession::typeText(const QString& text) {
    for (const QChar c : text)
        if (!typeChord({keysymOf(c)})) return false;
    return true;
}

// Gives up as soon as `owner` exits, and returns false then even if the name is taken.
bool MutterSession::waitForBusName(const QString& name, ChildProcess& owner, std::chrono::milliseconds timeout) const {
    return waitUntil([&] { return !owner.isRunning() || hasBusName(name); }, timeout) && owner.isRunning();
}

// A failure leaves the portals already started running; they end with the session.
bool MutterSession::startPortals(QString* error) {
    const QString backend = QStringLiteral("/usr/libexec/xdg-desktop-portal-gnome");
    const QString frontend = QStringLiteral("/usr/libexec/xdg-desktop-portal");
    if (!QFileInfo::exists(backend) || !QFileInfo::exists(frontend)) {
        *error = QStringLiteral(
            "the portals are not installed: install the Debian packages xdg-desktop-portal and "
            "xdg-desktop-portal-gnome");
        return false;
    }
    // The helpers the portals start through the bus need the session's
    // display variables.
    ChildProcess update;
    // Given only names, the tool takes the values from its own environment, which clientCommand
    // fills from the members start() has set.
    if (!startClient(update, QStringLiteral("dbus-update-activation-environment"),
                     {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY"),
                      QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XDG_SESSION_TYPE")}) ||
        update.wait(10s) != 0) {
        *error = QStringLiteral("dbus-update-activation-environment failed");
        return false;
    }
    if (!startClient(portalBackend_, backend, {}) ||
        !waitForBusName(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"), portalBackend_, 30s)) {
        *error = QStringLiteral("xdg-desktop-portal-gnome did not take its bus name");
        return false;
    }
    // The frontend as the application's user, as on a desktop: it reads its
    // callers' /proc/<pid>/root, which nobody may not for a caller of root's.
    const QStringList frontendCommand = clientCommand(frontend, {}, {}, false);
    if (!portal_.start(frontendCommand.first(), frontendCommand.mid(1)) ||
        !waitForBusName(QStringLiteral("org.freedesktop.portal.Desktop"), portal_, 30s)) {
        *error = QStringLiteral("xdg-desktop-portal did not take its bus name");
        return false;
    }
    return true;
}

bool MutterSession::hasBusName(const QString& name) const {
    QDBusConnection bus(connectionName_);
    // interface() is null on a closed connection, hence the check before it.
    return bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
}

QByteArray MutterSession::log() const { return fileContents(scratch_.filePath(QStringLiteral("mutter.log"))); }

QString MutterSession::runtimeDir() const { return scratch_.filePath(QStringLiteral("run")); }

QString MutterSession::homeDir() const { return scratch_.filePath(QStringLiteral("home")); }

// Changes the whole test process. The bus address is not among the variables, so code that wants
// this bus has to ask for busAddress().
void MutterSession::exportEnvironment() const {
    qputenv("WAYLAND_DISPLAY", socketPath_.toLocal8Bit());
    qputenv("DISPLAY", x11Display_.toLocal8Bit());
    qputenv("XAUTHORITY", xauthority_.toLocal8Bit());
}

// Names the socket by its absolute path, which Wayland clients accept without an XDG_RUNTIME_DIR;
// none is passed here.
QHash<QString, QString> MutterSession::applicationEnvironment() const {
    return {{QStringLiteral("WAYLAND_DISPLAY"), socketPath_},
            {QStringLiteral("DISPLAY"), x11Display_},
            {QStringLiteral("XAUTHORITY"), xauthority_},
            {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_},
            {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
            {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")}};
}

// Succeeds on a folder that already exists, and sets the mode explicitly so that the umask has no
// say.
bool MutterSession::makePrivateFolder(const QString& path) const {
    const QByteArray name = path.toLocal8Bit();
    if (!QDir().mkpath(path) || chmod(name.constData(), 0700) != 0) return false;
    return !asNobody_ || chown(name.constData(), nobody, nobody) == 0;
}

// Returns the program first and its arguments after it. As root, `wl-paste` becomes: setpriv with
// its options, env -i with the assignments, then wl-paste.
QStringList MutterSession::clientCommand(const QString& program, const QStringList& arguments,
                                         const QStringList& environment, bool asSessionUser) const {
    QStringList command;
    // The parent-death signal does not survive the change of user: setpriv
    // sets it again.
    if (asNobody_ && asSessionUser)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(nobody)
                << QStringLiteral("--regid=%1").arg(nobody) << QStringLiteral("--clear-groups")
                << QStringLiteral("--pdeathsig=KILL");
    // -i drops all that the test process inherited, so a DISPLAY or bus address of the developer's
    // own desktop cannot leak in; PATH is handed on by name.
    command << QStringLiteral("env") << QStringLiteral("-i")
            << QStringLiteral("PATH=%1").arg(QString::fromLocal8Bit(qgetenv("PATH")))
            << QStringLiteral("HOME=%1").arg(homeDir()) << QStringLiteral("XDG_RUNTIME_DIR=%1").arg(runtimeDir())
            << QStringLiteral("XDG_SESSION_TYPE=wayland") << QStringLiteral("XDG_CURRENT_DESKTOP=GNOME");
    if (!busAddress_.isEmpty()) command << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=%1").arg(busAddress_);
    // The bare file name is enough here, as clients look it up in the XDG_RUNTIME_DIR set above.
    if (!socketPath_.isEmpty()) command << QStringLiteral("WAYLAND_DISPLAY=%1").arg(QFileInfo(socketPath_).fileName());
    if (!x11Display_.isEmpty())
        command << QStringLiteral("DISPLAY=%1").arg(x11Display_) << QStringLiteral("XAUTHORITY=%1").arg(xauthority_);
    // env reads assignments up to the first word without "=", so the program must follow them. A
    // later assignment wins, which lets `environment` override the values above.
    command << environment << runnable(program) << arguments;
    return command;
}

// The session's user may not reach a program in the build folder (a
// checkout under root's home): it runs a copy of its own.
QString MutterSession::runnable(const QString& program) const {
    // Bare names and paths under /usr/ pass through unchanged; /root/build/probe would become
    // bin/probe in the scratch folder. The copy is made on first use and then reused.
    if (!asNobody_ || !QFileInfo(program).isAbsolute() || program.startsWith(QStringLiteral("/usr/"))) return program;
    const QString copy = scratch_.filePath(QStringLiteral("bin/") + QFileInfo(program).fileName());
    if (!QFileInfo::exists(copy) && QDir().mkpath(QFileInfo(copy).path())) {
        QFile::copy(program, copy);
        // The copy and its folder belong to root, so others need leave to enter the one and run
        // the other.
        chmod(QFileInfo(copy).path().toLocal8Bit().constData(), 0755);
        chmod(copy.toLocal8Bit().constData(), 0755);
    }
    return copy;
}

bool MutterSession::startClient(ChildProcess& child, const QString& program, const QStringList& arguments,
                                ChildProcess::Output output, const QStringList& environment, bool openInput) const {
    const QStringList command = clientCommand(program, arguments, environment);
    if (openInput) return child.startWithOpenInput(command.first(), command.mid(1), output);
    return child.start(command.first(), command.mid(1), output);
}

// True means that wl-copy has started, not that the clipboard already holds `data`.
bool MutterSession::copy(const QByteArray& data, const QString& mimeType) {
    // wl-copy exits when another client takes the clipboard over, so this clears away the ones
    // replaced since the last call.
    std::erase_if(copiers_, [](const std::unique_ptr<ChildProcess>& c) { return !c->isRunning(); });
    // Without this wl-copy forks into the background, and the child held here would end while the
    // real one lived on untracked.
    QStringList arguments{QStringLiteral("--foreground")};
    if (!mimeType.isEmpty()) arguments << QStringLiteral("--type") << mimeType;
    auto child = std::make_unique<ChildProcess>();
    const QStringList command = clientCommand(QStringLiteral("wl-copy"), arguments, {});
    if (!child->start(command.first(), command.mid(1), ChildProcess::Output::inherited, data)) return false;
    copiers_.push_back(std::move(child));
    return true;
}

std::optional<QByteArray> MutterSession::paste(const QString& mimeType, std::chrono::milliseconds timeout) const {
    // wl-paste would otherwise add a line break to text, and the result would differ from what was
    // copied.
    QStringList arguments{QStringLiteral("--no-newline")};
    if (!mimeType.isEmpty()) arguments << QStringLiteral("--type") << mimeType;
    ChildProcess child;
    if (!startClient(child, QStringLiteral("wl-paste"), arguments, ChildProcess::Output::captured)) return std::nullopt;
    std::optional<QByteArray> out;
    waitUntil([&] { return (out = child.readAll(5ms)).has_value(); }, timeout);
    // wl-paste exits with an error when nothing is copied or the type is not offered; that gives
    // none, not empty bytes.
    if (!out || child.wait(2000ms) != 0) return std::nullopt;
    return out;
}

}  // namespace kavra::test
