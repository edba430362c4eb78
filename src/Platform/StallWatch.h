#pragma once

#include <chrono>
#include <functional>

namespace kavra {

// Whether work a quit waits for still moves: it moved when a step of it
// ended (moved()), or when the process's other threads used processor time
// (at least kBusyCpu since it last moved): a long write computing, a large
// transfer being received. It stalls once it has not moved for `stallAfter`
// (a store or an owner that does not answer uses none), and at `latest`
// whatever it does. `progressed` is called each time it is seen moving.
// The waiting thread only.
class StallWatch {
public:
    static constexpr std::chrono::milliseconds kBusyCpu{25};
    // Whether the process's other threads used at least kBusyCpu since it
    // was last seen or restarted. The thread that made it only.
    class OthersCpuProgress {
    public:
        OthersCpuProgress() : last_(othersCpuTime()) {}
        bool advanced();
        void restart() { last_ = othersCpuTime(); }

    private:
        std::chrono::nanoseconds last_;
    };
    // How often processor time is looked at while waiting.
    static constexpr std::chrono::milliseconds kCheckEvery{100};

    StallWatch(std::chrono::milliseconds stallAfter, std::chrono::steady_clock::time_point latest,
               std::function<void()> progressed);

    void moved();
    // Looks at the processor time; true once stalled.
    bool stalled();
    // Whether `latest` has passed.
    bool pastLatest() const;
    // When to look next: soon enough to see the processor time, and no
    // later than the stall.
    std::chrono::steady_clock::time_point nextCheck() const;

    // The process's processor time, less the calling thread's own. Any thread.
    static std::chrono::nanoseconds othersCpuTime();

private:
    std::chrono::milliseconds stallAfter_;
    std::chrono::steady_clock::time_point latest_;
    std::function<void()> progressed_;
    std::chrono::steady_clock::time_point lastMoved_;
    OthersCpuProgress cpu_;
};

}  // namespace kavra
