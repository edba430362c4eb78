#pragma once

#include "Platform/TimerSource.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kavra {

// A timer that fires every `interval` on a TimerSource until cancelled, until
// its context is destroyed or until no copy of it is held: a chain of the
// source's single shots, so a manual clock plays it as real time would (each
// tick with the clock at its moment). Copies share one timer; a
// default-constructed one names none. Main thread (the context's).
class RepeatingTimer {
public:
    RepeatingTimer() = default;

    // Starts it; `context` must not be null (with none nothing starts).
    static RepeatingTimer start(TimerSource& source, std::chrono::milliseconds interval, QObject* context,
                                std::function<void()> callback);

    // No further tick runs after this returns, and no single shot stays pending.
    void cancel();
    // True until cancelled or its context is gone.
    bool isPending() const;

private:
    struct State;
    static void arm(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

// The interval of an animation frame.
inline constexpr std::chrono::milliseconds frameInterval{16};

// The frame tick of what animates: a repeating timer at the frame interval,
// to be held only while something moves and cancelled when all is at rest.
inline RepeatingTimer frameTick(TimerSource& source, QObject* context, std::function<void()> callback) {
    return RepeatingTimer::start(source, frameInterval, context, std::move(callback));
}

}  // namespace kavra
