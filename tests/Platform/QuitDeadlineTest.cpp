#include "Platform/QuitDeadline.h"

#include "Platform/StallWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

// A quit whose own work goes on is not stuck, however little time the
// machine gives it: a step of the capture computing, data of a read
// coming, or the thread that runs the quit computing hold the end off, up
// to the ceiling; once that work stops, the end comes a bound later. Other
// threads' processor time, a whole core or a sliver of one, holds nothing.
TEST(QuitDeadline, TheQuitsOwnWorkHoldsTheEndOffUpToTheCeilingAndNothingElseDoes) {
    std::atomic<int> endings{0};
    std::atomic<long long> waitedMs{-1};
    std::mutex endingLock;
    std::condition_variable ended;
    const auto ending = [&](std::chrono::milliseconds waited) {
        const std::lock_guard lock(endingLock);
        waitedMs = waited.count();
        ++endings;
        ended.notify_all();
    };
    const auto spin = [](std::chrono::microseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        volatile std::uint64_t sum = 0;
        while (std::chrono::steady_clock::now() < end) sum = sum + 1;
    };
    enum class Work { captureStep, dataComing, backgroundCore, backgroundSliver, quittingThread };
    // Runs `work` for `span` on a thread of its own, or on this one (the
    // deadline's) for the quit's own thread; this one then waits for the end.
    const auto run = [&](Work work, std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        switch (work) {
            case Work::captureStep: {
                const CaptureWork::Step step;
                while (std::chrono::steady_clock::now() < end) spin(1ms);
                break;
            }
            case Work::dataComing:
                while (std::chrono::steady_clock::now() < end) {
                    CaptureWork::received();
                    std::this_thread::sleep_for(1ms);
                }
                break;
            case Work::quittingThread:
            case Work::backgroundCore: spin(span); break;
            case Work::backgroundSliver:
                while (std::chrono::steady_clock::now() < end) {
                    spin(1ms);
                    std::this_thread::sleep_for(30ms);
                }
                break;
        }
    };
    struct Case {
        const char* what;
        Work work;
        std::chrono::milliseconds workFor, ceiling;
        long long atLeastMs, belowMs;
    };
    const Case cases[] = {
        {"a step past the ceiling", Work::captureStep, 6s, 3000ms, 3000, 6000},
        {"a step that stops", Work::captureStep, 2s, 60s, 1900, 30000},
        {"data coming, then none", Work::dataComing, 3s, 60s, 2900, 30000},
        {"the quit's own thread computing", Work::quittingThread, 2s, 60s, 1900, 30000},
        {"a background thread on a whole core", Work::backgroundCore, 4s, 60s, 1000, 3000},
        {"a background thread on a sliver of a core", Work::backgroundSliver, 4s, 60s, 1000, 3000},
    };
    for (const Case& c : cases) {
        endings = 0;
        std::thread worker;
        if (c.work != Work::quittingThread) worker = std::thread(run, c.work, c.workFor);
        QuitDeadline deadline(ending);
        deadline.arm(1000ms, c.ceiling);
        if (c.work == Work::quittingThread) run(c.work, c.workFor);
        {
            // Asleep until the end: this is the quit's own thread, whose work
            // would count.
            std::unique_lock lock(endingLock);
            ended.wait_for(lock, 60s, [&] { return endings > 0; });
        }
        EXPECT_EQ(endings, 1) << c.what;
        EXPECT_GE(waitedMs, c.atLeastMs) << c.what;
        EXPECT_LT(waitedMs, c.belowMs) << c.what;
        if (worker.joinable()) worker.join();
    }
}
