/*
 * Lets one process per user own a local socket and serve requests from later launches. claim
 * checks the folder, probes the socket under a file lock and listens only when nobody answers; a
 * launch that finds itself secondary can call sendReopen. In the primary, each connection is
 * checked for its user and against the connection limit, then read up to one newline, and the line
 * goes to dispatch, which emits reopenRequested or hands a decoded command to the handler.
 */
#include "Application/SingleInstance.h"

#include "Application/InstanceCommandClient.h"
#include "Application/InstanceReply.h"
#include "Platform/ExclusiveFileLock.h"
#include "Platform/LocalChannelClient.h"
#include "Platform/LocalPeer.h"
#include "Platform/PrivateRuntimeFolder.h"

#include <QDebug>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <string>

namespace kavra {
namespace {

constexpr std::chrono::milliseconds kReopenBound{1000};

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    // Its connections go with the server, and count down while this is whole.
    server_.reset();
}

QString SingleInstance::defaultSocketPath() {
    return QFile::decodeName(QByteArray::fromStdString(instanceSocketPath()));
}

SingleInstance::Role SingleInstance::claim() {
    const std::string path = QFile::encodeName(socketPath_).toStdString();
    // Checked before the lock file or the socket is touched, since both live in this folder.
    if (const auto problem = privateFolderRefusal(folderOf(path), true)) {
        refusal_ = QString::fromStdString(*problem);
        return Role::refused;
    }
    // Two launches at once: the second probes only once the first listens.
    const ExclusiveFileLock lock(path + ".lock");
    // A lock that cannot be had is only logged; the claim goes on with the probe.
    if (!lock.isHeld())
        qWarning().noquote() << "Single-instance lock unavailable:"
                             << QString::fromLocal8Bit(std::strerror(lock.error()));
    const LocalChannelOutcome probe = probeLocalChannel(path);
    if (probe.kind == LocalChannelOutcome::Kind::answered) return Role::secondary;
    // Something is there but was not accepted: the reason is kept in refusal_ and the socket file
    // is left alone, not removed as stale.
    if (probe.kind == LocalChannelOutcome::Kind::refused) {
        refusal_ = QString::fromStdString(probe.problem);
        return Role::refused;
    }
    // Nobody answers: a socket file left behind is a crashed instance's.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    // Limits the socket file to the current user; it takes effect only when set before listen.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qWarning().noquote() << "Single-instance socket unavailable:" << server_->errorString();
        server_.reset();
        // Failing to listen does not stop the application: it still runs as primary, but without a
        // server no request can reach it.
        return Role::primary;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    return Role::primary;
}

bool SingleInstance::sendReopen() {
    const LocalChannelOutcome outcome = exchangeOverLocalChannel(QFile::encodeName(socketPath_).toStdString(),
                                                                 reopenMessage.toStdString(), kReopenBound, nullptr);
    return outcome.kind == LocalChannelOutcome::Kind::answered;
}

void SingleInstance::serveConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
}

void SingleInstance::serve(QLocalSocket* socket) {
    // Deleting the socket on disconnection also fires destroyed, which gives its place in
    // openConnections_ back.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The peer's user is settled before a single byte of the request is read. An unknown identity
    // is refused like a foreign one.
    const std::optional<LocalPeerIdentity> peer = localPeerIdentity(socket->socketDescriptor());
    if (!peer || !isOwnUser(*peer)) {
        qWarning().noquote() << "Single-instance connection refused: user"
                             << (peer ? QString::number(peer->userId) : QStringLiteral("unknown"));
        InstanceReply(socket).answer(instanceProtocol::failed,
                                     QStringLiteral("Refused: the running Kavra belongs to another user"));
        return;
    }
    // Tested before counting, so refused connections take no place and the count cannot pass the
    // limit.
    if (openConnections_ >= maxOpenConnections) {
        InstanceReply(socket).answer(instanceProtocol::failed,
                                     QStringLiteral("Kavra is busy with other requests: try again shortly"));
        return;
    }
    ++openConnections_;
    connect(socket, &QObject::destroyed, this, [this] { --openConnections_; });
    // One byte more than the limit is enough to tell a request that is too long from one still
    // arriving.
    socket->setReadBufferSize(instanceProtocol::maxRequestSize + 1);
    // Both are shared by the reader and the timeout below, or by its successive calls, and so must
    // outlive this function.
    auto received = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    auto check = [this, socket, received, done] {
        if (*done) return;
        // Reads only what is still allowed. Were the limit 10, with 7 bytes held, at most 4 more
        // would be taken.
        received->append(socket->read(instanceProtocol::maxRequestSize + 1 - received->size()));
        const qsizetype end = received->indexOf('\n');
        // With that limit, 10 bytes without a newline keep waiting and 11 are too long, while 10
        // bytes followed by a newline pass.
        if (end < 0 && received->size() <= instanceProtocol::maxRequestSize) return;
        *done = true;
        if (end < 0) {
            InstanceReply(socket).answer(instanceProtocol::usage, QStringLiteral("The request is too long"));
            return;
        }
        // The newline stays in the line; anything after it is dropped, so a connection carries one
        // request.
        dispatch(socket, received->first(end + 1));
    };
    connect(socket, &QLocalSocket::readyRead, this, check);
    // A client that never finishes its request is dropped.
    QPointer<QLocalSocket> guard(socket);
    // The socket is the timer's context, so the timer goes with it. Once a full line has come,
    // done is set and a slow command is not cut off.
    QTimer::singleShot(requestBoundMs, socket, [guard, done] {
        if (guard && !*done) guard->abort();
    });
    // Bytes that came before readyRead was connected may raise no further signal, so they are read
    // here.
    if (socket->bytesAvailable()) check();
}

void SingleInstance::dispatch(QLocalSocket* socket, const QByteArray& line) {
    // Compared with its newline, so reopenMessage has to end in one. Hanging up comes first, so
    // the other launch does not wait for the slots of reopenRequested.
    if (line == reopenMessage) {
        socket->disconnectFromServer();
        emit reopenRequested();
        return;
    }
    const std::optional<InstanceRequest> request = InstanceRequest::decode(line);
    // Shared ownership lets the handler keep the reply and answer after dispatch has returned.
    auto reply = std::make_shared<InstanceReply>(socket);
    if (!request) {
        reply->answer(instanceProtocol::usage, QStringLiteral("The request is not understood"));
        return;
    }
    if (commandHandler_) commandHandler_(*request, std::move(reply));
}

}  // namespace kavra
