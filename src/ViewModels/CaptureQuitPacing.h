#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavra {

// The copies a quit waits for: those read and not yet stored when it began
// or taken in during it, and how they ended. Any thread.
struct CaptureQuitTally {
    std::atomic<int> pending{0};
    std::atomic<int> stored{0};
    std::atomic<int> failed{0};  // the store refused them (each logged)
    // Changes the clipboard counted that the stop left unread or not handed
    // on: made after the quit began, or dropped with a warning. Not recorded.
    std::atomic<int> notRecordedAfterStop{0};

    // Pending ones not (yet) stored or failed: dropped when the quit ends now.
    int unfinished() const { return pending.load() - stored.load() - failed.load(); }
};

// How a quit waits for the capture's last reads and writes: as long as they
// progress, that is a read or a write ends within `stallAfter` of the last
// one (or of the quit's start), and never past `latest`. Main thread.
struct CaptureQuitPacing {
    std::chrono::milliseconds stallAfter{3000};
    std::chrono::steady_clock::time_point latest = std::chrono::steady_clock::time_point::max();
    // When the quit was asked for; by default when the wait begins.
    std::optional<std::chrono::steady_clock::time_point> began{};
    // Called when work is found pending and each time a read or a write
    // ends, on the thread that saw it: the quit's own bound moves on.
    std::function<void()> progressed{};
    std::shared_ptr<CaptureQuitTally> tally = std::make_shared<CaptureQuitTally>();
};

}  // namespace kavra
