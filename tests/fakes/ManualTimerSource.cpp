/*
 * Queues timers with a due time and a creation number, then runs them from advance(), which picks
 * the earliest entry afresh on each pass.
 */
#include "fakes/ManualTimerSource.h"

#include <algorithm>

namespace kavra {

ManualTimerSource::ManualTimerSource(std::int64_t wallStartMillis) : wallStart_(wallStartMillis) {}

TimerHandle ManualTimerSource::singleShot(std::chrono::milliseconds delay, QObject* context,
                                          std::function<void()> callback)
{
    TimerHandle handle = TimerHandle::makePending();
    // A negative delay counts as zero, and even then the timer waits for the next advance(). The
    // flag beside the context is needed because a null QPointer alone cannot tell a destroyed
    // context from one never given.
    entries_.push_back({elapsed_ + std::max<std::int64_t>(0, delay.count()), nextOrder_++, context,
                        context != nullptr, handle, std::move(callback)});
    return handle;
}

void ManualTimerSource::advance(std::chrono::milliseconds by)
{
    const std::int64_t target = elapsed_ + std::max<std::int64_t>(0, by.count());
    // With a timer due at 30 whose callback starts another of 50, advance(100) fires them at 30
    // and 80, then leaves the clock at 100.
    for (;;) {
        auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == entries_.end() || next->due > target) break;
        // Taken out before the callback runs, since a callback that calls singleShot() may
        // reallocate the vector.
        Entry entry = std::move(*next);
        entries_.erase(next);
        elapsed_ = std::max(elapsed_.load(), entry.due);
        // A timer whose context is gone never fires, as with Qt's own timers.
        if (entry.hadContext && !entry.context) continue;
        if (entry.handle.claimFiring()) entry.callback();
    }
    elapsed_ = target;
}

int ManualTimerSource::pendingCount() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        return e.handle.isPending() && (!e.hadContext || e.context);
    }));
}

}  // namespace kavra
