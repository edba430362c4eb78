#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kavra {

// Bounds the time from a quit to the process's end. A logout kills a
// process that has not ended within a few seconds; work that cannot be cut
// short in time (an image still being decoded inside a write) is left
// instead, as a crash would leave it: the store's file holds what was
// committed. Once armed, a thread of its own calls the ending when the bound
// passes before disarm(). Any thread.
class QuitDeadline {
public:
    // Gets the time since arm(). Without one: an info line and a line on
    // standard error, the streams flushed, the process ended with code 0
    // without running static destructors.
    using Ending = std::function<void(std::chrono::milliseconds waited)>;
    explicit QuitDeadline(Ending ending = nullptr);
    // Disarms and waits for the thread.
    ~QuitDeadline();
    QuitDeadline(const QuitDeadline&) = delete;
    QuitDeadline& operator=(const QuitDeadline&) = delete;

    // Starts the count; a second call while armed or after disarm() does nothing.
    void arm(std::chrono::milliseconds bound);
    // The quit ended in time: the ending is not called.
    void disarm();
    // What is left of the bound; the whole of `whenUnarmed` before arm().
    std::chrono::milliseconds remaining(std::chrono::milliseconds whenUnarmed) const;
    // The time since arm(); none before it.
    std::optional<std::chrono::milliseconds> elapsed() const;

private:
    void watch(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end);

    Ending ending_;
    mutable std::mutex mutex_;
    std::condition_variable disarmed_;
    bool armed_ = false;
    bool done_ = false;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::steady_clock::time_point end_{};
    std::thread thread_;
};

}  // namespace kavra
