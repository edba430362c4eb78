#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kavra {

// A pending single-shot timer. Cancelling is idempotent and safe from any
// thread; a callback already running is not interrupted. Copies share one
// timer. A default-constructed handle names no timer.
class TimerHandle {
public:
    TimerHandle() = default;

    // The callback will not run after this returns (unless it already runs).
    void cancel();
    // True while the timer has neither fired nor been cancelled.
    bool isPending() const;

    // For timer sources: a new pending timer, and the step that fires it,
    // true only for the first caller while it is still pending (so a cancel
    // racing the firing runs the callback at most once).
    static TimerHandle makePending();
    bool claimFiring() const;

private:
    struct State {
        std::atomic<bool> pending{true};
    };
    std::shared_ptr<State> state_;
};

// Time and single-shot timers behind one interface, so the model, the result
// controllers and the windows can run on a virtual clock in tests.
class TimerSource {
public:
    virtual ~TimerSource() = default;

    // Wall time: milliseconds since 1970-01-01 UTC. Any thread.
    virtual std::int64_t currentTimeMillis() const = 0;

    // Monotonic milliseconds from an unspecified origin; never goes back.
    // Any thread.
    virtual std::int64_t monotonicMillis() const = 0;

    // Runs `callback` once on `context`'s thread after at least `delay`,
    // unless the handle is cancelled or `context` is destroyed first. Call it
    // on `context`'s thread.
    virtual TimerHandle singleShot(std::chrono::milliseconds delay, QObject* context,
                                   std::function<void()> callback) = 0;

    // The real clock and Qt's precise timers. Shared, thread-safe.
    static std::shared_ptr<TimerSource> system();
};

}  // namespace kavra
