// A stand-in for the desktop portal on a private session bus: the
// GlobalShortcuts and RemoteDesktop interfaces with the Request/Session
// object pattern, and a control interface the tests drive it through
// (app.kavra.test.FakePortal at /app/kavra/test). Each call it gets is logged
// and read back with Calls(); Close is logged with the path it closes.
//
// Behaviours set per "Interface.Method": ok, error, refuse, silent, end (the
// response 2 of a frontend whose backend failed or lacks the interface), and
// for BindShortcuts "empty" (binds only what CreateSession was given).
// Options: --without-global-shortcuts, --without-remote-desktop (those
// interfaces answer UnknownMethod, as a portal without them does).

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QStringList>
#include <QTimer>

#include <cstdio>

// One entry of the shortcut lists that go over the bus in both directions: an id and a map of
// named properties.
struct FakeShortcut {
    QString id;
    QVariantMap properties;
};
// Lets the type travel in a QVariant. The D-Bus side also needs the stream operators below and the
// registration in main().
Q_DECLARE_METATYPE(FakeShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcut& entry) {
    // The structure brackets make each entry one D-Bus struct, (sa{sv}). Without them the id and
    // the map would be two loose values.
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcut& entry) {
    // Reads the fields in the order the writer above puts them, as D-Bus matches them by position
    // and not by name.
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

// Requests and sessions get paths below this one, while the shortcut signals are sent from the
// path itself.
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRemote = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kControl = QStringLiteral("app.kavra.test.FakePortal");
const QString kControlPath = QStringLiteral("/app/kavra/test");

// Builds the path from the caller's unique bus name and its token, so the caller can work it out
// and listen before it calls. Sender ":1.42", kind "request" and token "t1" give
// /org/freedesktop/portal/desktop/request/1_42/t1.
QString objectPath(const QString& sender, const QString& kind, const QString& token) {
    QString name = sender.mid(1);
    name.replace(u'.', u'_');
    return QStringLiteral("%1/%2/%3/%4").arg(kPath, kind, name, token);
}

// Answers for whole path trees, so request and session objects exist only as path strings. The
// state is shared by all callers: the latest session of each interface, one bound shortcut and one
// valid token.
class FakePortal final : public QDBusVirtualObject {
public:
    FakePortal(QDBusConnection bus, bool shortcuts, bool remote)
        : bus_(std::move(bus)), withShortcuts_(shortcuts), withRemote_(remote) {}

    QString introspect(const QString&) const override { return {}; }

    // Returns true on every path, which tells Qt that the message was dealt with and needs no
    // error reply from Qt. A request method is answered in two steps: the reply names a request
    // path, then a Response signal from that path carries the outcome.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == kControl) return control(message);
        // Matched by method name before the interface check, because Close belongs to neither
        // portal interface and would be answered UnknownMethod below. It is only logged: the
        // remembered session stays as it is.
        if (member == QLatin1String("Close")) {
            log(QStringLiteral("Close %1").arg(message.path()));
            reply(message, {});
            return true;
        }
        // Nothing is logged here, so calls to an interface that is switched off do not show up in
        // Calls().
        if ((interface == kShortcuts && !withShortcuts_) || (interface == kRemote && !withRemote_) ||
            (interface != kShortcuts && interface != kRemote)) {
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                               QStringLiteral("No such interface")));
            return true;
        }
        // The last part of the interface and the method: "org.freedesktop.portal.RemoteDesktop"
        // and "Start" give "RemoteDesktop.Start". SetBehaviour must be given the same form, and
        // log lines start with it.
        const QString key = interface.section(u'.', -1) + u'.' + member;
        const QString behaviour = behaviours_.value(key, QStringLiteral("ok"));
        // The call itself fails, so there is no request path and no Response. With "refuse" the
        // call succeeds and the Response brings the bad news.
        if (behaviour == QLatin1String("error")) {
            log(key + QStringLiteral(" failed"));
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                               QStringLiteral("refused by the test")));
            return true;
        }
        // Request methods take their options map last. A key call ends with the key state instead,
        // which yields an empty map that is not used.
        const QVariantList arguments = message.arguments();
        const QVariantMap options = arguments.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(arguments.last());
        // Key calls have no request object, just an empty reply, so they must leave before the
        // request part below. Arguments 2 and 3 are the keysym and the state, logged as in
        // "NotifyKeyboardKeysym 65507 1".
        if (member.startsWith(QLatin1String("NotifyKeyboard"))) {
            // "slow": answered 100 ms later, as a busy portal does; a key
            // sent before the one before it was answered is logged.
            if (unansweredKeys_ > 0) log(QStringLiteral("%1 sent before the last was answered").arg(member));
            log(QStringLiteral("%1 %2 %3")
                    .arg(member)
                    .arg(arguments.value(2).toInt())
                    .arg(arguments.value(3).toUInt()));
            if (behaviour != QLatin1String("slow")) {
                reply(message, {});
                return true;
            }
            // Counts the keys still waiting for their reply. A second key arriving within the 100
            // ms finds 1 here and adds an extra log line, which breaks a test's exact list of
            // calls.
            ++unansweredKeys_;
            // The lambda keeps its own copy of the message, since the reply is made from it after
            // this method has returned.
            QTimer::singleShot(100, this, [this, message] {
                --unansweredKeys_;
                reply(message, {});
            });
            return true;
        }
        // Logged before the behaviour is looked at, so it appears for a silent or refused bind
        // too. Start logs its parent window only when it succeeds.
        if (member == QLatin1String("BindShortcuts"))
            log(QStringLiteral("parent_window of BindShortcuts: %1").arg(arguments.value(2).toString()));
        // The caller has to pass a handle_token: without one the path would end in a slash, which
        // is no valid object path.
        const QString request = objectPath(message.service(), QStringLiteral("request"),
                                           options.value(QStringLiteral("handle_token")).toString());
        // Sent before any Response, so that the caller has the request path by the time the
        // outcome arrives.
        reply(message, {QVariant::fromValue(QDBusObjectPath(request))});
        // The request stays open with no Response, which lets a test see the caller time out and
        // close it.
        if (behaviour == QLatin1String("silent")) {
            log(key + QStringLiteral(" unanswered"));
            return true;
        }
        if (behaviour == QLatin1String("refuse")) {
            log(key + QStringLiteral(" refused"));
            // Response 1 is the portal's code for a request the user cancelled.
            respond(request, 1, {});
            return true;
        }
        if (behaviour == QLatin1String("end")) {
            log(key + QStringLiteral(" ended"));
            respond(request, 2, {});
            return true;
        }
        QVariantMap results;
        if (member == QLatin1String("CreateSession")) {
            // Only the latest session of each interface is remembered. A new one takes the place
            // of the old without a Closed signal.
            const QString session = objectPath(message.service(), QStringLiteral("session"),
                                               options.value(QStringLiteral("session_handle_token")).toString());
            (interface == kShortcuts ? shortcutsSession_ : remoteSession_) = session;
            // Passed as a plain string here, while the signals below carry the session as an
            // object path.
            results.insert(QStringLiteral("session_handle"), session);
            log(key);
            // Shortcuts given with the session are bound with it, as KDE
            // Plasma 5.27 binds them.
            const auto shortcuts = qdbus_cast<QList<FakeShortcut>>(options.value(QStringLiteral("shortcuts")));
            for (const FakeShortcut& shortcut : shortcuts) {
                const QString wish = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                log(QStringLiteral("GlobalShortcuts session shortcut %1 %2").arg(shortcut.id, wish));
                // Binds at session creation only when BindShortcuts is set to "empty"; otherwise
                // these shortcuts are just logged. With several, the last one stays bound.
                if (behaviours_.value(QStringLiteral("GlobalShortcuts.BindShortcuts")) == QLatin1String("empty")) {
                    assigned_ = QStringLiteral("Assigned ") + wish;
                    bound_ = shortcut;
                }
            }
            if (!shortcuts.isEmpty() && !bound_.id.isEmpty())
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(currentShortcuts()));
        } else if (member == QLatin1String("BindShortcuts") && behaviour == QLatin1String("empty")) {
            // KDE Plasma 5.27: binds nothing itself and answers an empty list.
            log(key + QStringLiteral(" answered empty"));
            // The typed list keeps the signature a(sa{sv}) even with no entries, so the caller can
            // read it as a shortcut list.
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(QList<FakeShortcut>()));
        } else if (member == QLatin1String("BindShortcuts")) {
            const auto shortcuts = qdbus_cast<QList<FakeShortcut>>(arguments.value(1));
            for (const FakeShortcut& shortcut : shortcuts) {
                const QString wish = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                log(QStringLiteral("%1 %2 \"%3\" %4")
                        .arg(key, shortcut.id, shortcut.properties.value(QStringLiteral("description")).toString(),
                             wish));
                // A wish of "CTRL+V" becomes "Assigned CTRL+V", unless AssignOnBind has set
                // another text. Here too the last shortcut of several wins.
                assigned_ = assignedOverride_.isEmpty() ? QStringLiteral("Assigned ") + wish : assignedOverride_;
                bound_ = shortcut;
            }
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(currentShortcuts()));
        } else if (member == QLatin1String("SelectDevices")) {
            // Kept for Start, whose own options are not searched for a token. A call without
            // restore_token stores an empty string, so a token from an earlier session is not
            // carried over.
            offeredToken_ = options.value(QStringLiteral("restore_token")).toString();
            log(QStringLiteral("%1 types=%2 persist=%3 token=%4")
                    .arg(key)
                    .arg(options.value(QStringLiteral("types")).toUInt())
                    .arg(options.value(QStringLiteral("persist_mode")).toUInt())
                    .arg(offeredToken_));
        } else if (member == QLatin1String("Start")) {
            // Only the token issued last restores. The first Start asks and issues restore-1;
            // offering that restores and issues restore-2; offering restore-1 once more asks
            // again. The empty check matters at the beginning, when both strings are empty and
            // would match.
            const bool restored = !offeredToken_.isEmpty() && offeredToken_ == issuedToken_;
            log(QStringLiteral("parent_window of Start: %1").arg(arguments.value(1).toString()));
            log(key + (restored ? QStringLiteral(" restored") : QStringLiteral(" asked")));
            issuedToken_ = QStringLiteral("restore-%1").arg(++tokens_);
            // Unsigned, because the D-Bus type follows the C++ type. It is 1 whatever types were
            // selected.
            results.insert(QStringLiteral("devices"), 1u);
            results.insert(QStringLiteral("restore_token"), issuedToken_);
        } else {
            // Other methods of the two interfaces are logged and succeed with empty results.
            log(key);
        }
        respond(request, 0, results);
        return true;
    }

