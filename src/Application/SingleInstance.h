#pragma once

#include "Application/InstanceProtocol.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace kavra {

class InstanceReply;

// One Kavra per user session: the first instance listens on a local socket in
// the user's private runtime folder; a later launch sends it the one fixed
// "reopen" message and ends, and the command line sends it one request line
// (InstanceProtocol) and reads the answer. The socket lives only in a
// private folder of this user (PrivateRuntimeFolder), which a launch makes
// when missing and refuses when another user could use it. A socket left by
// a crashed instance is replaced; the probe, the removal and the listen are
// one step under a lock file beside the socket, so of launches at the same
// moment exactly one listens. Every connection's peer must be this user
// (the kernel's record of it, whatever the file's mode), and so must the
// listener a launch talks to; one line is read,
// size-capped and within a short bound, and nothing in it is executed. At
// most maxOpenConnections are served at once; one more is told so and
// closed. The main thread never waits for a client.
// Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `refused`: the socket's folder, the socket or its listener is not this
    // user's (refusal() says which); this launch must not run.
    enum class Role { primary, secondary, refused };

    // `socketPath` empty: defaultSocketPath().
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary (listening) instance, or finds one that answers.
    // A primary that cannot listen still runs (the failure is logged).
    // Makes the socket's folder when missing.
    Role claim();
    // Why the claim was refused, a sentence for the user.
    QString refusal() const { return refusal_; }
    // Secondary: sends "reopen" to the primary; true once it was written.
    bool sendReopen();

    QString socketPath() const { return socketPath_; }
    // "app.kavra.ClipboardManager.socket" in privateRuntimeFolderPath().
    static QString defaultSocketPath();

    // Who answers the requests; without one each is answered as failed.
    using CommandHandler = std::function<void(const InstanceRequest&, std::shared_ptr<InstanceReply>)>;
    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }

    // A client has this long from its connection to its request's end.
    static constexpr int requestBoundMs = 2000;
    // Connections served at once, from their acceptance to their close.
    static constexpr int maxOpenConnections = 32;

    static inline const QByteArray reopenMessage = QByteArray(instanceProtocol::reopenLine);

signals:
    void reopenRequested();

private:
    void serveConnection();
    void serve(QLocalSocket* socket);
    void dispatch(QLocalSocket* socket, const QByteArray& line);

    QString socketPath_;
    QString refusal_;
    std::unique_ptr<QLocalServer> server_;
    CommandHandler commandHandler_;
    int openConnections_ = 0;
};

}  // namespace kavra
