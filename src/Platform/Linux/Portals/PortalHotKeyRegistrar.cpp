/*
 * Binds one global hot key through the desktop's GlobalShortcuts portal, and leaves it to the
 * desktop's own key settings when that fails. registerHotKey records the wish and returns at once;
 * CreateSession and then BindShortcuts answer later, and the route handler tells of changes in
 * route or keys. Requests remember the value of epoch_ they were sent under, and an answer that
 * finds it raised is dropped, so closing, binding again or a portal restart needs no cancelling.
 * The registration outlives the session, which lets a restarted portal be asked again.
 */
#include "Platform/Linux/Portals/PortalHotKeyRegistrar.h"

#include "Platform/KeyCodes.h"
#include "Platform/Linux/Portals/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <utility>

namespace kavra {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct GlobalShortcutEntry {
    QString id;
    QVariantMap properties;
};

}  // namespace kavra

// Lets the entry travel in a QVariant; it has to stand outside the namespace and before the first
// use of the type's meta type id.
Q_DECLARE_METATYPE(kavra::GlobalShortcutEntry)

namespace kavra {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

}  // namespace

// These two operators stay in kavra itself, not in the unnamed namespace: Qt's templates find them
// by argument-dependent lookup. Both must keep the order id, then properties, which is the wire
// layout.
QDBusArgument& operator<<(QDBusArgument& argument, const GlobalShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, GlobalShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

QList<GlobalShortcutEntry> shortcutList(const QVariant& value) {
    QList<GlobalShortcutEntry> list;
    // A list nested in a reply's map arrives still marshalled. A missing key gives an invalid
    // variant and so an empty list.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) value.value<QDBusArgument>() >> list;
    return list;
}

// The keys the desktop gave our shortcut in a list; none when it is not listed.
std::optional<QString> assignedIn(const QVariant& shortcuts) {
    // An entry listed without a trigger description gives an empty string, not none; bind() treats
    // the two differently.
    for (const GlobalShortcutEntry& entry : shortcutList(shortcuts))
        if (entry.id == PortalHotKeyRegistrar::shortcutId)
            return entry.properties.value(QStringLiteral("trigger_description")).toString();
    return std::nullopt;
}

// Our one shortcut, with the keys the user chose as its wish.
QList<GlobalShortcutEntry> shortcutsFor(const HotKey& key) {
    return {{.id = PortalHotKeyRegistrar::shortcutId,
             .properties = {{QStringLiteral("description"), QStringLiteral("Open the sidebar")},
                            {QStringLiteral("preferred_trigger"),
                             PortalHotKeyRegistrar::preferredTrigger(key).value_or(QString())}}}};
}

}  // namespace

PortalHotKeyRegistrar::PortalHotKeyRegistrar(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), session_(options_.bus) {
    // Picks only the wording of the line fallBack logs; the portal is tried all the same.
    desktopLacksPortal_ = desktopLacksGlobalShortcuts(options_.desktopName, options_.portalsFolder);
    // Ended by the desktop: the keys no longer reach us.
    session_.setClosedHandler([this] {
        // Raised first, so that a bind answer still on its way cannot set the route back to the
        // portal. The registration stays.
        ++epoch_;
        fallBack(QStringLiteral("the desktop ended the session"));
    });
    // Registered before any signal is followed or call sent, as D-Bus can marshal the list only
    // once its types are known.
    qDBusRegisterMetaType<GlobalShortcutEntry>();
    qDBusRegisterMetaType<QList<GlobalShortcutEntry>>();
    if (!options_.bus.isConnected()) return;
    // Whole messages: a slot of typed arguments was at times refused before
    // the bus's own types were known.
    options_.bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("Activated"), this,
                         SLOT(onActivated(QDBusMessage)));
    options_.bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                         SLOT(onShortcutsChanged(QDBusMessage)));
    // Watched after the signals are followed: a watcher made first left them unmatched at times.
    watcher_.setConnection(options_.bus);
    // Covers the portal's start, exit and replacement in one signal; an empty new owner means it
    // left.
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher_.addWatchedService(kPortalService);
    connect(
        &watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString& oldOwner, const QString& owner) { portalOwnerChanged(oldOwner, owner); });
}

PortalHotKeyRegistrar::~PortalHotKeyRegistrar() { closeSession(); }

// Gives the trigger as modifiers in a fixed order and then the keysym's name: a key named v with
// shift and control held becomes CTRL+SHIFT+v. None when the key has no keysym or the keysym has
// no name.
std::optional<QString> PortalHotKeyRegistrar::preferredTrigger(const HotKey& key) {
    const auto keysym = keys::keysymForKeyCode(key.keyCode);
    if (!keysym) return std::nullopt;
    std::array<char, 64> name{};
    if (xkb_keysym_get_name(*keysym, name.data(), name.size()) <= 0) return std::nullopt;
    QStringList parts;
    if (key.modifiersRawValue & keys::ctrlFlag) parts << QStringLiteral("CTRL");
    if (key.modifiersRawValue & keys::altFlag) parts << QStringLiteral("ALT");
    if (key.modifiersRawValue & keys::shiftFlag) parts << QStringLiteral("SHIFT");
    if (key.modifiersRawValue & keys::superFlag) parts << QStringLiteral("LOGO");
    parts << QString::fromLatin1(name.data());
    return parts.join(u'+');
}

