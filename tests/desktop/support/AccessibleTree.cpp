/*
 * Starts a private session bus with the accessibility bus behind it, then reads an application's
 * accessible objects from there into flat lists for tests. start() has to succeed before a query,
 * since the queries use the connection it stores. Each query maps the process id to a bus name
 * with serviceOf(), binds a NodeReader to that name and walks the tree recursively, with one
 * blocking D-Bus call per answer. The free functions at the end work on the returned list alone:
 * it is a snapshot, so take a new one after the interface changes.
 */
#include "AccessibleTree.h"

#include "DesktopTestSupport.h"
#include "XServerHarness.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <functional>

namespace kavra::test {

using namespace std::chrono_literals;

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// The path at which an application exports its root object; the root's children are its top-level
// windows.
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// The limit holds for one call, so a walk over an application that hangs can take many times this
// long.
constexpr int kCallTimeoutMs = 5000;
// AT-SPI's state numbers.
constexpr int kStateSelected = 23;
constexpr int kStateShowing = 25;
constexpr int kStateVisible = 30;

// An error, a timeout and a reply without arguments all give nullopt, so callers may take first()
// of a result without checking its size.
std::optional<QList<QVariant>> call(QDBusConnection& bus, const QString& service, const QString& path,
                                    const QString& interface, const QString& method,
                                    const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments();
}

// One object's own answers; children are read by the walk.
struct NodeReader {
    // Both members are references: the connection and the name have to outlive the reader, which
    // the two walks ensure by keeping them in their own scope.
    QDBusConnection& bus;
    const QString& service;

