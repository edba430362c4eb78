/*
 * Checks a queue that runs its items one at a time, through blocking sync calls and async ones
 * that return at once: results, exceptions, order, re-entry, and what becomes of waiting and
 * running items when the queue is destroyed. Several tests fix the interleaving with promises: an
 * item reports that it has started, then blocks until the test releases it. Plain vectors and
 * counters need no lock, because items change them in turn and the test reads them through a sync
 * or after one. What an item left behind still uses is held by shared_ptr.
 */
#include "Platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

using namespace kavra;

TEST(SerialQueue, SyncReturnsOrRethrowsAndAsyncRunsOnTheNamedThread) {
    SerialQueue queue(QStringLiteral("kavra.clipstore.db"));
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
    EXPECT_EQ(queue.sync([] { return 42; }), 42);
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("body failed"); }), std::runtime_error);
    queue.sync([] {});  // still running after a failure
    EXPECT_FALSE(queue.isCurrent());

    std::promise<std::string> named;
    // Asked from an async item, since a sync item may run inline on the caller's thread and would
    // give that thread's name.
    queue.async([&] {
        // 15 characters and the terminating zero, so the 18 characters of "kavra.clipstore.db"
        // lose their ".db".
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        named.set_value(buffer);
    });
    EXPECT_EQ(named.get_future().get(), "kavra.clipstore");  // the 15 characters the kernel keeps
}

TEST(SerialQueue, SyncOnABusyQueueWaitsItsTurn) {
    SerialQueue queue(QStringLiteral("test.turn"));
    std::promise<void> started;
    std::promise<void> release;
    std::vector<int> order;  // touched only on the queue
    queue.async([&] {
        started.set_value();
        release.get_future().wait();
        order.push_back(1);
    });
    // From here item 1 occupies the queue, so the caller's sync cannot run inline at once.
    started.get_future().wait();
    std::thread caller([&] { queue.sync([&] { order.push_back(2); }); });
    // Gives the caller time to reach its sync. If it is late, the order is still 1, 2, 3, because
    // item 1 was queued first and 3 comes after the join.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
    caller.join();
    queue.sync([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SerialQueue, ItemsQueuedDuringAnInlineCallRunWhenItEnds) {
    // The thread sleeps through inline calls; the call that ends must wake it
    // for what was queued meanwhile, or the item would wait for the next call.
    SerialQueue queue(QStringLiteral("test.inline"));
    // A missed wake-up depends on timing, so one round could pass by luck.
    for (int round = 0; round < 200; ++round) {
        std::promise<void> ran;
        queue.sync([&] { queue.async([&] { ran.set_value(); }); });
        ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready) << round;
    }
}

TEST(SerialQueue, ReentryIsRefusedInsteadOfDeadlocking) {
    SerialQueue queue(QStringLiteral("test.reentry"));
    // The inner sync would wait for an item that cannot start until the outer one ends. The
    // exception is caught inside the outer item, so the outer sync returns normally.
    const bool refused = queue.sync([&] {
        try {
            queue.sync([] {});
        } catch (const SerialQueueReentryError&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(refused);
}

TEST(SerialQueue, RunsItemsOneAtATimeInOrder) {
    SerialQueue queue(QStringLiteral("test.order"));
    std::vector<int> order;  // touched only on the queue
    int running = 0;
    int overlaps = 0;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                queue.sync([&] {
                    // Any second item running between the increment and the decrement would see 2
                    // here; the yield below widens that gap.
                    if (++running != 1) ++overlaps;
                    std::this_thread::yield();
                    --running;
                });
            }
        });
    }
    // Queued while four threads compete with their 800 sync calls. The index is copied because the
    // item may run after the loop has moved on.
    for (int i = 0; i < 100; ++i) queue.async([&, i] { order.push_back(i); });
    // No caller is waiting to receive this exception; the sync below shows that the queue outlives
    // it.
    queue.async([] { throw std::runtime_error("logged and dropped"); });
    for (auto& caller : callers) caller.join();
    const std::vector<int> seen = queue.sync([&] { return order; });  // after every earlier item

    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(overlaps, 0);
}

TEST(SerialQueue, DestructionRunsWhatWasQueued) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue(QStringLiteral("test.drain"));
        // Keeps the thread busy so that the ten items are most likely still waiting when the
        // destructor starts.
        queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 10);
}

TEST(SerialQueue, LeavingQueueDropsWaitingItemsAndLeavesALongRunningOneBehind) {
    // A short running item is waited for: the thread is joined and nothing is left.
    {
        std::atomic<int> ran{0};
        {
            SerialQueue queue(QStringLiteral("test.leave"), SerialQueueEnding::leaveRunningItem,
                              std::chrono::milliseconds(5000));
            std::promise<void> started;
            queue.async([&] {
                started.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++ran;
            });
            started.get_future().wait();
        }
        EXPECT_EQ(ran.load(), 1);
        // Asked of the class and not of one queue, so this check has to come before the block
        // below, which does leave an item behind.
        EXPECT_FALSE(SerialQueue::leftRunningItems());
    }
    // A blocked item is left running; the items behind it never run.
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    auto laterRan = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> started;
    const auto before = std::chrono::steady_clock::now();
    {
        SerialQueue queue(QStringLiteral("test.leave"), SerialQueueEnding::leaveRunningItem,
                          std::chrono::milliseconds(50));
        // The item outlives the queue, so it owns its gate and its finished promise.
        queue.async([&started, gate = release->get_future().share(), finished] {
            started.set_value();
            gate.wait();
            finished->set_value();
        });
        queue.async([laterRan] { *laterRan = true; });
        started.get_future().wait();
    }
    // The gate opens only after this check, so a destructor that joined the thread would hang;
    // five seconds leaves a slow machine ample room over the 50 ms limit.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(SerialQueue::leftRunningItems());
    release->set_value();
    // The left item still finishes on its own, and the one behind it is dropped.
    EXPECT_EQ(finished->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Time for the second item to run, had it been kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(laterRan->load());
}

TEST(SerialQueue, AQueueToldNotToWaitLeavesItsRunningItemAtOnce) {
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    std::promise<void> started;
    {
        // With a limit of an hour, only the stopWaitingForRunningItem call lets the block end
        // soon.
        SerialQueue queue(QStringLiteral("test.leave"), SerialQueueEnding::leaveRunningItem, std::chrono::hours(1));
        queue.async([&started, gate = release->get_future().share(), finished] {
            started.set_value();
            gate.wait();
            finished->set_value();
        });
        started.get_future().wait();
        queue.stopWaitingForRunningItem();
    }  // would wait an hour
    EXPECT_TRUE(SerialQueue::leftRunningItems());
    release->set_value();
    EXPECT_EQ(finished->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
