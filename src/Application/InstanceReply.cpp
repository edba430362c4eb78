/*
 * Sends the single answer of a request and closes the connection without blocking the main thread.
 * The socket may vanish at any time; the answer then counts as given but goes nowhere.
 */
#include "Application/InstanceReply.h"

#include "Application/InstanceProtocol.h"
#include "Platform/LocalPeer.h"

#include <QLocalSocket>
#include <QTimer>

namespace kavra {

InstanceReply::InstanceReply(QLocalSocket* socket) : socket_(socket) {}

InstanceReply::~InstanceReply() {
    // Covers a request whose last holder let go without answering.
    if (!answered_) answer(instanceProtocol::failed, QStringLiteral("Kavra did not answer the request"));
}

void InstanceReply::answer(int status, const QString& message, const QByteArray& body) {
    if (answered_) return;
    answered_ = true;
    QLocalSocket* socket = socket_;
    if (!socket || socket->state() != QLocalSocket::ConnectedState) return;
    // A child of the socket, so it ends with it.
    auto* stall = new QTimer(socket);
    stall->setSingleShot(true);
    stall->setInterval(writeStallBoundMs);
    QObject::connect(stall, &QTimer::timeout, socket, [socket] { socket->abort(); });
    // Progress restarts the wait: a slow reader is kept, a stalled one is dropped after 10 s.
    QObject::connect(socket, &QLocalSocket::bytesWritten, stall, [stall] { stall->start(); });
    stall->start();
    socket->write(InstanceAnswerHead{.status = status, .message = message}.encode());
    if (!body.isEmpty()) socket->write(body);
    // Closes once everything is written.
    socket->disconnectFromServer();
}

void InstanceReply::holdUntilExit() {
    if (socket_) holdConnectionUntilExit(socket_->socketDescriptor());
}

}  // namespace kavra
