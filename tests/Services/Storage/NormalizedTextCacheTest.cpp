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

TEST(NormalizedTextCache, KeepsALowerIdThatFitsAndNothingElseChangesWhenOneDoesNot) {
    NormalizedTextCache cache(10);
    cache.insert(9, QStringLiteral("nine"), 4);
    cache.insert(2, QStringLiteral("two"), 6);  // lower, but exactly within the limit
    EXPECT_EQ(cache.value(2), QStringLiteral("two"));
    EXPECT_EQ(cache.totalCost(), 10u);

    cache.insert(1, QStringLiteral("one"), 1);  // lower than everything kept and over the limit
    EXPECT_FALSE(cache.value(1));
    EXPECT_EQ(cache.value(2), QStringLiteral("two"));
    EXPECT_EQ(cache.value(9), QStringLiteral("nine"));
    EXPECT_EQ(cache.totalCost(), 10u);

    cache.insert(2, QStringLiteral("2"), 1);  // the lowest replaced by a smaller text
    EXPECT_EQ(cache.value(2), QStringLiteral("2"));
    EXPECT_EQ(cache.totalCost(), 5u);
}
