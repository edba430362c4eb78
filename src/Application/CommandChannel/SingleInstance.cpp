/*
 * Decides at launch whether this process becomes the listening instance, then takes requests from
 * other launches and hands them to the command handler. claim() picks a folder, takes the lock,
 * probes for a listener and only then replaces the socket and listens. A connection passes through
 * serveConnection(), serve() and dispatch(): peer check, a place in pending_, one line read, then
 * decoding and the handler. The read handler, the time limit and the pending_ entry share one
 * `settled` flag, so whichever ends the request first stops the others.
 */
#include "Application/CommandChannel/SingleInstance.h"

#include "Application/CommandChannel/InstanceCommandClient.h"
#include "Application/CommandChannel/InstanceReply.h"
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

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace kavra {
namespace {

constexpr std::chrono::milliseconds kReopenBound{1000};

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent) {
    if (socketPath.isEmpty()) {
        folders_ = privateRuntimeFolderCandidates();
        name_ = instanceSocketName;
    } else {
        const std::string path = QFile::encodeName(socketPath).toStdString();
        folders_ = {folderOf(path)};
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
        // name.
        name_ = path.substr(path.rfind('/') + 1);
    }
    socketPath_ = QFile::decodeName(QByteArray::fromStdString(folders_.front() + "/" + name_));
}

// pending_ is declared after server_ and would be destroyed before it; the disconnected handlers
// of the closing sockets would then touch a dead list.
SingleInstance::~SingleInstance() {
    // Its connections go with the server, and count down while this is whole.
    server_.reset();
}

SingleInstance::Role SingleInstance::claim() {
    std::string passedOver;
    std::size_t chosen = 0;
    for (; chosen < folders_.size(); ++chosen) {
        const auto problem = privateSocketRefusal(folders_[chosen], name_, true);
        if (!problem) break;
        passedOver += (passedOver.empty() ? "" : "; ") + *problem;
    }
    // Every candidate was refused. The launch still counts as primary, but server_ stays null, so
    // isListening() is false.
    if (chosen == folders_.size()) {
        // Refusing to run would leave the user with no capture at all.
        refusal_ = QString::fromStdString(passedOver);
        qWarning().noquote() << "No private folder for the command channel, so Kavra runs without it:" << refusal_;
        return Role::primary;
    }
    const std::string path = folders_[chosen] + "/" + name_;
    socketPath_ = QFile::decodeName(QByteArray::fromStdString(path));
    if (!passedOver.empty())
        qWarning().noquote() << "Command channel in" << socketPath_ << "instead:" << QString::fromStdString(passedOver);

    // Two launches at once: the second probes only once the first listens.
    const ExclusiveFileLock lock(path + ".lock", lockBound);
    // A timeout means another launch held the lock for the whole of lockBound, so this one gives
    // up. Other lock errors are just logged and the claim goes on.
    if (!lock.isHeld() && lock.error() == ETIMEDOUT) {
        refusal_ =
            QStringLiteral("another launch holds %1.lock").arg(QFile::decodeName(QByteArray::fromStdString(path)));
        return Role::unresponsive;
    }
    if (!lock.isHeld())
        qWarning().noquote() << "Single-instance lock unavailable:"
                             << QString::fromLocal8Bit(std::strerror(lock.error()));
    // A Kavra that listens in a later folder (this one was passed over when it
    // started) is the running one too.
    for (std::size_t next = chosen; next < folders_.size(); ++next) {
        const std::string candidate = folders_[next] + "/" + name_;
        // The chosen folder has already passed this check; later ones that fail it are skipped
        // without a probe.
        if (next > chosen && privateSocketRefusal(folders_[next], name_, false)) continue;
        const LocalChannelOutcome probe = probeLocalChannel(candidate);
        switch (probe.kind) {
            case LocalChannelOutcome::Kind::noListener: continue;
            case LocalChannelOutcome::Kind::answered:
                // sendReopen() uses socketPath_, so it must name the folder where the instance
                // really answered, which may be a later one than chosen.
                socketPath_ = QFile::decodeName(QByteArray::fromStdString(candidate));
                return Role::secondary;
            case LocalChannelOutcome::Kind::refused:
                refusal_ = QString::fromStdString(probe.problem);
                return Role::refused;
            case LocalChannelOutcome::Kind::timedOut:
            case LocalChannelOutcome::Kind::unreachable:
            case LocalChannelOutcome::Kind::failed:
                // Busy, stopped or not ours to reach: never replaced.
                refusal_ = QStringLiteral("no answer on %1: %2")
                               .arg(QFile::decodeName(QByteArray::fromStdString(candidate)),
                                    QString::fromLocal8Bit(std::strerror(probe.error)));
                return Role::unresponsive;
        }
    }
    // The connection was refused: the socket file left behind is a crashed instance's.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    // The option takes effect when the socket is made, so it must be set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qWarning().noquote() << "Single-instance socket unavailable:" << server_->errorString();
        server_.reset();
        return Role::primary;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    return Role::primary;
}

// Call it after claim() has returned secondary, since claim() sets the path to the instance that
// answered. The other side closes the connection without a reply.
bool SingleInstance::sendReopen() {
    const LocalChannelOutcome outcome = exchangeOverLocalChannel(QFile::encodeName(socketPath_).toStdString(),
                                                                 reopenMessage.toStdString(), kReopenBound, nullptr);
    return outcome.kind == LocalChannelOutcome::Kind::answered;
}

// Several connections may be waiting when the signal arrives, so the queue is emptied each time.
void SingleInstance::serveConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
}

