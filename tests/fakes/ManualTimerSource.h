#pragma once

#include "Platform/TimerSource.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <vector>

namespace kavra {

// A virtual clock: time moves only through advance(). Timers fire inside
// advance() on the calling thread, in order of due time (then of creation),
// each with the clock set to its due time; timers started by a callback fire
// in the same advance() when they fall due within it. Main thread only, but
// for the clock reads, which any thread may make, as the interface allows.
class ManualTimerSource final : public TimerSource {
public:
    explicit ManualTimerSource(std::int64_t wallStartMillis = 1'700'000'000'000);

    std::int64_t currentTimeMillis() const override { return wallStart_ + elapsed_.load(); }
    std::int64_t monotonicMillis() const override { return elapsed_.load(); }
    TimerHandle singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> callback) override;

    // Moves the clock forward by `by` (never back) and fires what falls due.
    void advance(std::chrono::milliseconds by);
    // Timers neither fired nor cancelled.
    int pendingCount() const;

private:
    struct Entry {
        std::int64_t due;
        std::uint64_t order;
        QPointer<QObject> context;
        bool hadContext;
        TimerHandle handle;
        std::function<void()> callback;
    };

    std::int64_t wallStart_;
    std::atomic<std::int64_t> elapsed_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace kavra
