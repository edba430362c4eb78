#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include <time.h>

namespace kavra {

// The capture's own work, which a quit waiting for it counts as progress:
// data of a read received, and the processor time of threads while they run
// one of its steps (a change's read, a text's check, a copy's write). Other
// threads' work is not: a transfer drained unread, anything running in the
// background. Any thread.
class CaptureWork {
public:
    // Marks the calling thread as running a step of the capture until it is
    // destroyed. On that thread only; not copyable.
    class Step {
    public:
        Step();
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        std::uint64_t id_ = 0;
    };

    // Whether the calling thread runs a step now: a synchronous call it
    // makes to a queue's own thread takes the step along
    // (SerialQueue::sync).
    static bool inStep();
    // Some data of a read came.
    static void received();
    // Moves at each received().
    static std::uint64_t receivedCount();
    // The processor time the steps used, those running and those ended.
    static std::chrono::nanoseconds stepsCpuTime();
};

// Whether a growing amount (a processor time) grew by at least `atLeast`
// within the last `window`: a rate, so that a thread using a sliver of a
// core never adds up to it. The thread that made it only.
class GrowthWithin {
public:
    GrowthWithin(std::function<std::chrono::nanoseconds()> amount, std::chrono::nanoseconds atLeast,
                 std::chrono::milliseconds window)
        : amount_(std::move(amount)), atLeast_(atLeast), window_(window) {
        restart();
    }
    // True once it grew enough; it then counts afresh from now.
    bool grew();
    void restart();

private:
    std::function<std::chrono::nanoseconds()> amount_;
    std::chrono::nanoseconds atLeast_;
    std::chrono::milliseconds window_;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::chrono::nanoseconds>> samples_;
};

// The time a waiter's thread did not run between two of its looks, which
// come at least every `pace`: a gap much longer than that is a stop of the
// process (Ctrl+Z, SIGSTOP) or of the machine (asleep), in which nothing of
// ours, nor the work it waits for, could move. Measured by each waiter at
// its own look, so that it is known before the waiter judges anything after
// a continue. The waiting thread only.
class NotRunTime {
public:
    // How much longer than its pace a gap must be to count: more than a
    // busy machine keeps a waking thread waiting.
    static constexpr std::chrono::milliseconds kSlack{500};
    // `since`: the first look, when the wait began.
    explicit NotRunTime(std::chrono::milliseconds pace,
                        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now())
        : pace_(pace), looked_(since) {}
    // The time not run since the last look: a long gap less one pace, else zero.
    std::chrono::steady_clock::duration look();

private:
    std::chrono::milliseconds pace_;
    std::chrono::steady_clock::time_point looked_;
};

// Whether work a quit waits for still moves: it moved when a step of it
// ended (moved()), or when the capture worked (CaptureWork: data received,
// or its steps used at least kBusyCpu of processor time within the stall
// time). It stalls once it has not moved for `stallAfter` (a store or an
// owner that does not answer does no work), and at `latest` whatever it
// does; time the process did not run (NotRunTime) counts towards neither.
// `progressed` is called each time it is seen moving. The waiting
// thread only.
class StallWatch {
public:
    static constexpr std::chrono::milliseconds kBusyCpu{25};
    // How often the capture's work is looked at while waiting.
    static constexpr std::chrono::milliseconds kCheckEvery{100};

    StallWatch(std::chrono::milliseconds stallAfter, std::chrono::steady_clock::time_point latest,
               std::function<void()> progressed);

    void moved();
    // Looks at the capture's work; true once stalled.
    bool stalled();
    // Whether `latest` has passed.
    bool pastLatest() const;
    // When to look next: soon enough to see the work, and no later than
    // the stall.
    std::chrono::steady_clock::time_point nextCheck() const;

    // A thread's processor time by its clock; none once it has ended. Any thread.
    static std::chrono::nanoseconds cpuTime(clockid_t clock);

private:
    std::chrono::milliseconds stallAfter_;
    std::chrono::steady_clock::time_point latest_;
    std::function<void()> progressed_;
    std::chrono::steady_clock::time_point lastMoved_;
    std::uint64_t received_;
    GrowthWithin steps_;
    NotRunTime notRun_{kCheckEvery};
};

}  // namespace kavra
