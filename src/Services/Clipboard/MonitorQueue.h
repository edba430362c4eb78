#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kavra {

// A serial queue on a thread of its own, with repeating timers that fire on
// that thread: the clipboard monitor's poll and watchdog queues. Items and
// timer ticks run one at a time, in order of submission and deadline.
//
// Unlike SerialQueue it may be destroyed on its own thread (a tick dropping
// the last reference to the monitor): the thread then finishes the item it
// runs and ends by itself, never joined. Destroyed elsewhere, it drops what
// has not run yet and joins the thread. All members are thread-safe. Not
// copyable.
class MonitorQueue {
public:
    using TimerId = std::uint64_t;

    // Starts the thread, named after the label (cut to 15 characters).
    explicit MonitorQueue(const QString& label);
    ~MonitorQueue();
    MonitorQueue(const MonitorQueue&) = delete;
    MonitorQueue& operator=(const MonitorQueue&) = delete;

    const QString& label() const;

    // True on the queue's thread.
    bool isCurrent() const;

    // Queues f and returns at once.
    void async(std::function<void()> f);

    // Runs f on the queue and waits for it; runs it at once when called on
    // the queue itself.
    void sync(const std::function<void()>& f);

    // A timer whose first tick comes `interval` from now and repeats every
    // `interval` (no coalescing: a late tick is followed by the next one an
    // interval after it ran). Returns its id, never 0.
    TimerId startTimer(std::chrono::nanoseconds interval, std::function<void()> tick);

    // Stops the timer; a tick of it not yet begun never runs. Unknown ids
    // are ignored.
    void cancelTimer(TimerId id);

    // The number of timers running.
    int timerCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kavra