// True only on evidence: the desktop is GNOME, its file can be read, and the first Interfaces line
// does not name the shortcuts backend. Whatever stays unknown counts as false.
bool PortalHotKeyRegistrar::desktopLacksGlobalShortcuts(const QString& desktopName, const QString& portalsFolder) {
    if (desktopName != QLatin1String("GNOME") || portalsFolder.isEmpty()) return false;
    QFile file(QDir(portalsFolder).filePath(QStringLiteral("gnome.portal")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A file larger than any backend's description is not one.
    const QByteArray text = file.read(64 * 1024);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.trimmed().startsWith("Interfaces=")) continue;
        return !line.contains("org.freedesktop.impl.portal.GlobalShortcuts");
    }
    return false;
}

HotKeyRegistration PortalHotKeyRegistrar::registerHotKey(const HotKey& key, std::uint32_t identifier) {
    // Taken even when the key is then refused, so that a window set for this request is not used
    // as the parent of a later one.
    const std::uint32_t askingWindow = std::exchange(askingWindow_, 0);
    if (!preferredTrigger(key))
        return {.outcome = HotKeyRegistration::Outcome::failed, .status = kKeyNotInKeymap, .reference = std::nullopt};
    const std::uint64_t reference = nextReference_++;
    // Replaces an earlier registration. If reference 6 takes the place of 5, a late
    // unregisterHotKey(5) no longer matches and does nothing.
    registration_ =
        Registration{.reference = reference, .identifier = identifier, .key = key, .askingWindow = askingWindow};
    // While a session is being created nothing more is sent: the answer to CreateSession binds
    // whichever registration is current by then.
    if (session_.isOpen()) {
        bind();
    } else if (!creatingSession_) {
        createSession();
    }
    // Registered means the wish is recorded, not that the desktop has granted it; a refusal shows
    // later as a change to the fallback route.
    return {.outcome = HotKeyRegistration::Outcome::registered, .status = 0, .reference = reference};
}

void PortalHotKeyRegistrar::unregisterHotKey(std::uint64_t reference) {
    if (!registration_ || registration_->reference != reference) return;
    registration_.reset();
    closeSession();
}

QString PortalHotKeyRegistrar::takeActivationToken() { return std::exchange(activationToken_, QString()); }

void PortalHotKeyRegistrar::createSession() {
    creatingSession_ = true;
    // Remembered but not raised here: closeSession and portalOwnerChanged raise it when this
    // request no longer counts.
    const std::uint64_t epoch = epoch_;
    // KDE Plasma 5.27 binds only the shortcuts given here (its BindShortcuts
    // answers an empty list); others take them from BindShortcuts.
    QVariantMap options{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    if (registration_)
        options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcutsFor(registration_->key)));
    PortalRequest::call(options_.bus, kInterface, QStringLiteral("CreateSession"), {}, options, options_.callTimeout,
                        this, [this, epoch](const PortalResponse& response) {
                            // A stale answer leaves creatingSession_ alone, since the flag may by
                            // now belong to a newer request.
                            if (epoch != epoch_) return;
                            creatingSession_ = false;
                            if (response.outcome != PortalResponse::Outcome::success) {
                                fallBack(QStringLiteral("no session: ") + response.error,
                                         response.isMissingInterface());
                                return;
                            }
                            if (!session_.take(response)) {
                                fallBack(QStringLiteral("no session handle"));
                                return;
                            }
                            // Kept for bind(), whose own answer may not list the shortcut.
                            sessionAssigned_ = assignedIn(response.results.value(QStringLiteral("shortcuts")));
                            if (!registration_) {
                                closeSession();
                                return;
                            }
                            bind();
                        });
}

void PortalHotKeyRegistrar::bind() {
    if (!registration_ || !session_.isOpen()) return;
    // Raised for each bind, so when a second registration comes while the first one's dialog is
    // open, only the second answer sets the keys and the route.
    const std::uint64_t epoch = ++epoch_;
    // A bind the user asked for from a window of ours (a desktop that asks
    // shows its dialog over it); a bind again at a portal restart has none.
    const QString parent = PortalRequest::parentWindow(std::exchange(registration_->askingWindow, 0));
    PortalRequest::call(options_.bus, kInterface, QStringLiteral("BindShortcuts"),
                        {QVariant::fromValue(QDBusObjectPath(session_.path())),
                         QVariant::fromValue(shortcutsFor(registration_->key)), parent},
                        {}, options_.bindTimeout, this, [this, epoch](const PortalResponse& response) {
                            if (epoch != epoch_) return;
                            // A session that binds nothing is closed; a new registration makes another.
                            if (response.outcome == PortalResponse::Outcome::cancelled) {
                                // Closed before fallBack runs the route handler: a handler that
                                // registers again then finds no open session and makes a new one.
                                closeSession();
                                fallBack(QStringLiteral("the shortcut was refused"));
                                return;
                            }
                            if (response.outcome != PortalResponse::Outcome::success) {
                                closeSession();
                                fallBack(QStringLiteral("no binding: ") + response.error);
                                return;
                            }
                            // A working bind lets the next failure be logged again.
                            warned_ = false;
                            // An empty answer keeps what the session was created with, and
                            // at a bind again (KDE Plasma keeps the keys it assigned) what
                            // the desktop assigned before.
                            const std::optional<QString> bound =
                                assignedIn(response.results.value(QStringLiteral("shortcuts")));
                            // The keys from the session's creation are used up at the first bind
                            // that needs them, so a later empty answer cannot bring them back over
                            // newer ones.
                            if (bound)
                                setAssigned(*bound);
                            else if (sessionAssigned_)
                                setAssigned(*std::exchange(sessionAssigned_, {}));
                            // Set after the keys, so a first bind may run the handler twice, the
                            // first time while route() still gives the old value.
                            setRoute(HotKeyRoute::assignedByDesktop);
                        });
}

