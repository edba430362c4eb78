#include "Services/Storage/NormalizedTextCache.h"

#include <gtest/gtest.h>

using namespace kavra;

TEST(NormalizedTextCache, DropsTheLowestContentIdsBeyondTheLimit) {
    NormalizedTextCache cache(10);
    cache.insert(5, QStringLiteral("five"), 4);
    cache.insert(9, QStringLiteral("nine"), 4);
    cache.insert(7, QStringLiteral("seven"), 5);  // 13 > 10: the lowest id goes
    EXPECT_FALSE(cache.value(5));
    EXPECT_EQ(cache.value(9), QStringLiteral("nine"));
    EXPECT_EQ(cache.value(7), QStringLiteral("seven"));
    EXPECT_EQ(cache.totalCost(), 9u);

    cache.insert(3, QStringLiteral("three"), 5);  // lower than everything kept: not kept
    EXPECT_FALSE(cache.value(3));
    EXPECT_EQ(cache.count(), 2u);

    cache.insert(7, QStringLiteral("7"), 1);  // replaces, with its new cost
    EXPECT_EQ(cache.value(7), QStringLiteral("7"));
    EXPECT_EQ(cache.totalCost(), 5u);

    cache.insert(8, QStringLiteral("too big"), 11);  // above the whole limit: nothing else is dropped
    EXPECT_FALSE(cache.value(8));
    EXPECT_EQ(cache.count(), 2u);

    cache.remove(9);
    EXPECT_EQ(cache.totalCost(), 1u);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}
