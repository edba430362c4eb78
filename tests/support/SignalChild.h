#pragma once

#include <sys/types.h>

#include <csignal>

namespace kavra::test {

// The one way a test signals a process: its own child, by a real pid. A pid of
// 0 or below names a process group or every process (a reaped child's -1,
// a worker id of 0 read after a failure), so it is refused rather than sent.
// False when refused or when the child is gone.
inline bool signalChild(pid_t pid, int signal) {
    if (pid <= 0) return false;
    return ::kill(pid, signal) == 0;
}

}  // namespace kavra::test
