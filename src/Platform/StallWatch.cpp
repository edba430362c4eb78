#include "Platform/StallWatch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <pthread.h>

namespace kavra {

namespace {

// The steps running now, each with its thread's clock and the time it had
// used when the step began, and what the ended ones used.
struct Steps {
    struct Running {
        std::uint64_t id;
        clockid_t clock;
        std::chrono::nanoseconds startedAt;
    };
    std::mutex mutex;
    std::vector<Running> running;
    std::uint64_t nextId = 1;
    std::chrono::nanoseconds ended{0};
};

Steps& steps() {
    static Steps* const all = new Steps;  // never destroyed: threads may end steps on the way out
    return *all;
}

// The steps the calling thread runs.
thread_local int stepsOnThisThread = 0;

std::atomic<std::uint64_t>& receivedChunks() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

}  // namespace

std::chrono::nanoseconds StallWatch::cpuTime(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return {};
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

CaptureWork::Step::Step() {
    ++stepsOnThisThread;
    clockid_t clock{};
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
    Steps& all = steps();
    const std::lock_guard lock(all.mutex);
    id_ = all.nextId++;
    all.running.push_back({.id = id_, .clock = clock, .startedAt = StallWatch::cpuTime(clock)});
}

CaptureWork::Step::~Step() {
    --stepsOnThisThread;
    if (id_ == 0) return;
    Steps& all = steps();
    const std::lock_guard lock(all.mutex);
    const auto it = std::ranges::find(all.running, id_, &Steps::Running::id);
    if (it == all.running.end()) return;
    all.ended += StallWatch::cpuTime(it->clock) - it->startedAt;
    all.running.erase(it);
}

bool CaptureWork::inStep() { return stepsOnThisThread > 0; }

void CaptureWork::received() { receivedChunks().fetch_add(1, std::memory_order_relaxed); }

std::uint64_t CaptureWork::receivedCount() { return receivedChunks().load(std::memory_order_relaxed); }

std::chrono::nanoseconds CaptureWork::stepsCpuTime() {
    Steps& all = steps();
    // Under the lock: a step's thread cannot end while its clock is read.
    const std::lock_guard lock(all.mutex);
    std::chrono::nanoseconds total = all.ended;
    for (const Steps::Running& step : all.running) total += StallWatch::cpuTime(step.clock) - step.startedAt;
    return total;
}

bool GrowthWithin::grew() {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds amount = amount_();
    // The oldest sample kept is the last one from before the window.
    while (samples_.size() > 1 && samples_[1].first <= now - window_) samples_.pop_front();
    if (amount - samples_.front().second >= atLeast_) {
        samples_.assign(1, {now, amount});
        return true;
    }
    samples_.emplace_back(now, amount);
    return false;
}

void GrowthWithin::restart() { samples_.assign(1, {std::chrono::steady_clock::now(), amount_()}); }

StallWatch::StallWatch(std::chrono::milliseconds stallAfter, std::chrono::steady_clock::time_point latest,
                       std::function<void()> progressed)
    : stallAfter_(stallAfter),
      latest_(latest),
      progressed_(std::move(progressed)),
      lastMoved_(std::chrono::steady_clock::now()),
      received_(CaptureWork::receivedCount()),
      steps_(&CaptureWork::stepsCpuTime, kBusyCpu, stallAfter) {}

void StallWatch::moved() {
    lastMoved_ = std::chrono::steady_clock::now();
    steps_.restart();
    if (progressed_) progressed_();
}

std::chrono::steady_clock::duration NotRunTime::look() {
    const auto now = std::chrono::steady_clock::now();
    const auto gap = now - std::exchange(looked_, now);
    return gap > pace_ + kSlack ? gap - pace_ : std::chrono::steady_clock::duration::zero();
}

bool StallWatch::stalled() {
    // A stop of the process is no one's lack of progress: an owner gets its
    // whole stall time of running after a continue.
    if (const auto notRun = notRun_.look(); notRun > std::chrono::steady_clock::duration::zero()) {
        lastMoved_ += notRun;
        if (latest_ < std::chrono::steady_clock::time_point::max() - notRun) latest_ += notRun;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= latest_) return true;
    const std::uint64_t received = CaptureWork::receivedCount();
    if (received != std::exchange(received_, received) || steps_.grew()) moved();
    return now >= lastMoved_ + stallAfter_;
}

bool StallWatch::pastLatest() const { return std::chrono::steady_clock::now() >= latest_; }

std::chrono::steady_clock::time_point StallWatch::nextCheck() const {
    return std::min({std::chrono::steady_clock::now() + kCheckEvery, lastMoved_ + stallAfter_, latest_});
}

}  // namespace kavra
