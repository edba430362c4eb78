#include "Platform/Linux/Portals/PortalRemoteDesktop.h"

#include "Platform/Linux/Portals/PortalRequest.h"
#include "Platform/PrivateFile.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavra {
namespace {

const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr uint kKeyboard = 1;
// Kept until the user revokes it.
constexpr uint kPersistUntilRevoked = 2;
constexpr int kControlL = 0xffe3;
constexpr int kLowerV = 0x76;

}  // namespace

PortalRemoteDesktop::PortalRemoteDesktop(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), session_(options_.bus) {
    session_.setClosedHandler([this] { closedByPortal(); });
    watcher_.setConnection(options_.bus);
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher_.addWatchedService(kPortalService);
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString& owner) {
                // A session or request belongs to the portal that went; one
                // made just as the portal appeared is the new portal's.
                if (!oldOwner.isEmpty() && (started_ || pending_)) lost(oldOwner);
                // A portal that came back restores a session it had granted.
                if (!owner.isEmpty() && !started_ && !pending_ && !storedToken().isEmpty()) start();
            });
    if (!storedToken().isEmpty()) start();
}

PortalRemoteDesktop::~PortalRemoteDesktop() = default;

void PortalRemoteDesktop::requestAccess(std::uint32_t parentWindow) const {
    // The request changes what isTrusted() says later, not what the caller holds.
    auto* self = const_cast<PortalRemoteDesktop*>(this);
    if (!started_ && !pending_) self->start(parentWindow);
}

void PortalRemoteDesktop::start(std::uint32_t parentWindow) {
    pending_ = true;
    refused_ = false;
    const std::uint64_t epoch = ++epoch_;
    PortalRequest::call(options_.bus, kRemoteDesktop, QStringLiteral("CreateSession"), {},
                        {{QStringLiteral("session_handle_token"), PortalRequest::newToken()}}, options_.callTimeout,
                        this, [this, epoch, parentWindow](const PortalResponse& response) {
                            if (epoch != epoch_) return;
                            if (response.outcome != PortalResponse::Outcome::success)
                                return fail(QStringLiteral("no session: ") + response.error);
                            if (!session_.take(response)) return fail(QStringLiteral("no session handle"));
                            selectDevices(parentWindow);
                        });
}

void PortalRemoteDesktop::selectDevices(std::uint32_t parentWindow) {
    const std::uint64_t epoch = epoch_;
    QVariantMap options{{QStringLiteral("types"), kKeyboard}, {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    if (const QString token = storedToken(); !token.isEmpty()) options.insert(QStringLiteral("restore_token"), token);
    PortalRequest::call(options_.bus, kRemoteDesktop, QStringLiteral("SelectDevices"),
                        {QVariant::fromValue(QDBusObjectPath(session_.path()))}, options, options_.callTimeout, this,
                        [this, epoch, parentWindow](const PortalResponse& response) {
                            if (epoch != epoch_) return;
                            if (response.outcome != PortalResponse::Outcome::success)
                                return fail(QStringLiteral("no keyboard: ") + response.error);
                            startSession(parentWindow);
                        });
}

// The desktop asks the user here: its dialog goes over our window that asked.
void PortalRemoteDesktop::startSession(std::uint32_t parentWindow) {
    const std::uint64_t epoch = epoch_;
    PortalRequest::call(
        options_.bus, kRemoteDesktop, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session_.path())), PortalRequest::parentWindow(parentWindow)}, {},
        options_.consentTimeout, this, [this, epoch](const PortalResponse& response) {
            if (epoch != epoch_) return;
            pending_ = false;
            const bool pasteWaits = std::exchange(pasteAwaitsConsent_, false);
            if (response.outcome == PortalResponse::Outcome::cancelled) {
                // The user said no: not granted, as a denied permission shows.
                refused_ = true;
                session_.close();
                return;
            }
            if (response.outcome != PortalResponse::Outcome::success)
                return fail(QStringLiteral("not started: ") + response.error);
            if (!(response.results.value(QStringLiteral("devices")).toUInt() & kKeyboard)) {
                refused_ = true;
                session_.close();
                return;
            }
            // Each start hands out the token for the next one.
            storeToken(response.results.value(QStringLiteral("restore_token")).toString());
            started_ = true;
            // A portal that failed before and came back is offered again.
            offered_ = true;
            warned_ = false;
            if (pasteWaits) sendPaste();
        });
}

