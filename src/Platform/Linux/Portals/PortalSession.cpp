/*
 * Holds at most one portal session as an object path, an empty path meaning that none is open.
 * take() stores the path and subscribes to the session's Closed signal; close(), endWithPortal()
 * and onClosed() each unsubscribe and empty the path, so whichever runs first turns the others
 * into no-ops.
 */
#include "Platform/Linux/Portals/PortalSession.h"

#include "Platform/Linux/Portals/PortalRequest.h"

#include <utility>

namespace kavra {
namespace {

const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

}  // namespace

PortalSession::PortalSession(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

PortalSession::~PortalSession() { close(); }

bool PortalSession::take(const PortalResponse& response) {
    close();
    path_ = PortalRequest::sessionPath(response);
    if (path_.isEmpty()) return false;
    follow(true);
    return true;
}

void PortalSession::close() {
    if (path_.isEmpty()) return;
    // follow() reads path_, so it has to run before the exchange below empties it.
    follow(false);
    PortalRequest::closeObject(bus_, kPortalService, std::exchange(path_, QString()), kSessionInterface);
}

void PortalSession::endWithPortal(const QString& oldOwner) {
    if (path_.isEmpty()) return;
    follow(false);
    const QString path = std::exchange(path_, QString());
    // With no old owner to address, the session is only forgotten here.
    if (!oldOwner.isEmpty()) PortalRequest::closeObject(bus_, oldOwner, path, kSessionInterface);
}

void PortalSession::follow(bool on) {
    if (on)
        bus_.connect(kPortalService, path_, kSessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onClosed(QDBusMessage)));
    else
        bus_.disconnect(kPortalService, path_, kSessionInterface, QStringLiteral("Closed"), this,
                        SLOT(onClosed(QDBusMessage)));
}

void PortalSession::onClosed(const QDBusMessage& message) {
    if (path_.isEmpty() || message.path() != path_) return;
    follow(false);
    // Emptied before the handler runs, so the handler sees isOpen() false and may take() a new
    // session.
    path_.clear();
    if (closedHandler_) closedHandler_();
}

}  // namespace kavra
