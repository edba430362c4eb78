#include "Application/CommandChannel/InstanceReply.h"

#include "Application/CommandChannel/InstanceProtocol.h"
#include "Platform/LocalPeer.h"

#include <QLocalSocket>
#include <QMetaObject>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <utility>

namespace kavra {

namespace {

int stallBoundMs = 10000;

}  // namespace

InstanceReply::InstanceReply(QLocalSocket* socket) : socket_(socket) {}

InstanceReply::~InstanceReply() {
    if (!answered_) answer(instanceProtocol::failed, QStringLiteral("Kavra did not answer the request"));
    if (!finished_) fail(instanceProtocol::failed, QStringLiteral("Kavra did not finish the answer"));
}

bool InstanceReply::isConnected() const { return socket_ && socket_->state() == QLocalSocket::ConnectedState; }

void InstanceReply::answer(int status, const QString& message, const QByteArray& body) {
    if (answered_) return;
    answered_ = true;
    send(InstanceAnswerHead{.status = status, .message = message}.encode() + body);
    close();
}

void InstanceReply::begin() {
    if (answered_) return;
    answered_ = streamed_ = true;
    send(InstanceAnswerHead{.status = instanceProtocol::streamed, .message = {}}.encode());
}

void InstanceReply::write(const QByteArray& piece) {
    if (!streamed_ || finished_ || piece.isEmpty()) return;
    send(QByteArray::fromStdString(instanceProtocol::chunkSizeLine(static_cast<std::size_t>(piece.size()))));
    send(piece);
}

void InstanceReply::finish() { fail(instanceProtocol::done, {}); }

void InstanceReply::fail(int status, const QString& message) {
    if (!answered_) return answer(status, message);
    if (!streamed_ || finished_) return;
    send(QByteArray::fromStdString(instanceProtocol::streamEnd(status, message.toUtf8().toStdString())));
    close();
}

void InstanceReply::send(const QByteArray& bytes) {
    if (!isConnected()) return;
    socket_->write(bytes);
    // A streamed answer waits in its place for a reader however slow: it
    // holds no more than a piece ahead of it. A whole answer is the client's
    // to take at once; one that does not is dropped with what it holds.
    if (!streamed_) boundStall();
}

void InstanceReply::boundStall() {
    QLocalSocket* socket = socket_;
    if (!stall_) {
        // The bound runs only while written bytes wait for the client.
        auto* stall = new QTimer(socket);
        stall->setSingleShot(true);
        stall->setInterval(writeStallBoundMs());
        QObject::connect(stall, &QTimer::timeout, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QLocalSocket::bytesWritten, stall, [socket, stall] {
            if (socket->bytesToWrite() > 0)
                stall->start();
            else
                stall->stop();
        });
        stall_ = stall;
    }
    if (!stall_->isActive() && socket->bytesToWrite() > 0) stall_->start();
}

int InstanceReply::writeStallBoundMs() { return stallBoundMs; }

void InstanceReply::setWriteStallBoundMs(int bound) { stallBoundMs = bound; }

void InstanceReply::close() {
    finished_ = true;
    // Closes once everything is written.
    if (isConnected()) socket_->disconnectFromServer();
}

void InstanceReply::cut() {
    answered_ = true;
    if (finished_) return;
    finished_ = true;
    if (socket_) socket_->abort();
}

void InstanceReply::whenReadyForMore(std::function<void()> ready) {
    if (!isConnected() || finished_) return;
    QLocalSocket* socket = socket_;
    if (socket->bytesToWrite() <= moreAfterBytes) return ready();
    // Held by the connection, so that it goes with the socket when the client does.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto pending = std::make_shared<std::function<void()>>(std::move(ready));
    *connection = QObject::connect(socket, &QLocalSocket::bytesWritten, socket, [socket, connection, pending] {
        if (socket->bytesToWrite() > moreAfterBytes || !*pending) return;
        const std::function<void()> run = std::exchange(*pending, nullptr);
        QObject::disconnect(*connection);
        run();
    });
}

void InstanceReply::holdUntilExit() {
    if (socket_) holdConnectionUntilExit(socket_->socketDescriptor());
}

}  // namespace kavra
