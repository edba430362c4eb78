#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>

namespace kavra {

// How a portal request ended.
struct PortalResponse {
    enum class Outcome {
        success,    // response 0
        cancelled,  // response 1: the user said no
        ended,      // response 2: the portal ended it otherwise
        failed,     // ours: the call was refused, the portal went away or did not answer in time
    };
    Outcome outcome = Outcome::failed;
    QVariantMap results;
    // Why it failed, for the log.
    QString error;
    // The D-Bus error's name where the call itself was refused, else empty.
    QString errorName;

    static PortalResponse failure(QString why, QString name = {}) {
        return {.outcome = Outcome::failed, .results = {}, .error = std::move(why), .errorName = std::move(name)};
    }
    // The portal runs but offers no such interface (or method): what a
    // desktop whose portal lacks it answers.
    bool isMissingInterface() const;
};

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// One call of a portal method that answers through a Request object: the
// Response signal is followed on the path the portal will use before the call
// is made (so a quick answer is never missed), and `done` runs once, on the
// main thread, with the response or a failure: an error reply, or no response
// within `timeout` (the request is then closed, so that a dialog the desktop
// shows for it does not outlive our wait). Nothing waits. `done` is dropped
// with `context`.
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    // Calls `method` of `interface` with `arguments` followed by `options`, to
    // which a fresh "handle_token" is added.
    static void call(QDBusConnection bus, const QString& interface, const QString& method,
                     const QVariantList& arguments, QVariantMap options, std::chrono::milliseconds timeout,
                     QObject* context, std::function<void(const PortalResponse&)> done);

    // The "parent_window" argument for our X11 window `window` (ours are X11
    // windows, through XWayland on Wayland): "x11:<hex id>", so that the
    // desktop places its dialog over it; empty for 0 (no window).
    static QString parentWindow(std::uint32_t window);

    // A token for "handle_token" or "session_handle_token", new at each call.
    static QString newToken();
    // The object path the portal gives a request or a session made with `token`.
    static QString objectPath(const QDBusConnection& bus, const QString& kind, const QString& token);
    // The session a CreateSession response hands back (an object path, or
    // its text), empty where there is none.
    static QString sessionPath(const PortalResponse& response);
    // Asks `service` to close the portal object at `path` of `interface` (a
    // Session or a Request), not waited for and never starting a portal that
    // is not running.
    static void closeObject(const QDBusConnection& bus, const QString& service, const QString& path,
                            const QString& interface);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    PortalRequest(QDBusConnection bus, QObject* context, std::function<void(const PortalResponse&)> done);
    void follow(const QString& path);
    void finish(const PortalResponse& response);

    QDBusConnection bus_;
    QString followedPath_;
    QObject* context_;
    std::function<void(const PortalResponse&)> done_;
    bool finished_ = false;
};

}  // namespace kavra
