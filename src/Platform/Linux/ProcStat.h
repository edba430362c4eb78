#pragma once

#include <chrono>
#include <optional>

#include <sys/types.h>

namespace kavra {

// What the kernel's statistics of a process or of one of its threads
// (/proc/<pid>/stat, /proc/<pid>/task/<tid>/stat) say.
struct ProcStat {
    // 'R' running, 'S' asleep, 'T' stopped, 'Z' ended but not yet reaped, …
    char state = '?';
    pid_t parent = 0;
    // User and system time, counted in clock ticks (10 ms on most systems).
    std::chrono::nanoseconds processorTime{};
};

// The statistics of process `pid`, or of its thread `thread` when that is
// above 0; none when they cannot be read (the process or thread is gone).
// Any thread.
std::optional<ProcStat> readProcStat(pid_t pid, pid_t thread = 0);

}  // namespace kavra
