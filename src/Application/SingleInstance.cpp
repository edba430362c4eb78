#include "Application/SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace kavra {
namespace {

constexpr int kConnectTimeoutMs = 1000;

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
    if (socketPath_.isEmpty()) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        socketPath_ = QDir(runtime.isEmpty() ? QDir::tempPath() : runtime)
                          .filePath(QStringLiteral("app.kavra.ClipboardManager.socket"));
    }
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim() {
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(kConnectTimeoutMs)) return Role::secondary;
    }
    // Nobody answers: a socket file left behind is a crashed instance's.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qWarning().noquote() << "Single-instance socket unavailable:" << server_->errorString();
        server_.reset();
        return Role::primary;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    return Role::primary;
}

bool SingleInstance::sendReopen() {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(reopenMessage);
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
    return written;
}

void SingleInstance::serveConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setReadBufferSize(reopenMessage.size() + 1);
        QPointer<QLocalSocket> guard(socket);
        auto received = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        auto check = [this, socket, received, done] {
            if (*done) return;
            received->append(socket->read(reopenMessage.size() + 1 - received->size()));
            if (received->size() < reopenMessage.size()) return;
            *done = true;
            const bool isReopen = *received == reopenMessage;
            socket->disconnectFromServer();
            socket->deleteLater();
            if (isReopen) emit reopenRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, check);
        connect(socket, &QLocalSocket::disconnected, socket, [socket, received, check] {
            if (socket->bytesAvailable()) check();
            socket->deleteLater();
        });
        // A client that never says anything is dropped.
        QTimer::singleShot(kConnectTimeoutMs, socket, [guard] {
            if (guard) guard->abort();
        });
        if (socket->bytesAvailable()) check();
    }
}

}  // namespace kavra
