#pragma once

#include "Platform/TimerSource.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kavra {

// A repeating timer on a TimerSource, re-armed after each firing. Invalidate
// cancels the pending firing, so nothing of it stays pending. Main thread.
class RepeatingTimer : public std::enable_shared_from_this<RepeatingTimer> {
public:
    using Tick = std::function<void(RepeatingTimer&)>;

    static std::shared_ptr<RepeatingTimer> start(TimerSource& timers, std::chrono::milliseconds interval,
                                                 QObject* context, Tick tick) {
        auto timer = std::shared_ptr<RepeatingTimer>(new RepeatingTimer(timers, interval, context, std::move(tick)));
        timer->arm();
        return timer;
    }

    void invalidate() {
        valid_ = false;
        pending_.cancel();
    }
    bool isValid() const { return valid_; }

private:
    RepeatingTimer(TimerSource& timers, std::chrono::milliseconds interval, QObject* context, Tick tick)
        : timers_(timers), interval_(interval), context_(context), tick_(std::move(tick)) {}

    void arm() {
        pending_ = timers_.singleShot(interval_, context_, [weak = weak_from_this()] {
            // Held for the tick, which may drop the owner's reference.
            const auto self = weak.lock();
            if (!self || !self->valid_) return;
            self->tick_(*self);
            if (self->valid_) self->arm();
        });
    }

    TimerSource& timers_;
    std::chrono::milliseconds interval_;
    QObject* context_;
    Tick tick_;
    bool valid_ = true;
    TimerHandle pending_;
};

}  // namespace kavra
