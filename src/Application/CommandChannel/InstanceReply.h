#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalSocket;
class QTimer;

namespace kavra {

// The answer to one request over the single-instance channel: a head line
// with the status and a message, then the body, written as the client reads
// it (never waited for). A long body is streamed piece by piece: begin(),
// then write() each piece once whenReadyForMore() says the client has taken
// most of the last, then finish() or, when it cannot be made whole, fail();
// so only a little of it is held at a time, and the client knows a whole
// answer from one cut short. A streamed answer waits for a client that
// reads slowly, or not for a while, however long: it holds only its place
// and a piece ahead; a whole answer's client that takes nothing is dropped
// after a short while, with what it holds. A client that goes frees all at
// once. Unanswered when it goes, it answers that nothing was done;
// begun and unfinished, that the answer was not finished. Main thread.
class InstanceReply {
public:
    explicit InstanceReply(QLocalSocket* socket);
    ~InstanceReply();
    InstanceReply(const InstanceReply&) = delete;
    InstanceReply& operator=(const InstanceReply&) = delete;

    // The whole answer at once. Only the first answer (or begin) counts.
    void answer(int status, const QString& message = {}, const QByteArray& body = {});

    // The head of a streamed answer, whose body follows.
    void begin();
    // The body's next piece, after begin().
    void write(const QByteArray& piece);
    // The body is whole: the connection closes once it is written.
    void finish();
    // The body cannot be made whole: the answer ends with `status` and
    // `message`, which the client reports; before begin(), the whole answer.
    void fail(int status, const QString& message);
    // The connection is cut at once, so the client gets no more of the answer.
    void cut();
    // Runs `ready` once no more than `moreAfterBytes` of what was written
    // waits for the client (at once when that is so now); never when the
    // client is gone first. One at a time.
    void whenReadyForMore(std::function<void()> ready);

    // The connection stays open until this process ends, so that the client
    // learns of the end (a quit's).
    void holdUntilExit();
    bool isAnswered() const { return answered_; }

    // Without progress for this long a client that does not read a whole
    // answer is dropped (10 s).
    static int writeStallBoundMs();
    // For tests: the bound of the replies made from now on.
    static void setWriteStallBoundMs(int bound);
    // What may wait for the client before the next piece is made.
    static constexpr qint64 moreAfterBytes = 256 * 1024;

private:
    bool isConnected() const;

    QPointer<QLocalSocket> socket_;
    QPointer<QTimer> stall_;
    void send(const QByteArray& bytes);
    void boundStall();
    void close();

    bool answered_ = false;
    bool streamed_ = false;
    bool finished_ = false;
};

}  // namespace kavra