QString SingleInstance::busyMessage() { return QStringLiteral("Kavra is busy with other requests: try again shortly"); }

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const std::optional<LocalPeerIdentity> peer = localPeerIdentity(socket->socketDescriptor());
    // An unknown peer is refused like a foreign one, before anything is read and before it can
    // push another connection out of pending_.
    if (!peer || !isOwnUser(*peer)) {
        qWarning().noquote() << "Single-instance connection refused: user"
                             << (peer ? QString::number(peer->userId) : QStringLiteral("unknown"));
        InstanceReply(socket).answer(instanceProtocol::failed,
                                     QStringLiteral("Refused: the running Kavra belongs to another user"));
        return;
    }
    if (pending_.size() >= maxPendingRequests) {
        // With 32 waiting, the next connection pushes out the first, which is the oldest. It is
        // settled before it is answered, otherwise its timer could still abort the socket while
        // the busy message is being sent.
        const PendingRequest oldest = pending_.takeFirst();
        *oldest.settled = true;
        if (oldest.socket) InstanceReply(oldest.socket).answer(instanceProtocol::failed, busyMessage());
    }
    // The buffer and the flag are shared because the handlers that use them run after serve() has
    // returned.
    auto received = std::make_shared<QByteArray>();
    auto settled = std::make_shared<bool>(false);
    pending_.append({socket, settled});
    connect(socket, &QLocalSocket::disconnected, this, [this, settled] { forgetPending(settled); });
    // One byte beyond the limit tells a line that is too long from one that just fits: 65536 bytes
    // ending in a line break pass, 65537 without one are refused.
    socket->setReadBufferSize(instanceProtocol::maxRequestSize + 1);
    auto check = [this, socket, received, settled] {
        // readyRead can come again after the request was dispatched or let go; without this test
        // it could be handled twice.
        if (*settled) return;
        received->append(socket->read(instanceProtocol::maxRequestSize + 1 - received->size()));
        const qsizetype end = received->indexOf('\n');
        if (end < 0 && received->size() <= instanceProtocol::maxRequestSize) return;
        // Settled before the answer starts, so the time limit covers the request alone and can't
        // cut off a long listing.
        forgetPending(settled);
        if (end < 0) {
            InstanceReply(socket).answer(instanceProtocol::usage, QStringLiteral("The request is too long"));
            return;
        }
        dispatch(socket, received->first(end + 1));
    };
    connect(socket, &QLocalSocket::readyRead, this, check);
    // A client that never finishes its request is dropped.
    QPointer<QLocalSocket> guard(socket);
    // The timer starts once and is not restarted by arriving bytes, so a client that sends a
    // little at a time is dropped too.
    QTimer::singleShot(requestBoundMs, socket, [guard, settled] {
        if (guard && !*settled) guard->abort();
    });
    // Bytes that came before readyRead was connected may bring no further signal, so they are
    // checked here.
    if (socket->bytesAvailable()) check();
}

// Entries are matched by the flag's address, not its value. A second call, as when a served client
// disconnects, finds nothing to remove and does no harm.
void SingleInstance::forgetPending(const std::shared_ptr<bool>& settled) {
    *settled = true;
    pending_.removeIf([&settled](const PendingRequest& pending) { return pending.settled == settled; });
}

// Takes one line with its line break, already settled. The reopen line is compared first, because
// it lacks the prefix and InstanceRequest::decode() would refuse it.
void SingleInstance::dispatch(QLocalSocket* socket, const QByteArray& line) {
    if (line == reopenMessage) {
        socket->disconnectFromServer();
        emit reopenRequested();
        return;
    }
    const std::optional<InstanceRequest> request = InstanceRequest::decode(line);
    // Shared so that the handler can keep it and answer later. If the last holder lets go without
    // answering, the destructor sends a failure.
    auto reply = std::make_shared<InstanceReply>(socket);
    if (!request) {
        reply->answer(instanceProtocol::usage, QStringLiteral("The request is not understood"));
        return;
    }
    // A listing waits for its reader however long; the window commands
    // never wait behind listings.
    if (!instanceProtocol::isWindowCommand(request->command.toStdString())) {
        if (historyConnections_ >= maxHistoryConnections) {
            reply->answer(instanceProtocol::failed, busyMessage());
            return;
        }
        ++historyConnections_;
        // Counted down when the socket is destroyed, which happens exactly once, so each increment
        // has one decrement however the connection ends.
        connect(socket, &QObject::destroyed, this, [this] { --historyConnections_; });
    }
    // Without a handler the reply goes at the end of this function, and its destructor answers as
    // failed.
    if (commandHandler_) commandHandler_(*request, std::move(reply));
}

}  // namespace kavra
