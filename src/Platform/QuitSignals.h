#pragma once

#include <chrono>

struct pollfd;

namespace kavra {

// The signals that quit Kavra (SIGTERM, SIGINT, SIGHUP), held from the
// first line of the `kavra` front and of the application, across the exec,
// for as long as the process may still become the application
// (TerminationSignals takes them then): a blocked signal's mask and pending
// state outlive an exec, so one that comes while the process starts waits to
// become the quit. A process known to stay a client lets go of them before
// it blocks on anything, so that it ends at Ctrl+C wherever it blocks, with
// the signal's status. No Qt: the front uses it.
namespace QuitSignals {
// Blocks them in the calling thread; one that comes stays pending.
void hold();
// Unblocks them in the calling thread; a pending one is delivered now.
void release();
// poll(2), during which they are let through: a command line waiting on a
// running instance still ends at Ctrl+C (their default action), while a
// launch that starts the application keeps them for it. EINTR as poll's.
int pollLettingThrough(pollfd* fds, unsigned long count, int timeoutMs);
// Waits at most `bound` for `fd` to be readable, holding them: one that
// comes meanwhile (and is not ignored) ends the process with its default
// action unless `fd` becomes readable within `grace` of it; then it stays
// pending, for the application's quit. True when `fd` became readable.
bool waitReadable(int fd, std::chrono::milliseconds bound, std::chrono::milliseconds grace);
}  // namespace QuitSignals

}  // namespace kavra
