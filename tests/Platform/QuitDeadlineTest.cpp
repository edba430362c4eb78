#include "Platform/QuitDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

using namespace kavra;
using namespace std::chrono_literals;

TEST(QuitDeadline, EndsTheProcessOnlyWhenTheQuitOutlastsTheBound) {
    std::atomic<int> endings{0};
    std::atomic<long long> waitedMs{-1};
    {
        QuitDeadline deadline([&](std::chrono::milliseconds waited) {
            waitedMs = waited.count();
            ++endings;
        });
        EXPECT_EQ(deadline.remaining(1800ms), 1800ms);  // not armed yet
        deadline.arm(50ms);
        deadline.arm(60s);  // the first bound holds
        const auto start = std::chrono::steady_clock::now();
        while (endings == 0 && std::chrono::steady_clock::now() - start < 20s) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(deadline.remaining(1800ms), 0ms);
    }
    EXPECT_EQ(endings, 1);
    EXPECT_GE(waitedMs, 50);

    endings = 0;
    {
        QuitDeadline deadline([&](std::chrono::milliseconds) { ++endings; });
        deadline.arm(60s);
        EXPECT_GT(deadline.remaining(0ms), 50s);
        deadline.disarm();                // the quit ended in time
        ASSERT_TRUE(deadline.elapsed());  // how long it took, for the log
        EXPECT_LT(*deadline.elapsed(), 50s);
    }
    EXPECT_EQ(endings, 0);

    {
        // Never armed: nothing runs, nothing waits.
        QuitDeadline deadline([&](std::chrono::milliseconds) { ++endings; });
        EXPECT_FALSE(deadline.elapsed());
    }
    EXPECT_EQ(endings, 0);
}

// Progress moves the end later, never sooner, and never past the ceiling.
TEST(QuitDeadline, ProgressHoldsTheEndOffUpToTheCeiling) {
    const auto waitForEnding = [](const std::atomic<int>& endings) {
        const auto start = std::chrono::steady_clock::now();
        while (endings == 0 && std::chrono::steady_clock::now() - start < 30s) std::this_thread::sleep_for(5ms);
    };
    std::atomic<int> endings{0};
    std::atomic<long long> waitedMs{-1};
    const auto ending = [&](std::chrono::milliseconds waited) {
        waitedMs = waited.count();
        ++endings;
    };
    {
        QuitDeadline deadline(ending);
        EXPECT_FALSE(deadline.ceiling());
        deadline.arm(100ms, 60s);
        ASSERT_TRUE(deadline.ceiling());
        deadline.holdOpenFor(1500ms);
        deadline.holdOpenFor(10ms);  // never sooner
        EXPECT_GT(deadline.remaining(0ms), 1000ms);
        waitForEnding(endings);
        EXPECT_EQ(endings, 1);
        EXPECT_GE(waitedMs, 1500);
    }
    endings = 0;
    {
        QuitDeadline deadline(ending);
        deadline.arm(100ms, 400ms);
        deadline.holdOpenFor(60s);
        EXPECT_LE(deadline.remaining(0ms), 400ms);
        waitForEnding(endings);
        EXPECT_EQ(endings, 1);
        EXPECT_GE(waitedMs, 400);
        EXPECT_LT(waitedMs, 30000);
    }
}

// A quit whose threads work is not stuck, however little time the machine
// gives them: a thread computing holds the end off, up to the ceiling;
// once nothing works, the end comes a bound later.
TEST(QuitDeadline, AThreadUsingProcessorTimeHoldsTheEndOffUpToTheCeiling) {
    std::atomic<int> endings{0};
    std::atomic<long long> waitedMs{-1};
    const auto ending = [&](std::chrono::milliseconds waited) {
        waitedMs = waited.count();
        ++endings;
    };
    const auto computeFor = [](std::chrono::milliseconds span) {
        return std::thread([span] {
            const auto end = std::chrono::steady_clock::now() + span;
            volatile std::uint64_t sum = 0;
            while (std::chrono::steady_clock::now() < end) sum = sum + 1;
        });
    };
    const auto waitForEnding = [&] {
        const auto start = std::chrono::steady_clock::now();
        while (endings == 0 && std::chrono::steady_clock::now() - start < 60s) std::this_thread::sleep_for(5ms);
    };
    struct Case {
        std::chrono::milliseconds busyFor, ceiling;
        long long atLeastMs, belowMs;
    };
    // Computing past the ceiling ends at it; computing that stops ends a bound later.
    for (const Case& c : {Case{6s, 3000ms, 3000, 6000}, Case{2s, 60s, 1900, 30000}}) {
        endings = 0;
        std::thread busy = computeFor(c.busyFor);
        QuitDeadline deadline(ending);
        deadline.arm(1000ms, c.ceiling);
        waitForEnding();
        EXPECT_EQ(endings, 1);
        EXPECT_GE(waitedMs, c.atLeastMs);
        EXPECT_LT(waitedMs, c.belowMs);
        busy.join();
    }
}
