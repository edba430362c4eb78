#pragma once

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <functional>

namespace kavra {

// How one exchange over a local stream socket ended.
struct LocalChannelOutcome {
    enum class Kind {
        answered,     // the request was sent and the answer read to its end (or the reader stopped)
        noListener,   // no socket there, or nobody listens on it
        unreachable,  // there is one, but it may not be used (errno in `error`)
        timedOut,     // the other end went silent for longer than the bound
        failed,       // the exchange broke off (errno in `error`)
    };
    Kind kind = Kind::failed;
    int error = 0;
};

// Sends `request` over the local socket at `path` and hands each piece of the
// answer to `onData` until the other end closes (or `onData` returns false).
// Needs no event loop and no application object: the command line's client.
// Each wait (for room in the listener's backlog, for the request's room,
// for the answer's next piece) lasts at most `idleBound`. Blocks the calling
// thread.
LocalChannelOutcome exchangeOverLocalChannel(const QByteArray& path, const QByteArray& request,
                                             std::chrono::milliseconds idleBound,
                                             const std::function<bool(const char* data, std::size_t size)>& onData);

}  // namespace kavra
