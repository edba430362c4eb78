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
// (InstanceProtocol) and reads the answer. A socket left by a crashed
// instance is replaced. Every connection's peer must be this user (the
// kernel's record of it, whatever the file's mode); one line is read,
// size-capped and within a short bound, and nothing in it is executed. At
// most maxOpenConnections are served at once; one more is told so and
// closed. The main thread never waits for a client.
// Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { primary, secondary };

    // `socketPath` empty: "app.kavra.ClipboardManager.socket" in
    // QStandardPaths::RuntimeLocation ($XDG_RUNTIME_DIR, a 0700 folder).
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary (listening) instance, or finds one that answers.
    // A primary that cannot listen still runs (the failure is logged).
    Role claim();
    // Secondary: sends "reopen" to the primary; true once it was written.
    bool sendReopen();

    QString socketPath() const { return socketPath_; }
    // "app.kavra.ClipboardManager.socket" in the user's runtime folder.
    static QString defaultSocketPath();

    // Who answers the requests; without one each is answered as failed.
    using CommandHandler = std::function<void(const InstanceRequest&, std::shared_ptr<InstanceReply>)>;
    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }

    // A client has this long from its connection to its request's end.
    static constexpr int requestBoundMs = 2000;
    // Connections served at once, from their acceptance to their close.
    static constexpr int maxOpenConnections = 32;

    static inline const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");

signals:
    void reopenRequested();

private:
    void serveConnection();
    void serve(QLocalSocket* socket);
    void dispatch(QLocalSocket* socket, const QByteArray& line);

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
    CommandHandler commandHandler_;
    int openConnections_ = 0;
};

}  // namespace kavra
