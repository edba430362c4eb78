/*
 * Computes spring and ease-in-out curves and plays them on a shared frame tick. A curve turns
 * elapsed seconds into a fraction, and Animator scales that fraction between the start and end
 * values and hands the result to the animation's apply function. Elapsed time is taken from the
 * clock at each tick, so late frames skip ahead instead of slowing the motion. Changes to the list
 * of running animations end in updateTick(), which starts or cancels the timer.
 */
#include "Views/Components/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavra {
namespace {

constexpr double settleTolerance = 0.001;

// Seconds until the spring's deviation from its target stays below the tolerance.
double settleTime(double omega, double zeta) {
    // The critical case has no simple closed form, so time is stepped in milliseconds. It also has
    // to be split off because the damped frequency below would be zero and be divided by. With a
    // response of 1 s the result is about 1.47 s.
    if (zeta >= 1.0) {
        // Critical (and over-critical, treated as critical): (1 + ωt)e^{-ωt}.
        double t = 0.0;
        while ((1.0 + omega * t) * std::exp(-omega * t) > settleTolerance) t += 0.001;
        return t;
    }
    const double decay = zeta * omega;
    const double damped = omega * std::sqrt(1.0 - zeta * zeta);
    const double amplitude = std::sqrt(1.0 + (decay / damped) * (decay / damped));
    // Solves amplitude · e^(-decay·t) = tolerance for t, using the envelope of the oscillation
    // rather than the motion itself. A response of 1 s and damping of 0.5 give a decay of 3.14 and
    // an amplitude of 1.155, so about 2.24 s.
    return std::log(amplitude / settleTolerance) / decay;
}

}  // namespace

// The limits keep the divisions by response and decay finite. settleTime_ is computed from the
// clamped members, so it must stay declared after response_ and damping_.
Spring::Spring(double response, double dampingFraction, double delay)
    : response_(std::max(response, 0.001)),
      damping_(std::clamp(dampingFraction, 0.01, 1.0)),
      delay_(std::max(delay, 0.0)),
      settleTime_(settleTime(2.0 * std::numbers::pi / response_, damping_)) {}

double Spring::value(double seconds) const {
    const double t = seconds - delay_;
    if (t <= 0.0) return 0.0;
    // Jumps the last 0.1 % or less, so the end value is exact.
    if (t >= settleTime_) return 1.0;
    const double omega = 2.0 * std::numbers::pi / response_;
    if (damping_ >= 1.0) return 1.0 - (1.0 + omega * t) * std::exp(-omega * t);
    const double decay = damping_ * omega;
    const double damped = omega * std::sqrt(1.0 - damping_ * damping_);
    return 1.0 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

double easeInOut(double fraction) {
    const double x = std::clamp(fraction, 0.0, 1.0);
    // Solve the curve's x(s) = x for s (Newton, then bisection), then return y(s).
    const auto bezier = [](double s, double p1, double p2) {
        const double u = 1.0 - s;
        return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
    };
    double low = 0.0, high = 1.0, s = x;
    // Each round halves the bracket [low, high] around the solution, which works because x(s)
    // rises steadily from 0 to 1. The first guess is s = x: a fraction of 0.5 matches at once and
    // returns 0.5.
    for (int i = 0; i < 30; ++i) {
        const double guess = bezier(s, 0.42, 0.58);
        if (std::abs(guess - x) < 1e-7) break;
        if (guess < x)
            low = s;
        else
            high = s;
        s = (low + high) / 2.0;
    }
    return bezier(s, 0.0, 1.0);
}

AnimationCurve::AnimationCurve(Spring spring, double easeSeconds, double delay, bool isSpring)
    : spring_(spring), easeSeconds_(easeSeconds), delay_(delay), isSpring_(isSpring) {}

AnimationCurve AnimationCurve::spring(double response, double dampingFraction, double delay) {
    return AnimationCurve(Spring(response, dampingFraction, delay), 0.0, delay, true);
}

AnimationCurve AnimationCurve::easeInOut(double seconds, double delay) {
    // The spring is a mere filler here, as isSpring is false. The minimum length keeps progress()
    // from dividing by zero.
    return AnimationCurve(Spring(1.0, 1.0), std::max(seconds, 0.001), std::max(delay, 0.0), false);
}

double AnimationCurve::progress(double seconds) const {
    if (isSpring_) return spring_.value(seconds);
    return kavra::easeInOut((seconds - delay_) / easeSeconds_);
}

double AnimationCurve::length() const { return isSpring_ ? spring_.duration() : delay_ + easeSeconds_; }

Animator::Animator(TimerSource& timers, QObject* context) : timers_(timers), context_(context) {}

Animator::~Animator() { frameTick_.cancel(); }

void Animator::play(const void* key, AnimationCurve curve, double from, double to, std::function<void(double)> apply) {
    std::erase_if(running_, [key](const Running& r) { return r.key == key; });
    // Must come before the std::move below, which empties `apply`.
    apply(from);
    running_.push_back({key, curve, from, to, timers_.monotonicMillis(), std::move(apply)});
    updateTick();
}

void Animator::finishAll() {
    std::vector<Running> finishing;
    // The list is emptied first, so an animation started by one of the apply calls goes into the
    // fresh list and keeps playing.
    finishing.swap(running_);
    updateTick();
    for (Running& r : finishing) r.apply(r.to);
}

void Animator::stopAll() {
    running_.clear();
    updateTick();
}

void Animator::stop(const void* key) {
    std::erase_if(running_, [key](const Running& r) { return r.key == key; });
    updateTick();
}

bool Animator::isPlaying(const void* key) const {
    return std::any_of(running_.begin(), running_.end(), [key](const Running& r) { return r.key == key; });
}

void Animator::tick() {
    const std::int64_t now = timers_.monotonicMillis();
    // An apply may start or stop animations: work on a copy of what plays now.
    std::vector<Running> now_running = running_;
    std::vector<const void*> done;
    for (const Running& r : now_running) {
        const double seconds = static_cast<double>(now - r.startMillis) / 1000.0;
        const bool finished = seconds >= r.curve.length();
        if (finished) done.push_back(r.key);
        const double p = finished ? 1.0 : r.curve.progress(seconds);
        r.apply(r.from + (r.to - r.from) * p);
    }
    // The key alone is not enough: an apply may have restarted its own key during this tick. The
    // new entry has a later start time, so the elapsed-time test keeps it.
    std::erase_if(running_, [&](const Running& r) {
        return std::find(done.begin(), done.end(), r.key) != done.end() &&
               static_cast<double>(now - r.startMillis) / 1000.0 >= r.curve.length();
    });
    updateTick();
}

void Animator::updateTick() {
    if (running_.empty()) {
        frameTick_.cancel();
        frameTick_ = {};
        return;
    }
    // A tick already pending is kept, so starting another animation does not disturb the frame
    // rhythm.
    if (!frameTick_.isPending()) frameTick_ = frameTick(timers_, context_, [this] { tick(); });
}

}  // namespace kavra
