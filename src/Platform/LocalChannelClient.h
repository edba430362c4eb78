#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kavra {

// How one exchange over a local stream socket ended.
struct LocalChannelOutcome {
    enum class Kind {
        answered,     // the request was sent and the answer read to its end (or the reader stopped)
        noListener,   // no socket there, or nobody listens on it
        unreachable,  // there is one, but it may not be used (errno in `error`)
        refused,      // not this user's: its folder, the socket or the listener (`problem` says which)
        timedOut,     // the other end went silent for longer than the bound
        failed,       // the exchange broke off (errno in `error`)
    };
    Kind kind = Kind::failed;
    int error = 0;
    std::string problem;
};

// Sends `request` over the local socket at `path` and hands each piece of the
// answer to `onData` until the other end closes (or `onData` returns false);
// without `onData`, ends once the request is written.
// Only a socket of this user in a private folder of this user
// (PrivateRuntimeFolder) is used, and only once the kernel's record of the
// listening process says it runs as this user: nothing is sent otherwise.
// Needs no event loop, no application object and no Qt: the command line's
// client. Each wait (for room in the listener's backlog, for the request's
// room, for the answer's next piece) lasts at most `idleBound`, and lets the
// quit's signals through though they are held (QuitSignals); once this
// user's listener took the connection, the process stays its client and the
// calling thread holds them no more, its output included. Blocks the
// calling thread.
LocalChannelOutcome exchangeOverLocalChannel(const std::string& path, std::string_view request,
                                             std::chrono::milliseconds idleBound,
                                             const std::function<bool(const char* data, std::size_t size)>& onData);

// Whether this user's process listens at `path`, with the same checks;
// connects and sends nothing. `answered` when one does.
LocalChannelOutcome probeLocalChannel(const std::string& path);

}  // namespace kavra
