// A preparation that stops once its first rows are settled gives the same
// pages as the whole preparation: the first batch, its top-up and every later
// page, whatever way through the contents it took; a page past what it
// settled goes on from it only as far as that page needs.
#include "Services/Storage/SearchFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace kavra;
using namespace kavra::test;

namespace {

constexpr int firstBatch = 30;
constexpr int topUpRows = 90;

class ClipStoreSearchFirstPageTest : public SearchTest {
protected:
    // 1,200 clips whose rows come in another order than their contents: a
    // third are pasted later, some copied again, and every three share a
    // time. "alpha" is in most texts, "harvest report" in one in eight,
    // "zeta" in one in twenty, "omega" in one in fifty, "ok" in one in five;
    // one event in twenty is from the Editor.
    void addHistory() {
        std::mt19937 random(7);
        const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        const auto app = [&]() -> QString {
            return chance(5) ? QStringLiteral("Editor") : chance(50) ? QStringLiteral("Notes") : QStringLiteral("Mail");
        };
        access->execute("BEGIN;");
        for (int i = 0; i < 1200; ++i) {
            QStringList words{QStringLiteral("clip%1").arg(i)};
            if (chance(60)) words.append(QStringLiteral("alpha"));
            if (i % 8 == 5) words.append(QStringLiteral("harvest report"));
            if (i % 20 == 3) words.append(QStringLiteral("zeta"));
            if (i % 50 == 9) words.append(QStringLiteral("omega"));
            if (chance(20)) words.append(QStringLiteral("ok"));
            const qint64 time = 100'000 + 10 * (i / 3);
            const qint64 content = addClip({words.join(u' '), time, std::nullopt, app(), 0, /*hasImage*/ i % 7 == 0});
            if (chance(33)) addEventOf(content, time + 1 + static_cast<qint64>(random() % 4000), 1, app());
            if (chance(10)) addEventOf(content, time + 1 + static_cast<qint64>(random() % 2000), 0, app());
        }
        access->execute("COMMIT;");
    }

