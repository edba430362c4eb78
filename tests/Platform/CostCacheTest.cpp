/*
 * Exercises a least-recently-used cache bounded by total cost and, if asked, by entry count. Each
 * insert carries its own cost, reading a value refreshes its place in the order, and the stalest
 * entry goes first when a limit is passed. The last test shares one cache between threads.
 */
#include "Platform/CostCache.h"

#include <gtest/gtest.h>
#include <QString>

#include <thread>
#include <vector>

using namespace kavra;

TEST(CostCache, EvictsLeastRecentlyUsedBeyondTheCostLimit) {
    CostCache<int, QString> cache(10);
    cache.insert(1, QStringLiteral("one"), 4);
    cache.insert(2, QStringLiteral("two"), 4);
    EXPECT_EQ(cache.value(1), QStringLiteral("one"));  // 1 is now the most recent
    cache.insert(3, QStringLiteral("three"), 4);       // 12 > 10: 2 goes
    EXPECT_EQ(cache.value(2), std::nullopt);
    EXPECT_EQ(cache.value(1), QStringLiteral("one"));
    EXPECT_EQ(cache.totalCost(), 8u);

    // Key 1 goes from cost 4 to 6 while key 3 keeps 4, so the total is exactly the limit of 10 and
    // nothing is evicted.
    cache.insert(1, QStringLiteral("uno"), 6);  // replacing updates value and cost
    EXPECT_EQ(cache.value(1), QStringLiteral("uno"));
    EXPECT_EQ(cache.totalCost(), 10u);

    cache.insert(4, QStringLiteral("huge"), 11);  // costs more than everything: not kept, evicts nothing
    EXPECT_EQ(cache.value(4), std::nullopt);
    EXPECT_EQ(cache.count(), 2u);

    cache.remove(3);
    EXPECT_EQ(cache.totalCost(), 6u);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(CostCache, EvictsLeastRecentlyUsedBeyondTheCountLimit) {
    // With no cost limit, the count of 2 is what forces an eviction.
    CostCache<int, int> cache(CostCache<int, int>::noLimit, 2);
    cache.insert(1, 10, 1);
    cache.insert(2, 20, 1);
    EXPECT_EQ(cache.value(1), 10);  // 2 is now the least recent
    cache.insert(3, 30, 1);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.value(2), std::nullopt);
    EXPECT_EQ(cache.value(1), 10);
    EXPECT_EQ(cache.value(3), 30);
    cache.insert(3, 31, 1);  // replacing does not count twice
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.value(1), 10);
}

TEST(CostCache, StaysWithinItsLimitUnderConcurrentUse) {
    CostCache<int, int> cache(100);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Keys wrap at 97 so that threads collide on the same entries. Costs run from 1 to
                // 13, so no single insert exceeds the limit.
                cache.insert((t * 2000 + i) % 97, i, 1 + i % 13);
                cache.value(i % 97);
                if (i % 500 == 0) cache.remove(i % 97);
                // Read while other threads insert, so even a passing overshoot would show.
                EXPECT_LE(cache.totalCost(), 100u);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LE(cache.totalCost(), 100u);
}
