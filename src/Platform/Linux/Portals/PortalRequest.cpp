/*
 * Carries one portal call from the method call to a single outcome, without blocking on the bus.
 * Each call makes an object that subscribes to the Response signal on the path it expects, sends
 * the method, and then waits for whichever comes first: an error reply, the signal or the timer.
 * All of these end in finish(), which lets only the first one through, hands it to the callback
 * and schedules the object's deletion. The object is a child of the caller's context, so
 * destroying the context drops the wait and the callback never runs.
 */
#include "Platform/Linux/Portals/PortalRequest.h"

#include <QAtomicInteger>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QTimer>

namespace kavra {
namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

}  // namespace

// An answer that came through the Response signal has no error name, so only a failed method call
// can match here.
bool PortalResponse::isMissingInterface() const {
    return outcome == Outcome::failed && (errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
                                          errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"));
}

// The window number goes out in hexadecimal: 60817415 becomes "x11:3a00007". Window 0 gives an
// empty string, meaning no parent.
QString PortalRequest::parentWindow(std::uint32_t window) {
    return window ? QStringLiteral("x11:%1").arg(window, 0, 16) : QString();
}

// Unique within the process, starting at "kavra1". Session and request tokens share the counter.
QString PortalRequest::newToken() {
    static QAtomicInteger<quint64> counter = 0;
    return QStringLiteral("kavra%1").arg(++counter);
}

// Must match the path the portal derives from our unique bus name: ":1.42" with token "kavra7" and
// kind "request" ends in "/request/1_42/kavra7".
QString PortalRequest::objectPath(const QDBusConnection& bus, const QString& kind, const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(u':')) sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(kind, sender, token);
}

// Accepts the handle as an object path or as a plain string; a missing handle gives an empty path.
QString PortalRequest::sessionPath(const PortalResponse& response) {
    const QVariant handle = response.results.value(QStringLiteral("session_handle"));
    return handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                               : handle.toString();
}

void PortalRequest::closeObject(const QDBusConnection& bus, const QString& service, const QString& path,
                                const QString& interface) {
    if (path.isEmpty() || !bus.isConnected()) return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Close"));
    // A portal that is gone stays gone: a close never starts one.
    message.setAutoStartService(false);
    // Sent without waiting for a reply, so a failed close goes unnoticed.
    bus.send(message);
}

PortalRequest::PortalRequest(QDBusConnection bus, QObject* context, std::function<void(const PortalResponse&)> done)
    : QObject(context), bus_(std::move(bus)), context_(context), done_(std::move(done)) {}

void PortalRequest::call(QDBusConnection bus, const QString& interface, const QString& method,
                         const QVariantList& arguments, QVariantMap options, std::chrono::milliseconds timeout,
                         QObject* context, std::function<void(const PortalResponse&)> done) {
    auto* request = new PortalRequest(bus, context, std::move(done));
    if (!bus.isConnected()) {
        // Answered on a later turn, as every other outcome.
        QTimer::singleShot(0, request,
                           [request] { request->finish(PortalResponse::failure(QStringLiteral("no session bus"))); });
        return;
    }
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call goes out: a portal that answers at once could otherwise emit
    // Response before anyone listens.
    request->follow(objectPath(bus, QStringLiteral("request"), token));

    QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    QVariantList all = arguments;
    // The options map goes last, after the method's own arguments.
    all << options;
    message.setArguments(all);
    const int millis = static_cast<int>(timeout.count());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, millis), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* reply) {
        reply->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> handle = *reply;
        // Also true when the reply holds something other than an object path.
        if (handle.isError()) {
            request->finish(PortalResponse::failure(
                handle.error().name() + QStringLiteral(": ") + handle.error().message(), handle.error().name()));
            return;
        }
        // A portal older than the handle_token convention names another path.
        if (handle.value().path() != request->followedPath_) request->follow(handle.value().path());
    });
    QTimer::singleShot(timeout, request, [request] {
        // An answered request lives until the event loop deletes it; without this check the timer
        // could close it needlessly.
        if (request->finished_) return;
        // Given up: the portal's request (and any dialog it shows) ends with our wait.
        closeObject(request->bus_, kPortalService, request->followedPath_, kRequestInterface);
        request->finish(PortalResponse::failure(QStringLiteral("no response in time")));
    });
}

void PortalRequest::follow(const QString& path) {
    // Only one path is followed at a time, so the old subscription goes first.
    if (!followedPath_.isEmpty())
        bus_.disconnect(kPortalService, followedPath_, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
    followedPath_ = path;
    bus_.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) {
    using Outcome = PortalResponse::Outcome;
    const Outcome outcome = response == 0 ? Outcome::success : response == 1 ? Outcome::cancelled : Outcome::ended;
    // The frontend answers 2 also when the desktop's backend failed or lacks
    // the interface: the log names the answer, since it carries no reason.
    QString error;
    if (outcome == Outcome::cancelled) error = QStringLiteral("refused (response 1)");
    if (outcome == Outcome::ended) error = QStringLiteral("ended by the portal (response %1)").arg(response);
    finish({.outcome = outcome, .results = results, .error = error, .errorName = {}});
}

void PortalRequest::finish(const PortalResponse& response) {
    if (finished_) return;
    finished_ = true;
    if (!followedPath_.isEmpty())
        bus_.disconnect(kPortalService, followedPath_, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
    // The callback may destroy the context and this object with it, so it runs from a local, and
    // no member is touched afterwards.
    const auto done = std::move(done_);
    deleteLater();
    if (done) done(response);
}

}  // namespace kavra
