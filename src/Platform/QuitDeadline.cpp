/*
 * Bounds how long a quit may take. arm() starts one thread, whose watch() loop sleeps until the
 * end time or the next check and moves that end later while it sees the quit or capture work
 * making progress, up to a ceiling. disarm() stops the loop; if the end comes first, the ending
 * runs on the watching thread. The times and both flags are shared between threads under the
 * mutex.
 */
#include "Platform/QuitDeadline.h"

#include "Platform/StallWatch.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <pthread.h>

namespace kavra {

QuitDeadline::QuitDeadline(Ending ending) : ending_(std::move(ending)) {
    if (!ending_) ending_ = [](std::chrono::milliseconds waited) { endNow(waited); };
    // The clock belongs to the constructing thread, so the object has to be made on the thread
    // whose work counts as quitting.
    quittingThreadKnown_ = pthread_getcpuclockid(pthread_self(), &quittingThread_) == 0;
}

void QuitDeadline::endNow(std::chrono::milliseconds waited, const std::string& detail) {
    qInfo("The quit ended at its deadline, after %lld ms%s", static_cast<long long>(waited.count()), detail.c_str());
    std::fprintf(stderr, "kavra: the quit did not end within %lld ms; ending with work still running\n",
                 static_cast<long long>(waited.count()));
    // _Exit runs no destructors or exit handlers and need not flush the streams, so they are
    // flushed by hand.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

QuitDeadline::~QuitDeadline() {
    // Must come before the join, which would otherwise wait for the deadline and let it strike.
    disarm();
    if (thread_.joinable()) thread_.join();
}

void QuitDeadline::arm(std::chrono::milliseconds bound, std::chrono::milliseconds ceiling) {
    const std::lock_guard lock(mutex_);
    // Only the first arm counts, and none after a disarm, so thread_ is never assigned over a
    // running thread.
    if (armed_ || done_) return;
    armed_ = true;
    start_ = std::chrono::steady_clock::now();
    bound_ = bound;
    end_ = start_ + bound;
    // Never earlier than end_, which the std::clamp calls need for their limits to be in order.
    ceiling_ = start_ + std::max(bound, ceiling);
    thread_ = std::thread([this] { watch(); });
}

void QuitDeadline::holdOpenFor(std::chrono::milliseconds span) {
    const std::lock_guard lock(mutex_);
    if (!armed_ || done_) return;
    // Only later: the watching thread wakes at the old end and finds the new one.
    end_ = std::clamp(std::chrono::steady_clock::now() + span, end_, ceiling_);
}

void QuitDeadline::disarm() {
    {
        // Changed under the mutex, so the watching thread cannot check the flag, miss the
        // notification and then sleep on.
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    disarmed_.notify_all();
}

std::chrono::milliseconds QuitDeadline::remaining(std::chrono::milliseconds whenUnarmed) const {
    const std::lock_guard lock(mutex_);
    if (!armed_) return whenUnarmed;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

std::optional<std::chrono::milliseconds> QuitDeadline::elapsed() const {
    const std::lock_guard lock(mutex_);
    if (!armed_) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
}

std::optional<std::chrono::steady_clock::time_point> QuitDeadline::ceiling() const {
    const std::lock_guard lock(mutex_);
    if (!armed_) return std::nullopt;
    return ceiling_;
}

void QuitDeadline::watch() {
    std::unique_lock lock(mutex_);
    std::uint64_t received = CaptureWork::receivedCount();
    GrowthWithin steps(&CaptureWork::stepsCpuTime, StallWatch::kBusyCpu, bound_);
    GrowthWithin quitting(
        [this] { return quittingThreadKnown_ ? StallWatch::cpuTime(quittingThread_) : std::chrono::nanoseconds{}; },
        bound_ * kQuittingShare / 100, bound_);
    // From the arm: a stop may come before this thread first runs.
    NotRunTime notRun(StallWatch::kCheckEvery, start_);
    while (!done_) {
        const auto wakeAt = std::min(end_, std::chrono::steady_clock::now() + StallWatch::kCheckEvery);
        if (disarmed_.wait_until(lock, wakeAt, [this] { return done_; })) return;
        // Time the process was stopped (Ctrl+Z, SIGSTOP) counts towards neither
        // the bound nor the ceiling: the quit's work gets its time of running.
        const auto stopped = notRun.look();
        end_ += stopped;
        ceiling_ += stopped;
        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t receivedNow = CaptureWork::receivedCount();
        const bool capture = receivedNow != std::exchange(received, receivedNow) || steps.grew();
        // With a bound of 5 s and a ceiling of 20 s, progress seen at 4 s moves the end to 9 s,
        // and progress at 18 s only to 20 s. quitting.grew() stands first so that it is asked in
        // every round.
        if (quitting.grew() || capture) end_ = std::clamp(now + bound_, end_, ceiling_);
        if (now < end_) continue;
        const auto start = start_;
        // The ending runs without the mutex, so one that returns may call elapsed() or remaining()
        // without a deadlock.
        lock.unlock();
        ending_(std::chrono::duration_cast<std::chrono::milliseconds>(now - start));
        return;
    }
}

}  // namespace kavra
