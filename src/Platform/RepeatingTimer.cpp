/*
 * Builds a repeating tick out of single shots: each shot that fires arms its successor, then runs
 * the callback. Copies of a timer share one State, and once the last copy is dropped the State's
 * destructor cancels the waiting shot.
 */
#include "Platform/RepeatingTimer.h"

#include <QPointer>

#include <algorithm>

namespace kavra {

struct RepeatingTimer::State {
    TimerSource& source;
    std::chrono::milliseconds interval;
    QPointer<QObject> context;
    std::function<void()> callback;
    bool pending = true;
    TimerHandle shot;

    ~State() { shot.cancel(); }
};

RepeatingTimer RepeatingTimer::start(TimerSource& source, std::chrono::milliseconds interval, QObject* context,
                                     std::function<void()> callback) {
    if (!context) return {};
    RepeatingTimer timer;
    // An interval below 1 ms is raised to 1 ms: 0 becomes 1, 16 stays 16. Without this a zero
    // interval would re-arm with no time passing between ticks.
    timer.state_ = std::make_shared<State>(State{.source = source,
                                                 .interval = std::max(interval, std::chrono::milliseconds(1)),
                                                 .context = context,
                                                 .callback = std::move(callback),
                                                 .shot = {}});
    arm(timer.state_);
    return timer;
}

void RepeatingTimer::arm(const std::shared_ptr<State>& state) {
    // The chain holds the state weakly: a cancelled or dropped timer ends it.
    std::weak_ptr<State> weak = state;
    state->shot = state->source.singleShot(state->interval, state->context, [weak] {
        // This reference keeps the State, and the callback in it, alive for the whole tick, even
        // if the callback drops the last copy of the timer.
        const std::shared_ptr<State> current = weak.lock();
        if (!current || !current->pending) return;
        // The next shot is armed first, so a tick that cancels stops it.
        arm(current);
        current->callback();
    });
}

void RepeatingTimer::cancel() {
    if (!state_) return;
    state_->pending = false;
    state_->shot.cancel();
}

bool RepeatingTimer::isPending() const { return state_ && state_->pending && state_->context; }

}  // namespace kavra