// Unlike an empty answer to a bind, a changed list without our shortcut clears the keys; the route
// stays as it is.
void PortalHotKeyRegistrar::takeShortcuts(const QVariant& shortcuts) {
    setAssigned(assignedIn(shortcuts).value_or(QString()));
}

// Raising the epoch makes outstanding create and bind answers stale, which is why creatingSession_
// can be cleared at once and the next registration need not wait for them.
void PortalHotKeyRegistrar::closeSession() {
    ++epoch_;
    creatingSession_ = false;
    session_.close();
}

void PortalHotKeyRegistrar::portalOwnerChanged(const QString& oldOwner, const QString& owner) {
    // The old portal's session goes with it.
    ++epoch_;
    creatingSession_ = false;
    session_.endWithPortal(oldOwner);
    // Without a registration no session is wanted, even when a new portal appears; registerHotKey
    // makes one when needed.
    if (!registration_) return;
    if (owner.isEmpty()) {
        fallBack(QStringLiteral("the portal went away"));
        return;
    }
    // A new owner knows nothing of the old session, so the kept registration goes through creation
    // and binding again.
    createSession();
}

// The arguments are the session, the shortcut's id, a timestamp and the options. The options are
// read at index 3, hence the check for four; presses for another session or shortcut are ignored.
void PortalHotKeyRegistrar::onActivated(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 4 || !session_.isOpen() ||
        arguments.at(0).value<QDBusObjectPath>().path() != session_.path() ||
        arguments.at(1).toString() != shortcutId || !registration_)
        return;
    const auto options = qdbus_cast<QVariantMap>(arguments.at(3));
    // Stored before the handler runs, so that the handler can take it. A press without a token
    // overwrites the last one with an empty string, and an old token is not reused.
    activationToken_ = options.value(QStringLiteral("activation_token")).toString();
    if (pressHandler_) pressHandler_(registration_->identifier);
}

void PortalHotKeyRegistrar::onShortcutsChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || !session_.isOpen() ||
        arguments.at(0).value<QDBusObjectPath>().path() != session_.path())
        return;
    takeShortcuts(arguments.at(1));
}

// Logs once until a bind succeeds, then moves to the desktop's key settings. Session and
// registration are left to the caller.
void PortalHotKeyRegistrar::fallBack(const QString& why, bool portalLacksIt) {
    // A desktop whose portal has no GlobalShortcuts (GNOME before 48, sway's
    // wlr portal) is in the state expected there, not at fault.
    if (!warned_ && desktopLacksPortal_)
        qInfo().noquote() << "GlobalShortcuts portal:" << why
                          << "- GNOME's portal backend has none before GNOME 48; the hot key is left to"
                             " the desktop's own key settings";
    else if (!warned_ && portalLacksIt)
        qInfo().noquote() << "GlobalShortcuts portal:" << why
                          << "- this desktop's portal has none; the hot key is left to the desktop's own key settings";
    else if (!warned_)
        qWarning().noquote() << "GlobalShortcuts portal:" << why
                             << "- the hot key is left to the desktop's own key settings";
    warned_ = true;
    // Compared before the fields change: losing both the route and the keys makes one handler
    // call, and falling back a second time makes none.
    const bool changed = route_ != HotKeyRoute::desktopCommand || !assignedKeys_.isEmpty();
    assignedKeys_.clear();
    route_ = HotKeyRoute::desktopCommand;
    if (changed && routeHandler_) routeHandler_();
}

// The field is set before the handler runs, so that a handler reading assignedKeys() sees the new
// keys; unchanged keys make no call.
void PortalHotKeyRegistrar::setAssigned(const QString& keys) {
    if (keys == assignedKeys_) return;
    assignedKeys_ = keys;
    if (routeHandler_) routeHandler_();
}

void PortalHotKeyRegistrar::setRoute(HotKeyRoute route) {
    if (route == route_) return;
    route_ = route;
    if (routeHandler_) routeHandler_();
}

}  // namespace kavra
