#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

namespace kavra {

struct PortalResponse;

// One portal session of ours (GlobalShortcuts, RemoteDesktop), from the
// CreateSession answer that hands it over to its end. The portal may end it
// itself (the user revoked it in the desktop's settings, the desktop ended
// it): `Closed` is followed and the closed handler told once. Every other
// end is ours and closes it at the portal, so nothing the desktop shows for
// it (a consent dialog, a bound key) outlives our use: close() on a failure
// or a refusal, endWithPortal() when the portal's owner changes, and the
// destructor. Never waits on the bus. Main thread.
class PortalSession final : public QObject {
    Q_OBJECT

public:
    explicit PortalSession(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalSession() override;
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

    // Called once when the portal closes the session, after it is forgotten.
    void setClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }

    // Takes the session a CreateSession answer hands back (one held before
    // is closed); false when the answer names none.
    bool take(const PortalResponse& response);
    bool isOpen() const { return !path_.isEmpty(); }
    // Its object path; empty while none is open.
    QString path() const { return path_; }

    // Asks the portal to close it, not waited for; then none is open.
    void close();
    // The portal's name changed hands: a session of the portal that went is
    // closed at that process (`oldOwner`, its unique name) should it still
    // run, never at the new one, which does not know it.
    void endWithPortal(const QString& oldOwner);

private slots:
    void onClosed(const QDBusMessage& message);

private:
    void follow(bool on);

    QDBusConnection bus_;
    QString path_;
    std::function<void()> closedHandler_;
};

}  // namespace kavra
