/*
 * Checks PaginationState, which keeps the cached search results and hands them out page by page,
 * and keeps an offset for the recent clips. The state is driven directly, without a store or a
 * model. The second test is one long sequence on the same object, so each step starts from the
 * results, limit and flags left by the one before.
 */
#include "ViewModels/PaginationState.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

// The ids fall from 1000 while the content ids rise from firstContent, so the two never agree in
// these tests and a mix-up between them shows. Three rows have ids 1000, 999, 998 and content ids
// 1, 2, 3.
QList<ClipListItem> paginationRows(int count, qint64 firstContent = 1) {
    QList<ClipListItem> list;
    for (int i = 0; i < count; ++i) {
        ClipListItem item;
        item.id = 1000 - i;
        item.contentId = firstContent + i;
        list.append(item);
    }
    return list;
}

TEST(PaginationStateTest, LimitsFollowThePageSizeAndTheInitialLimit) {
    // Without a batch size the page size is used, but at least 1. The fetch limit is the initial
    // limit unless a page is larger: 30 and 10 give 30, while 0 and 5 give a batch of 1 and a
    // limit of 5.
    struct Case {
        qint64 pageSize, initialLimit;
        std::optional<qint64> batch;
        qint64 wantBatch, wantLimit;
    };
    for (const Case& c : {Case{30, 120, std::nullopt, 30, 120}, Case{30, 10, std::nullopt, 30, 30},
                          Case{0, 5, std::nullopt, 1, 5}, Case{30, 120, 50, 50, 120}}) {
        SCOPED_TRACE(testing::Message() << c.pageSize << "/" << c.initialLimit);
        const PaginationState state(c.pageSize, c.initialLimit, c.batch);
        EXPECT_EQ(state.initialSearchBatchSize, c.wantBatch);
        EXPECT_EQ(state.searchFetchLimit, c.wantLimit);
        EXPECT_EQ(state.defaultSearchLimit, c.wantLimit);
        EXPECT_TRUE(state.showingRecents());
        EXPECT_FALSE(state.searchHasMore);
    }
}

TEST(PaginationStateTest, SearchResetPagingAndRemoval) {
    PaginationState state(30, 120);
    // Without a more-flag it is "the cache is full".
    EXPECT_EQ(state.resetSearch(QStringLiteral("q"), QStringLiteral("k"), paginationRows(120)).size(), 30);
    EXPECT_TRUE(state.searchHasMore);
    EXPECT_FALSE(state.showingRecents());
    // One row short of the limit of 120 means that the store had no more to give.
    state.resetSearch(QStringLiteral("q"), QStringLiteral("k"), paginationRows(119));
    EXPECT_FALSE(state.searchHasMore);
    // A flag that is passed wins over the count: ten rows alone would have meant that there is
    // nothing more.
    EXPECT_EQ(state.resetSearch(QStringLiteral("q"), QStringLiteral("k"), paginationRows(10), true).size(), 10);
    EXPECT_TRUE(state.searchHasMore);

    state.updateSearchResults(paginationRows(70), false);
    // The argument is an offset into the cached rows. Of 70 rows, offset 60 leaves 10, beginning
    // with content id 61, and an offset at or past the end gives an empty page.
    EXPECT_EQ(state.nextSearchPage(30).size(), 30);
    EXPECT_EQ(state.nextSearchPage(60).size(), 10);
    EXPECT_EQ(state.nextSearchPage(60).first().contentId, 61);
    EXPECT_TRUE(state.nextSearchPage(70).isEmpty());
    EXPECT_TRUE(state.nextSearchPage(200).isEmpty());

    state.removeSearchResults({});
    EXPECT_EQ(state.fullSearchResults.size(), 70);
    // The numbers are content ids. Taking out 2 and 4 leaves 1, 3, 5 and so on, so index 1 now
    // holds 3.
    state.removeSearchResults({2, 4});
    ASSERT_EQ(state.fullSearchResults.size(), 68);
    EXPECT_EQ(state.fullSearchResults[1].contentId, 3);
    QSet<qint64> all;
    for (const ClipListItem& item : state.fullSearchResults) all.insert(item.contentId);
    // Set by hand because the update above turned it off. Removing every cached row must keep the
    // flag, the query and the key, as the search is still the current one and may have further
    // rows.
    state.searchHasMore = true;
    state.removeSearchResults(all);
    EXPECT_TRUE(state.fullSearchResults.isEmpty());
    EXPECT_EQ(state.lastQuery, QStringLiteral("q"));
    EXPECT_EQ(state.lastSearchKey, QStringLiteral("k"));
    EXPECT_TRUE(state.searchHasMore);

    state.searchFetchLimit = 480;
    state.resetSearchLimit();
    EXPECT_EQ(state.searchFetchLimit, 120);
    state.resetRecents(30);
    // Resetting the recents also ends the search that was showing.
    EXPECT_TRUE(state.showingRecents());
    EXPECT_EQ(state.recentOffset, 30);
    state.advanceRecents(5);
    EXPECT_EQ(state.recentOffset, 35);
    // Sets the offset outright, even to a lower value, where advanceRecents adds to it.
    state.updateRecentOffset(3);
    EXPECT_EQ(state.recentOffset, 3);
}

}  // namespace
}  // namespace kavra
