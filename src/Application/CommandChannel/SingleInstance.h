#pragma once

#include "Application/CommandChannel/InstanceProtocol.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace kavra {

class InstanceReply;

// One Kavra per user session: the first instance listens on a local socket in
// the user's private runtime folder; the command line, and a later launch
// with a show, sends it one request line (InstanceProtocol) and reads the
// answer (the old fixed "reopen" message is still taken). The socket lives
// only in a private folder of this user: the first of PrivateRuntimeFolder's
// candidates that is or can be made one (folders another user made first,
// wider ones and links are passed over, never used); with none, Kavra runs
// without the channel. A socket whose listener is gone (the connection
// refused) is replaced; the probe, the removal and the listen are one step
// under a lock file beside the socket, so of launches at the same moment
// exactly one listens. A listener that is there but does not answer (a
// stopped or busy Kavra) is never replaced. Every connection's peer must be
// this user (the kernel's record of it, whatever the file's mode), and so
// must the listener a launch talks to; one line is read,
// size-capped and within a short bound, and nothing in it is executed.
// Connections are bounded by what they hold: at most maxPendingRequests
// still sending their request (past it, the one that has waited longest is
// let go), at most maxHistoryConnections of history requests, whose
// listings wait for their readers however long (one more is told so and
// closed); a window command is served whatever these hold, so that paused
// readers never shut out the hot key. The main thread never waits for a
// client.
// Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `primary`: this launch runs, listening unless no private folder could
    // be had (refusal() says why; logged). `secondary`: another instance
    // answers at socketPath(). `refused`: the socket or its listener is not
    // this user's (refusal() says which); this launch must not run.
    // `unresponsive`: an instance is there but does not answer, or another
    // launch holds the lock beyond its bound; this launch must not run.
    enum class Role { primary, secondary, refused, unresponsive };

    // `socketPath` empty: "app.kavra.ClipboardManager.socket" in the first
    // of the candidate folders that can be had; else that path alone.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary (listening) instance, or finds one that answers.
    // A primary that cannot listen still runs (the failure is logged).
    // Makes the socket's folder when missing.
    Role claim();
    // Why the claim was refused, or why a primary does not listen: a
    // sentence for the user.
    QString refusal() const { return refusal_; }
    // Whether the primary listens.
    bool isListening() const { return server_ != nullptr; }
    // Secondary: sends "reopen" to the primary; true once it was written.
    bool sendReopen();

    // Where it listens, or the instance that answered does; before claim(),
    // in the first candidate folder.
    QString socketPath() const { return socketPath_; }
    // How long a launch waits for another one's claim.
    static constexpr std::chrono::milliseconds lockBound{5000};

    // Who answers the requests; without one each is answered as failed.
    using CommandHandler = std::function<void(const InstanceRequest&, std::shared_ptr<InstanceReply>)>;
    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }

    // A client has this long from its connection to its request's end.
    static constexpr int requestBoundMs = 2000;
    // Connections whose request is not whole yet, at once. One more takes
    // the place of the one that has waited longest, which is told Kavra is
    // busy: a client sends its line as it connects, so only silent or
    // stopped ones are let go, and they never keep a command out.
    static constexpr int maxPendingRequests = 32;
    // Connections of the requests that are not window commands (a listing,
    // a clip's print or copy), from their request to their close; more are
    // told Kavra is busy. Window commands and the old reopen are answered
    // at once and not counted.
    static constexpr int maxHistoryConnections = 32;
    // What a client refused for want of room is told.
    static QString busyMessage();

    static inline const QByteArray reopenMessage = QByteArray(instanceProtocol::reopenLine);

signals:
    void reopenRequested();

private:
    // A connection still sending its request; `settled` once it is whole,
    // refused or let go.
    struct PendingRequest {
        QPointer<QLocalSocket> socket;
        std::shared_ptr<bool> settled;
    };

    void serveConnection();
    void serve(QLocalSocket* socket);
    void forgetPending(const std::shared_ptr<bool>& settled);
    void dispatch(QLocalSocket* socket, const QByteArray& line);

    // The candidate folders, in order, and the socket's name in them.
    std::vector<std::string> folders_;
    std::string name_;
    QString socketPath_;
    QString refusal_;
    std::unique_ptr<QLocalServer> server_;
    CommandHandler commandHandler_;
    // Oldest first.
    QList<PendingRequest> pending_;
    int historyConnections_ = 0;
};

}  // namespace kavra