    QList<ClipListItem> firstRows(const SearchQueryPlan& plan, const SearchPreparedContext& context, ClipSortMode sort,
                                  ClipFilterMode filter) {
        return store->searchEvents(plan, context, firstBatch, sort, filter, nullptr);
    }
};

TEST_F(ClipStoreSearchFirstPageTest, StoppedPreparationPagesAsTheWholeOne) {
    addHistory();
    struct Case {
        const char* query;
        ClipSortMode sort;
        ClipFilterMode filter;
    };
    const Case cases[] = {
        {"alpha", ClipSortMode::lastActivity, ClipFilterMode::all},  // walks every text
        {"alpha", ClipSortMode::lastPaste, ClipFilterMode::all},
        {"\"harvest report\"", ClipSortMode::lastActivity, ClipFilterMode::all},  // walks for the page only
        {"\"harvest report\"", ClipSortMode::lastCopy, ClipFilterMode::images},
        {"harvest or clip11", ClipSortMode::lastActivity, ClipFilterMode::all},
        {"zeta", ClipSortMode::lastActivity, ClipFilterMode::all},           // reads every hit, walks for the page
        {"omega", ClipSortMode::lastActivity, ClipFilterMode::all},          // reads every hit and orders them
        {"alpha @Editor", ClipSortMode::lastActivity, ClipFilterMode::all},  // prepared whole
        {"report @Editor", ClipSortMode::lastCopy, ClipFilterMode::all},
        {"ok", ClipSortMode::lastActivity, ClipFilterMode::all},  // scans: no full-text term
        {"harvest or @Editor", ClipSortMode::lastPaste, ClipFilterMode::all},
        {"zzz", ClipSortMode::lastActivity, ClipFilterMode::all},
    };
    int stoppedEarly = 0;
    for (const Case& c : cases) {
        // Settled at the first batch, or at the first batch and its top-up.
        for (const auto& [verificationLimit, settledRows] :
             {std::pair{960, firstBatch}, std::pair{100, firstBatch}, std::pair{960, firstBatch + topUpRows}}) {
            SCOPED_TRACE(testing::Message()
                         << c.query << " sort " << static_cast<int>(c.sort) << " filter " << static_cast<int>(c.filter)
                         << " limit " << verificationLimit << " settled rows " << settledRows);
            const SearchQueryPlan plan = rich(QString::fromUtf8(c.query));
            const SearchPreparedContext whole = prepare(plan, verificationLimit, c.sort, c.filter);
            const SearchPreparedContext first =
                store->prepareSearchContext(plan, c.sort, c.filter, verificationLimit, settledRows, nullptr);
            EXPECT_FALSE(whole.settledPrefix);
            if (first.settledPrefix) {
                ++stoppedEarly;
                EXPECT_LT(first.verifiedContentIds.size(), whole.verifiedContentIds.size());
                EXPECT_TRUE(std::equal(first.verifiedContentIds.begin(), first.verifiedContentIds.end(),
                                       whole.verifiedContentIds.begin()));
                EXPECT_EQ(first.settledPrefix->verificationLimit, verificationLimit);
            } else {
                EXPECT_EQ(first, whole);
            }

            const QList<ClipListItem> batch = firstRows(plan, first, c.sort, c.filter);
            EXPECT_EQ(eventIds(batch), eventIds(firstRows(plan, whole, c.sort, c.filter)));
            const SearchEventsPage head =
                store->searchEventsPage(plan, first, std::nullopt, firstBatch, c.sort, c.filter, nullptr);
            EXPECT_EQ(
                head.hasMore,
                store->searchEventsPage(plan, whole, std::nullopt, firstBatch, c.sort, c.filter, nullptr).hasMore);
            if (!batch.isEmpty()) {
                const SearchEventCursor cursor(batch.last());
                const SearchEventsPage topUp =
                    store->searchEventsPage(plan, first, cursor, topUpRows, c.sort, c.filter, nullptr);
                const SearchEventsPage expected =
                    store->searchEventsPage(plan, whole, cursor, topUpRows, c.sort, c.filter, nullptr);
                EXPECT_EQ(eventIds(topUp.items), eventIds(expected.items));
                EXPECT_EQ(topUp.hasMore, expected.hasMore);
            }
            EXPECT_EQ(allPages(plan, first, firstBatch, c.sort, c.filter),
                      allPages(plan, whole, firstBatch, c.sort, c.filter));
        }
    }
    // Not every case stops early, but most do: the table shows both ways.
    EXPECT_GE(stoppedEarly, 12);
}

TEST_F(ClipStoreSearchFirstPageTest, RowAsOldAsTheLastVerifiedContentDoesNotSettle) {
    // Two contents of the same sort key: the walk verifies the higher id
    // first, but the other's newest row was written later, at the same time.
    const qint64 older = addClip({QStringLiteral("report one"), 100});
    const qint64 newer = addClip({QStringLiteral("report two"), 200});
    addEventOf(newer, 200, 1);
    const qint64 latest = addEventOf(older, 200, 1);
    const SearchQueryPlan plan = rich(QStringLiteral("report"));

    const SearchPreparedContext first =
        store->prepareSearchContext(plan, ClipSortMode::lastActivity, ClipFilterMode::all, 960, 1, nullptr);
    EXPECT_EQ(first, prepare(plan));
    EXPECT_EQ(eventIds(store->searchEvents(plan, first, 1, ClipSortMode::lastActivity, ClipFilterMode::all, nullptr)),
              (std::vector<qint64>{latest}));
}

TEST_F(ClipStoreSearchFirstPageTest, PagesPastAStoppedPreparationReadTheHistoryAsItIsAfterAChange) {
    // A page past the settled rows goes on from the stopped preparation
    // only while nothing changed: here the oldest clip holding the term is
    // copied again, and its older rows belong to the pages after the batch.
    addHistory();
    const SearchQueryPlan plan = rich(QStringLiteral("zeta"));
    const auto sort = ClipSortMode::lastActivity;
    const auto filter = ClipFilterMode::all;
    const SearchPreparedContext first = store->prepareSearchContext(plan, sort, filter, 960, firstBatch, nullptr);
    ASSERT_TRUE(first.settledPrefix);
    const SearchEventCursor cursor(firstRows(plan, first, sort, filter).last());
    addEventOf(prepare(plan).verifiedContentIds.back(), 10'000'000, 0);

    EXPECT_EQ(allPages(plan, first, topUpRows, sort, filter, cursor),
              allPages(plan, prepare(plan), topUpRows, sort, filter, cursor));
}

TEST_F(ClipStoreSearchFirstPageTest, PageTiedWithEveryVerifiedContentIsLeftToTheWholePreparation) {
    // One in eight clips holds the term, all copied at the same time: the
    // walk for the first page finds no row newer than its contents and gives
    // way to reading every hit.
    access->execute("BEGIN;");
    for (int i = 0; i < 1200; ++i)
        addClip({QStringLiteral("clip %1%2").arg(i).arg(i % 8 == 0 ? QStringLiteral(" tied") : QString()),
                 i % 8 == 0 ? 50'000 : 100 + i});
    access->execute("COMMIT;");
    const SearchQueryPlan plan = rich(QStringLiteral("tied"));
    const SearchPreparedContext first =
        store->prepareSearchContext(plan, ClipSortMode::lastActivity, ClipFilterMode::all, 960, firstBatch, nullptr);
    EXPECT_EQ(first, prepare(plan));
    EXPECT_EQ(first.verifiedContentIds.size(), 150u);
}

}  // namespace
