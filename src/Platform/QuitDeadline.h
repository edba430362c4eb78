#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <time.h>

namespace kavra {

// Bounds the time from a quit to the process's end. A quit whose work is
// stuck (an owner that never answers, a store that does not) is ended once
// it has not progressed for its bound, with whatever still runs, as a crash
// would end it: the store's file holds what was committed. Progress is what
// holdOpenFor() is told, the capture's own work (CaptureWork), and the
// thread that made the deadline, which runs the quit's steps, using at
// least kQuittingShare of a core over the bound (a main thread a busy
// machine gives little time to still gets to those steps; one that only
// waits does not count). Nothing moves the end past the ceiling, since a
// logout's patience ends too. Time the process did not run (stopped by
// Ctrl+Z or SIGSTOP, NotRunTime) moves both the end and the ceiling on. Once armed, a thread of its own calls the
// ending when the end passes before disarm(). Any thread.
class QuitDeadline {
public:
    // Gets the time since arm(). Without one: endNow().
    using Ending = std::function<void(std::chrono::milliseconds waited)>;
    static constexpr int kQuittingShare = 3;  // percent
    // On the thread that runs the quit's steps.
    explicit QuitDeadline(Ending ending = nullptr);
    // An info line saying the quit ended at its deadline (`detail` after
    // it) and a line on standard error, the streams flushed, the process
    // ended with code 0 without running static destructors.
    [[noreturn]] static void endNow(std::chrono::milliseconds waited, const std::string& detail = {});
    // Disarms and waits for the thread.
    ~QuitDeadline();
    QuitDeadline(const QuitDeadline&) = delete;
    QuitDeadline& operator=(const QuitDeadline&) = delete;

    // Starts the count: the end comes `bound` after the last progress, and
    // never later than `ceiling` from now (at least the bound). A second
    // call while armed or after disarm() does nothing.
    void arm(std::chrono::milliseconds bound, std::chrono::milliseconds ceiling);
    void arm(std::chrono::milliseconds bound) { arm(bound, bound); }
    // Work progressed: the end comes no sooner than `span` from now, up to
    // the ceiling. Nothing before arm() or after disarm().
    void holdOpenFor(std::chrono::milliseconds span);
    // The quit ended in time: the ending is not called.
    void disarm();
    // What is left of the bound; the whole of `whenUnarmed` before arm().
    std::chrono::milliseconds remaining(std::chrono::milliseconds whenUnarmed) const;
    // The time since arm(); none before it.
    std::optional<std::chrono::milliseconds> elapsed() const;
    // When the ceiling passes; none before arm().
    std::optional<std::chrono::steady_clock::time_point> ceiling() const;

private:
    void watch();

    Ending ending_;
    clockid_t quittingThread_{};
    bool quittingThreadKnown_ = false;
    mutable std::mutex mutex_;
    std::condition_variable disarmed_;
    bool armed_ = false;
    bool done_ = false;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::milliseconds bound_{};
    std::chrono::steady_clock::time_point end_{};
    std::chrono::steady_clock::time_point ceiling_{};
    std::thread thread_;
};

}  // namespace kavra
