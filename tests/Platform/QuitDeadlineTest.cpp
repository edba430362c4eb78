#include "Platform/QuitDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
        deadline.disarm();  // the quit ended in time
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
