#pragma once

struct pollfd;

namespace kavra {

// The signals that quit Kavra (SIGTERM, SIGINT, SIGHUP), held from the
// first line of the `kavra` front and of the application until the
// application takes them (TerminationSignals): a blocked signal's mask and
// pending state outlive an exec, so one that comes while the process
// starts waits to become the quit. No Qt: the front uses it.
namespace QuitSignals {
// Blocks them in the calling thread; one that comes stays pending.
void hold();
// Unblocks them in the calling thread; a pending one is delivered now.
void release();
// poll(2), during which they are let through: a command line waiting on a
// running instance still ends at Ctrl+C (their default action), while a
// launch that starts the application keeps them for it. EINTR as poll's.
int pollLettingThrough(pollfd* fds, unsigned long count, int timeoutMs);
}  // namespace QuitSignals

}  // namespace kavra