private:
    // Describes the bound shortcut as the portal reports it: the wished trigger is left out and
    // the assigned one stands in trigger_description. The list has one entry even when nothing was
    // bound.
    QList<FakeShortcut> currentShortcuts() const {
        FakeShortcut entry{bound_.id,
                           {{QStringLiteral("description"), bound_.properties.value(QStringLiteral("description"))},
                            {QStringLiteral("trigger_description"), assigned_}}};
        return {entry};
    }

    bool control(const QDBusMessage& message) {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        // Handled before the general reply below, as a call can be answered only once. The log is
        // never cleared, so tests count calls from the portal's start.
        if (member == QLatin1String("Calls")) {
            reply(message, {calls_});
            return true;
        }
        // Answered first: the signals below then reach a caller that has its answer.
        reply(message, {});
        if (member == QLatin1String("SetBehaviour")) {
            // Replaces an earlier setting for the same method; "ok" brings back the normal answer.
            behaviours_.insert(arguments.value(0).toString(), arguments.value(1).toString());
        } else if (member == QLatin1String("SetIssuedToken")) {
            // Lets a test make a token of its choice valid, or make the one the application kept
            // worthless.
            issuedToken_ = arguments.value(0).toString();
        } else if (member == QLatin1String("AssignOnBind")) {
            // An empty text goes back to deriving the trigger from the wish.
            assignedOverride_ = arguments.value(0).toString();
        } else if (member == QLatin1String("Activate")) {
            log(QStringLiteral("Activate %1 %2").arg(arguments.value(0).toString(), shortcutsSession_));
            // The arguments are session, shortcut id, timestamp and options. The timestamp must be
            // 64 bits wide to match the signal's signature, hence the qulonglong.
            QDBusMessage signal = QDBusMessage::createSignal(kPath, kShortcuts, QStringLiteral("Activated"));
            signal << QVariant::fromValue(QDBusObjectPath(shortcutsSession_)) << arguments.value(0).toString()
                   << QVariant::fromValue(qulonglong(1))
                   << QVariantMap{{QStringLiteral("activation_token"), arguments.value(1).toString()}};
            bus_.send(signal);
        } else if (member == QLatin1String("EndSession")) {
            // The desktop ends a session ("GlobalShortcuts" or "RemoteDesktop"), as when the user revokes it.
            QString& session =
                arguments.value(0).toString() == QLatin1String("RemoteDesktop") ? remoteSession_ : shortcutsSession_;
            log(QStringLiteral("Closed %1").arg(session));
            // Sent from the session's own path, so the path has to be read before it is cleared
            // below.
            QDBusMessage signal = QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.portal.Session"),
                                                             QStringLiteral("Closed"));
            signal << QVariantMap();
            bus_.send(signal);
            // The reference points at the member itself, so this forgets the session until the
            // next CreateSession.
            session.clear();
        } else if (member == QLatin1String("ChangeTrigger")) {
            // Set before the signal is built, because currentShortcuts() reads it.
            assigned_ = arguments.value(0).toString();
            QDBusMessage signal = QDBusMessage::createSignal(kPath, kShortcuts, QStringLiteral("ShortcutsChanged"));
            signal << QVariant::fromValue(QDBusObjectPath(shortcutsSession_))
                   << QVariant::fromValue(currentShortcuts());
            bus_.send(signal);
        }
        return true;
    }

    void reply(const QDBusMessage& message, const QVariantList& arguments) {
        bus_.send(message.createReply(arguments));
    }

    // Finishes a request with code 0 for success, 1 for a refusal or 2 for an ended one. The
    // signal comes from the request's path, where the caller listens.
    void respond(const QString& request, uint code, const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << code << results;
        bus_.send(signal);
    }

    // Calls() returns these exact lines and tests compare them word for word, so changing a text
    // here means changing the tests.
    void log(const QString& line) {
        calls_ << line;
        std::fprintf(stderr, "fake portal: %s\n", qPrintable(line));
    }

    QDBusConnection bus_;
    int unansweredKeys_ = 0;
    bool withShortcuts_;
    bool withRemote_;
    // Keyed as "Interface.Method"; a method without an entry behaves as "ok".
    QHash<QString, QString> behaviours_;
    QStringList calls_;
    // Empty until a session is created, and again after EndSession.
    QString shortcutsSession_;
    QString remoteSession_;
    FakeShortcut bound_;
    QString assigned_;
    QString assignedOverride_;
    // The token from the latest SelectDevices, compared with issuedToken_ at Start.
    QString offeredToken_;
    QString issuedToken_;
    int tokens_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Has to happen before a shortcut list is sent, or Qt cannot marshal it. The list is a type of
    // its own and needs its own registration.
    qDBusRegisterMetaType<FakeShortcut>();
    qDBusRegisterMetaType<QList<FakeShortcut>>();
    const QStringList arguments = app.arguments();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake portal: no session bus\n");
        return 1;
    }
    FakePortal portal(bus, !arguments.contains(QStringLiteral("--without-global-shortcuts")),
                      !arguments.contains(QStringLiteral("--without-remote-desktop")));
    // SubPath brings calls to every request and session path below kPath to the same object. The
    // control object is a single path.
    if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerVirtualObject(kControlPath, &portal)) {
        std::fprintf(stderr, "fake portal: could not register its objects\n");
        return 1;
    }
    // The name last: once it is seen, every object answers.
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake portal: the name is taken\n");
        return 1;
    }
    // Calls and the delayed key replies both arrive through this loop, one after another, so the
    // portal's state needs no lock.
    return app.exec();
}
