#pragma once

#include "Platform/RepeatingTimer.h"
#include "Platform/TimerSource.h"

#include <QObject>

#include <functional>
#include <vector>

namespace kavra {

// A critically or under-damped spring from 0 to 1: `response` is the period
// of the undamped oscillation in seconds (ω = 2π / response), the damping
// fraction 1 is critical, and the motion starts after `delay` seconds. It
// counts as settled once it stays within 0.1 % of its target. A value type.
class Spring {
public:
    Spring(double response, double dampingFraction, double delay = 0.0);

    // The position `seconds` after the start: 0 until the delay has passed,
    // then towards 1 (overshooting it when under-damped), exactly 1 once settled.
    double value(double seconds) const;
    // Seconds from the start (delay included) until the spring has settled.
    double duration() const { return delay_ + settleTime_; }

    double response() const { return response_; }
    double dampingFraction() const { return damping_; }
    double delay() const { return delay_; }

private:
    double response_;
    double damping_;
    double delay_;
    double settleTime_;
};

// Ease-in-out (the cubic curve 0.42, 0, 0.58, 1) at `fraction` of the way, 0…1.
double easeInOut(double fraction);

// How an animated change moves over time: a spring, or ease-in-out over a
// fixed length. A value type.
class AnimationCurve {
public:
    // A spring of those parameters (blend duration 0).
    static AnimationCurve spring(double response, double dampingFraction, double delay = 0.0);
    // Ease-in-out over `seconds`, starting after `delay` seconds.
    static AnimationCurve easeInOut(double seconds, double delay = 0.0);
    // The default animation: ease-in-out over 0.35 s.
    static AnimationCurve defaultAnimation() { return easeInOut(0.35); }

    // The fraction of the change made `seconds` after the start (a spring may
    // pass 1 on the way); exactly 1 from length() on.
    double progress(double seconds) const;
    // Seconds from the start until the change is complete.
    double length() const;

private:
    AnimationCurve(Spring spring, double easeSeconds, double delay, bool isSpring);
    Spring spring_;
    double easeSeconds_;
    double delay_;
    bool isSpring_;
};

// Plays value animations on the injectable clock: one frame tick runs while
// any animation plays and stops when all are at rest. Each animation calls
// its apply function with the current value at every frame and with the
// target once at the end. Owned by a widget (the context); nothing runs after
// stop() or its destruction. Main thread.
class Animator {
public:
    Animator(TimerSource& timers, QObject* context);
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // Starts an animation from `from` to `to` now; one already playing under
    // the same key is replaced (without its end being applied). `apply` gets
    // the start value at once.
    void play(const void* key, AnimationCurve curve, double from, double to, std::function<void(double)> apply);
    // Applies every playing animation's target and stops them.
    void finishAll();
    // Stops every animation where it is.
    void stopAll();
    // Stops the animation under `key` where it is, if one plays.
    void stop(const void* key);
    bool isAnimating() const { return !running_.empty(); }
    bool isPlaying(const void* key) const;

private:
    struct Running {
        const void* key;
        AnimationCurve curve;
        double from;
        double to;
        std::int64_t startMillis;
        std::function<void(double)> apply;
    };
    void tick();
    void updateTick();

    TimerSource& timers_;
    QObject* context_;
    std::vector<Running> running_;
    RepeatingTimer frameTick_;
};

}  // namespace kavra