    QString name(const QString& path) {
        // Properties.Get answers with a variant around the value, hence the unwrapping through
        // QDBusVariant before the string is read.
        const auto reply = call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
        return reply ? reply->first().value<QDBusVariant>().variant().toString() : QString();
    }
    QString role(const QString& path) {
        const auto reply = call(bus, service, path, kAccessible, QStringLiteral("GetRoleName"));
        return reply ? reply->first().toString() : QString();
    }
    // The object's AT-SPI state set; empty when it did not answer.
    QList<uint> states(const QString& path) {
        const auto reply = call(bus, service, path, kAccessible, QStringLiteral("GetState"));
        return reply ? qdbus_cast<QList<uint>>(reply->first()) : QList<uint>();
    }
    // The set is a bit field in 32-bit words: kStateVisible, 30, is bit 30 of word 0, while a
    // state 40 would be bit 8 of word 1. A list too short to hold the word counts as not set, so
    // an object that gave no answer has no states at all.
    static bool has(const QList<uint>& states, int state) {
        return states.size() > state / 32 && (states[state / 32] & (1u << (state % 32))) != 0;
    }
    // Only the paths are kept; the walk asks for every child under the service the reader was made
    // with.
    QList<QString> children(const QString& path) {
        QList<QString> paths;
        const auto reply = call(bus, service, path, kAccessible, QStringLiteral("GetChildren"));
        if (!reply) return paths;
        // The reply is an array of (bus name, path) structures and is unpacked by hand. The reads
        // must follow that order exactly, so the owner is extracted even though it is dropped.
        const QDBusArgument argument = reply->first().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString owner;
            QDBusObjectPath child;
            argument.beginStructure();
            argument >> owner >> child;
            argument.endStructure();
            paths.append(child.path());
        }
        argument.endArray();
        return paths;
    }
    QString text(const QString& path) {
        // The interfaces are asked for first because many objects, such as plain containers, hold
        // no text; those give an empty string without a GetText call.
        const auto interfaces = call(bus, service, path, kAccessible, QStringLiteral("GetInterfaces"));
        if (!interfaces ||
            !qdbus_cast<QStringList>(interfaces->first()).contains(QStringLiteral("org.a11y.atspi.Text")))
            return {};
        // The offsets 0 and -1 ask for the text from its start to its end.
        const auto reply =
            call(bus, service, path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
        return reply ? reply->first().toString() : QString();
    }
    QRect extents(const QString& path) {
        // The coordinate type 0 means screen coordinates. It has to be unsigned, as QtDBus derives
        // the argument's D-Bus type from the C++ type and the method takes a uint32.
        const auto reply = call(bus, service, path, QStringLiteral("org.a11y.atspi.Component"),
                                QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
        // Without an answer the rectangle is null and contains no point, so windowAt() passes over
        // such a window.
        if (!reply) return {};
        const QDBusArgument argument = reply->first().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        return QRect(x, y, width, height);
    }
};

}  // namespace

// Each step needs the one before: the daemon, its address, a session connection, then the
// accessibility bus. A failure after the object is created returns through its destructor, which
// stops the daemon and drops the connections made so far. `error` is written without a check and
// must not be null.
std::unique_ptr<AccessibilityBus> AccessibilityBus::start(QString* error) {
    for (const char* program : {"dbus-daemon", "/usr/libexec/at-spi-bus-launcher"}) {
        if (!hasProgram(QString::fromLatin1(program))) {
            *error = QStringLiteral("%1 is missing: install the Debian packages dbus-daemon and at-spi2-core")
                         .arg(QString::fromLatin1(program));
            return nullptr;
        }
    }
    std::unique_ptr<AccessibilityBus> bus(new AccessibilityBus);
    // The daemon runs in this desktop's environment (its scratch HOME and
    // XDG_RUNTIME_DIR), and so does the launcher it starts.
    const QString socket = desktop().scratchPath() + QStringLiteral("/session-bus");
    // --nofork keeps the daemon our direct child, so that stop() reaches it; --print-address=1
    // writes the address to the captured stdout, where readLine() picks it up.
    if (!bus->sessionBus_.start(QStringLiteral("dbus-daemon"),
                                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket},
                                ChildProcess::Output::captured)) {
        *error = QStringLiteral("dbus-daemon did not start");
        return nullptr;
    }
    const auto address = bus->sessionBus_.readLine(30000ms);
    if (!address || address->isEmpty()) {
        *error = QStringLiteral("dbus-daemon printed no address");
        return nullptr;
    }
    bus->sessionAddress_ = QString::fromUtf8(address->trimmed());
    // Qt keeps connections under their names, and these two are fixed, so one AccessibilityBus at
    // a time may be alive in a process.
    QDBusConnection session = QDBusConnection::connectToBus(bus->sessionAddress_, QStringLiteral("kavra-test-session"));
    // Asking for the address starts the launcher, so the application finds
    // the accessibility bus at its start.
    std::optional<QList<QVariant>> reply;
    // The result of the wait is not needed: `reply` stays empty unless one of the attempts was
    // answered.
    waitUntil(
        [&] {
            reply = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
            return reply.has_value();
        },
        15000ms);
    if (!reply) {
        *error = QStringLiteral("at-spi-bus-launcher gave no accessibility bus");
        return nullptr;
    }
    bus->accessibility_ =
        QDBusConnection::connectToBus(reply->first().toString(), QStringLiteral("kavra-test-accessibility"));
    if (!bus->accessibility_->isConnected()) {
        *error = QStringLiteral("the accessibility bus could not be reached");
        return nullptr;
    }
    return bus;
}

// Our own handle goes first, because a connection closes when its last reference is gone. The
// daemon is stopped last, after both clients have left it.
AccessibilityBus::~AccessibilityBus() {
    accessibility_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("kavra-test-accessibility"));
    QDBusConnection::disconnectFromBus(QStringLiteral("kavra-test-session"));
    sessionBus_.stop(2000ms);
}

