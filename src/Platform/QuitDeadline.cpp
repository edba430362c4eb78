#include "Platform/QuitDeadline.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kavra {

QuitDeadline::QuitDeadline(Ending ending) : ending_(std::move(ending)) {
    if (!ending_)
        ending_ = [](std::chrono::milliseconds waited) {
            qInfo("The quit ended at its deadline, after %lld ms", static_cast<long long>(waited.count()));
            std::fprintf(stderr, "kavra: the quit did not end within %lld ms; ending with work still running\n",
                         static_cast<long long>(waited.count()));
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(0);
        };
}

QuitDeadline::~QuitDeadline() {
    disarm();
    if (thread_.joinable()) thread_.join();
}

void QuitDeadline::arm(std::chrono::milliseconds bound) {
    const std::lock_guard lock(mutex_);
    if (armed_ || done_) return;
    armed_ = true;
    start_ = std::chrono::steady_clock::now();
    end_ = start_ + bound;
    thread_ = std::thread([this, start = start_, end = end_] { watch(start, end); });
}

void QuitDeadline::disarm() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    disarmed_.notify_all();
}

std::chrono::milliseconds QuitDeadline::remaining(std::chrono::milliseconds whenUnarmed) const {
    const std::lock_guard lock(mutex_);
    if (!armed_) return whenUnarmed;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

std::optional<std::chrono::milliseconds> QuitDeadline::elapsed() const {
    const std::lock_guard lock(mutex_);
    if (!armed_) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
}

void QuitDeadline::watch(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    std::unique_lock lock(mutex_);
    if (disarmed_.wait_until(lock, end, [this] { return done_; })) return;
    lock.unlock();
    ending_(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
}

}  // namespace kavra
