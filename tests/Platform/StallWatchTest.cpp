#include "Platform/StallWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kavra;
using namespace std::chrono_literals;

namespace {

// Checks the watch as a quit's wait does until it stalls or `limit` passes;
// whether it stalled.
bool waitUntilStalled(StallWatch& watch, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (watch.stalled()) return true;
        std::this_thread::sleep_until(watch.nextCheck());
    }
    return false;
}

}  // namespace

// A thread computing keeps the work moving without any step ending; once
// it stops, the work stalls after the stall time; a step's end moves it too.
TEST(StallWatch, ProcessorTimeOrAnEndedStepKeepsTheWorkMovingAndNothingStallsIt) {
    std::atomic<int> progressed{0};
    std::atomic<std::chrono::steady_clock::time_point> lastProgress{};
    StallWatch watch(1000ms, std::chrono::steady_clock::time_point::max(), [&] {
        ++progressed;
        lastProgress = std::chrono::steady_clock::now();
    });
    std::atomic<bool> computing{true};
    std::thread busy([&] {
        volatile std::uint64_t sum = 0;
        while (computing) sum = sum + 1;
    });
    EXPECT_FALSE(waitUntilStalled(watch, 2500ms));
    EXPECT_GE(progressed, 1);
    computing = false;
    busy.join();

    // The stall counts from the last time the thread was seen computing,
    // which a busy machine may have kept from it well before it stopped.
    ASSERT_TRUE(waitUntilStalled(watch, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - lastProgress.load(), 950ms);

    const int before = progressed;
    watch.moved();
    EXPECT_EQ(progressed, before + 1);
    EXPECT_FALSE(watch.stalled());
}

TEST(StallWatch, StallsAtTheLatestWhateverMoves) {
    StallWatch watch(60s, std::chrono::steady_clock::now() + 50ms, nullptr);
    watch.moved();
    EXPECT_TRUE(waitUntilStalled(watch, 5s));
}
