#include "Platform/StallWatch.h"

#include <algorithm>
#include <utility>

#include <time.h>

namespace kavra {

namespace {

std::chrono::nanoseconds cpuClock(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return {};
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

StallWatch::StallWatch(std::chrono::milliseconds stallAfter, std::chrono::steady_clock::time_point latest,
                       std::function<void()> progressed)
    : stallAfter_(stallAfter),
      latest_(latest),
      progressed_(std::move(progressed)),
      lastMoved_(std::chrono::steady_clock::now()) {}

std::chrono::nanoseconds StallWatch::othersCpuTime() {
    return cpuClock(CLOCK_PROCESS_CPUTIME_ID) - cpuClock(CLOCK_THREAD_CPUTIME_ID);
}

bool StallWatch::OthersCpuProgress::advanced() {
    const std::chrono::nanoseconds now = othersCpuTime();
    if (now - last_ < kBusyCpu) return false;
    last_ = now;
    return true;
}

void StallWatch::moved() {
    lastMoved_ = std::chrono::steady_clock::now();
    cpu_.restart();
    if (progressed_) progressed_();
}

bool StallWatch::stalled() {
    const auto now = std::chrono::steady_clock::now();
    if (now >= latest_) return true;
    if (cpu_.advanced()) moved();
    return now >= lastMoved_ + stallAfter_;
}

bool StallWatch::pastLatest() const { return std::chrono::steady_clock::now() >= latest_; }

std::chrono::steady_clock::time_point StallWatch::nextCheck() const {
    return std::min({std::chrono::steady_clock::now() + kCheckEvery, lastMoved_ + stallAfter_, latest_});
}

}  // namespace kavra