QHash<QString, QString> AccessibilityBus::environment() const {
    return {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress_},
            {QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1")}};
}

// Finds the first connection on the accessibility bus that belongs to `pid`. Well-known names are
// skipped: they are aliases of connections that are also listed under a unique name such as
// ":1.5".
std::optional<QString> AccessibilityBus::serviceOf(pid_t pid) {
    const auto names =
        call(*accessibility_, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    if (!names) return std::nullopt;
    for (const QString& name : names->first().toStringList()) {
        if (!name.startsWith(u':')) continue;
        const auto owner =
            call(*accessibility_, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {name});
        // A connection may leave the bus between the listing and this question; it then gives no
        // owner and the search goes on.
        if (owner && owner->first().toUInt() == static_cast<uint>(pid)) return name;
    }
    return std::nullopt;
}

QList<AccessibleNode> AccessibilityBus::showingNodes(pid_t pid) {
    QList<AccessibleNode> nodes;
    const auto service = serviceOf(pid);
    if (!service) return nodes;
    NodeReader reader{*accessibility_, *service};
    // A std::function, since the lambda has to call itself.
    std::function<void(const QString&, int)> walk = [&](const QString& path, int depth) {
        const QList<uint> states = reader.states(path);
        // Returning here also cuts off everything below the object. An object that did not answer
        // has an empty state set and is left out in the same way.
        if (!NodeReader::has(states, kStateShowing) || !NodeReader::has(states, kStateVisible)) return;
        AccessibleNode node;
        node.selected = NodeReader::has(states, kStateSelected);
        node.name = reader.name(path);
        node.role = reader.role(path);
        node.text = reader.text(path);
        node.extents = reader.extents(path);
        node.depth = depth;
        // The parent is appended before its children are walked; windowAt() relies on this order
        // to tell where a window ends.
        nodes.append(node);
        for (const QString& child : reader.children(path)) walk(child, depth + 1);
    };
    // The walk begins at the root's children, which gives windows depth 0 and keeps the
    // application object itself out of the list.
    for (const QString& top : reader.children(kRootPath)) walk(top, 0);
    return nodes;
}

// Unlike showingNodes(), this checks no states and begins at the root, so the application's own
// name is among the results. Empty strings are removed, duplicates stay.
QStringList AccessibilityBus::everyText(pid_t pid) {
    QStringList texts;
    const auto service = serviceOf(pid);
    if (!service) return texts;
    NodeReader reader{*accessibility_, *service};
    std::function<void(const QString&)> walk = [&](const QString& path) {
        texts << reader.name(path) << reader.text(path);
        for (const QString& child : reader.children(path)) walk(child);
    };
    walk(kRootPath);
    texts.removeAll(QString());
    return texts;
}

// A node of depth 0 opens a new window and the deeper ones after it belong to it. With depths 0,
// 1, 1, 0, 1 and the point in the second window, the first three nodes are passed over and the
// last two returned. Where windows overlap, the first in tree order wins, whatever is on top.
QList<AccessibleNode> windowAt(const QList<AccessibleNode>& nodes, QPoint point) {
    QList<AccessibleNode> window;
    bool inside = false;
    for (const AccessibleNode& node : nodes) {
        if (node.depth == 0) {
            if (inside) break;
            inside = node.extents.contains(point);
        }
        if (inside) window.append(node);
    }
    return window;
}

// The name must match exactly, while showsText() accepts a part of it.
std::optional<AccessibleNode> findNode(const QList<AccessibleNode>& nodes, const QString& name) {
    for (const AccessibleNode& node : nodes)
        if (node.name == name) return node;
    return std::nullopt;
}

bool showsText(const QList<AccessibleNode>& nodes, const QString& text) {
    for (const AccessibleNode& node : nodes)
        if (node.name.contains(text) || node.text.contains(text)) return true;
    return false;
}

bool click(const AccessibleNode& node) {
    // For extents at (100, 50) of 80 by 20 this is (139, 59), as QRect's right and bottom edges
    // are 179 and 69.
    const QPoint middle = node.extents.center();
    return xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
                    QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

}  // namespace kavra::test