KeystrokeResult PortalRemoteDesktop::postPaste() {
    if (!started_) {
        // No session yet (a portal that hands back no restore token, as
        // GNOME's, asks once per launch): the desktop asks now, at the
        // paste, and the keys follow the user's consent. Once refused, it is
        // not asked again by a paste (the walkthrough's Check Again asks).
        if (!offered_ || refused_) return KeystrokeResult::notSent;
        pasteAwaitsConsent_ = true;
        if (!pending_) start();
        return KeystrokeResult::sent;
    }
    return sendPaste();
}

KeystrokeResult PortalRemoteDesktop::sendPaste() {
    if (!options_.bus.isConnected()) return KeystrokeResult::notSent;
    for (const auto& [keysym, state] : {std::pair{kControlL, 1u}, {kLowerV, 1u}, {kLowerV, 0u}, {kControlL, 0u}})
        keys_.push_back({keysym, state});
    sendNextKey();
    return KeystrokeResult::sent;
}

// One key at a time, each once the portal answered the one before: the
// portal may handle calls on threads of its own, and a release that overtook
// its press leaves the key held down (a "v" repeated in the window).
void PortalRemoteDesktop::sendNextKey() {
    if (keyInFlight_ || keys_.empty() || !started_) return;
    const auto [keysym, state] = keys_.front();
    keys_.pop_front();
    QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kRemoteDesktop,
                                                          QStringLiteral("NotifyKeyboardKeysym"));
    message << QVariant::fromValue(QDBusObjectPath(session_.path())) << QVariantMap() << keysym << state;
    keyInFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(
        options_.bus.asyncCall(message, static_cast<int>(options_.callTimeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, epoch = keyEpoch_](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (epoch != keyEpoch_) return;
        keyInFlight_ = false;
        // The releases still go after a refused press: no key is left down.
        if (call->isError())
            qWarning().noquote() << "RemoteDesktop portal: a key was not taken:" << call->error().message();
        sendNextKey();
    });
}

void PortalRemoteDesktop::fail(const QString& why) {
    dropKeys();
    pending_ = false;
    pasteAwaitsConsent_ = false;
    started_ = false;
    offered_ = false;
    session_.close();
    if (!std::exchange(warned_, true))
        qWarning().noquote() << "RemoteDesktop portal:" << why << "- paste at the cursor is unavailable";
}

void PortalRemoteDesktop::lost(const QString& oldOwner) {
    ++epoch_;
    dropKeys();
    pasteAwaitsConsent_ = false;
    pending_ = false;
    started_ = false;
    session_.endWithPortal(oldOwner);
}

void PortalRemoteDesktop::closedByPortal() {
    // Revoked or ended by the desktop: no key is sent into a session that is
    // gone, and the next request asks again.
    ++epoch_;
    dropKeys();
    pending_ = false;
    started_ = false;
    qInfo() << "RemoteDesktop portal: the desktop ended the session; paste at the cursor waits for a new grant";
}

// Keys of a session that ended go nowhere; an answer still awaited belongs
// to that session.
void PortalRemoteDesktop::dropKeys() {
    ++keyEpoch_;
    keys_.clear();
    keyInFlight_ = false;
}

QString PortalRemoteDesktop::storedToken() const {
    QFile file(options_.tokenFile);
    if (options_.tokenFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

void PortalRemoteDesktop::storeToken(const QString& token) {
    if (options_.tokenFile.isEmpty() || token.isEmpty()) return;
    createPrivateFolders(QFile::encodeName(QFileInfo(options_.tokenFile).absolutePath()));
    if (const auto failure = writePrivateFileAtomically(QFile::encodeName(options_.tokenFile), token.toUtf8()))
        qWarning().noquote() << "RemoteDesktop portal: the restore token was not kept:" << failure->message();
}

}  // namespace kavra
