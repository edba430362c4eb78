#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;

namespace kavra {

// The answer to one request over the single-instance channel: a head line
// with the status and a message, then the body, written as the client reads
// it (never waited for). A client that stops reading is dropped after a
// short while. Unanswered when it goes, it answers that nothing was done.
// Main thread.
class InstanceReply {
public:
    explicit InstanceReply(QLocalSocket* socket);
    ~InstanceReply();
    InstanceReply(const InstanceReply&) = delete;
    InstanceReply& operator=(const InstanceReply&) = delete;

    // Only the first answer counts.
    void answer(int status, const QString& message = {}, const QByteArray& body = {});
    // The connection stays open until this process ends, so that the client
    // learns of the end (a quit's).
    void holdUntilExit();
    bool isAnswered() const { return answered_; }

    // Without progress for this long a client that does not read is dropped.
    static constexpr int writeStallBoundMs = 10000;

private:
    QPointer<QLocalSocket> socket_;
    bool answered_ = false;
};

}  // namespace kavra
