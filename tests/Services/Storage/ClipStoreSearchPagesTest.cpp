/*
 * Checks that search results come back page by page, newest event first and the higher event id
 * first on equal times, with hasMore telling whether rows follow. The tests write clips through
 * the fixture, build a plan from a query with rich() and mostly read through page(), which
 * prepares a context for the plan and passes both to the store. The last item of one page becomes
 * the cursor of the next. Rows are events, not contents, so one clip with several events can fill
 * several rows. Two tests also watch the statements the store runs, to see which tables are read
 * and to cancel midway.
 */
#include "Services/Storage/SearchFixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace kavra;
using namespace kavra::test;

namespace {

class ClipStoreSearchPagesTest : public SearchTest {
protected:
    // Prepares a new context on every call, so a page after a cursor rests on the contents as they
    // are at that moment. Sort and filter go to both the preparation and the page, which must
    // agree on them.
    SearchEventsPage page(const SearchQueryPlan& plan, int limit, const std::optional<SearchEventCursor>& after = {},
                          ClipSortMode sort = ClipSortMode::lastActivity, ClipFilterMode filter = ClipFilterMode::all,
                          const std::shared_ptr<SearchExecutionContext>& execution = nullptr) {
        return store->searchEventsPage(plan, prepare(plan, 960, sort, filter), after, limit, sort, filter, execution);
    }

    // addClip returns a content id, so the id of the event it wrote is read back as the highest
    // one. Call this before another event is added.
    qint64 lastEventId() { return access->query("SELECT MAX(event_id) FROM events;").value(0).toLongLong(); }

    // A clip from an application; returns its event id.
    qint64 addAppClip(const QString& text, qint64 time, const std::optional<QString>& bundle,
                      const std::optional<QString>& name) {
        addClip({text, time, bundle, name});
        return lastEventId();
    }
};

TEST_F(ClipStoreSearchPagesTest, HasMoreTellsExactlyWhetherRowsFollow) {
    const qint64 content = addClip({QStringLiteral("monthly report"), 100});
    const qint64 first = lastEventId();
    const qint64 second = addEventOf(content, 200);
    const qint64 third = addEventOf(content, 300);
    const SearchQueryPlan plan = rich(QStringLiteral("report"));

    // Three rows for a limit of three: a full page alone must not be taken as a sign that more
    // follow.
    const SearchEventsPage exact = page(plan, 3);
    EXPECT_EQ(eventIds(exact.items), (std::vector<qint64>{third, second, first}));
    EXPECT_FALSE(exact.hasMore);

    // Two of the three rows fit, and the cursor made from the second leads to the one left over.
    // The cursor's own row must not come again.
    const SearchEventsPage head = page(plan, 2);
    EXPECT_EQ(eventIds(head.items), (std::vector<qint64>{third, second}));
    EXPECT_TRUE(head.hasMore);
    const SearchEventsPage rest = page(plan, 2, SearchEventCursor(head.items.last()));
    EXPECT_EQ(eventIds(rest.items), (std::vector<qint64>{first}));
    EXPECT_FALSE(rest.hasMore);

    // Without a context the page prepares its own.
    EXPECT_EQ(eventIds(store->searchEvents(plan, 2, ClipSortMode::lastActivity, ClipFilterMode::all)),
              (std::vector<qint64>{third, second}));
    EXPECT_EQ(store->searchEventsPage(plan, std::nullopt, 5, ClipSortMode::lastActivity, ClipFilterMode::all, nullptr)
                  .items.size(),
              3);
}

// Both events have time 500, so the cursor has to carry the event id as well. With the time alone,
// the second page would either skip the lower id or repeat the higher one.
TEST_F(ClipStoreSearchPagesTest, EqualTimesListTheHigherEventIdFirst) {
    const qint64 content = addClip({QStringLiteral("tied report"), 500});
    const qint64 lower = lastEventId();
    const qint64 higher = addEventOf(content, 500);
    const SearchQueryPlan plan = rich(QStringLiteral("report"));
    const SearchEventsPage first = page(plan, 1);
    EXPECT_EQ(eventIds(first.items), (std::vector<qint64>{higher}));
    EXPECT_EQ(eventIds(page(plan, 1, SearchEventCursor(first.items.last())).items), (std::vector<qint64>{lower}));
}

TEST_F(ClipStoreSearchPagesTest, SortAndFilterModesChooseTheEvents) {
    const qint64 textContent = addClip({QStringLiteral("report text"), 100});
    const qint64 textCopy = lastEventId();
    const qint64 textPaste = addEventOf(textContent, 150, 1);
    addClip({QStringLiteral("report never pasted"), 200});
    const qint64 neverPasted = lastEventId();
    addClip({QStringLiteral("report image"), 300, std::nullopt, std::nullopt, 0, true});
    const qint64 imageCopy = lastEventId();
    const SearchQueryPlan plan = rich(QStringLiteral("report"));

    // A clip without a paste gives no row in the paste order, not a row at the end. The copy order
    // in turn leaves out the paste at 150, although its content is listed through the copy at 100.
    EXPECT_EQ(eventIds(page(plan, 10, {}, ClipSortMode::lastPaste).items), (std::vector<qint64>{textPaste}));
    EXPECT_EQ(eventIds(page(plan, 10, {}, ClipSortMode::lastCopy).items),
              (std::vector<qint64>{imageCopy, neverPasted, textCopy}));
    EXPECT_EQ(eventIds(page(plan, 10, {}, ClipSortMode::lastActivity, ClipFilterMode::images).items),
              (std::vector<qint64>{imageCopy}));
}

TEST_F(ClipStoreSearchPagesTest, MatchesBuriedUnderNewerEventsComeInOrderAfterTheWalkOfTheNewest) {
    // The page walks the newest events for a few per verified content, then
    // reads the rest content by content: both must give the same order.
    const qint64 a = addClip({QStringLiteral("report a"), 100});
    const qint64 aCopy = lastEventId();
    addClip({QStringLiteral("report b"), 200});
    const qint64 bCopy = lastEventId();
    addClip({QStringLiteral("report c"), 300});
    const qint64 cCopy = lastEventId();
    // The fillers take times 400 to 459, between the paste of "a" at 900 and the copy of "c" at
    // 300. All matches but the first therefore lie behind sixty events that do not match.
    for (int i = 0; i < 60; ++i) addClip({QStringLiteral("filler note %1").arg(i), 400 + i});
    const qint64 aPaste = addEventOf(a, 900, 1);
    const SearchQueryPlan plan = rich(QStringLiteral("report"));

    const SearchEventsPage first = page(plan, 2);
    EXPECT_EQ(eventIds(first.items), (std::vector<qint64>{aPaste, cCopy}));
    EXPECT_TRUE(first.hasMore);
    const SearchEventsPage rest = page(plan, 5, SearchEventCursor(first.items.last()));
    EXPECT_EQ(eventIds(rest.items), (std::vector<qint64>{bCopy, aCopy}));
    EXPECT_FALSE(rest.hasMore);
    // A cursor may stand on any row of a page, not just its last: after the paste at 900 the copy
    // at 300 comes again.
    EXPECT_EQ(eventIds(page(plan, 1, SearchEventCursor(first.items.first())).items), (std::vector<qint64>{cCopy}));
    EXPECT_EQ(eventIds(page(plan, 5, {}, ClipSortMode::lastCopy).items), (std::vector<qint64>{cCopy, bCopy, aCopy}));
    EXPECT_EQ(eventIds(page(plan, 5, {}, ClipSortMode::lastPaste).items), (std::vector<qint64>{aPaste}));
}

TEST_F(ClipStoreSearchPagesTest, ApplicationTermsAreDecidedOnTheRowsOwnNameAndBundle) {
    const QString safari = QStringLiteral("Safari");
    const QString safariBundle = QStringLiteral("com.apple.Safari");
    // The key's application was renamed: its stored search text says "safe",
    // the older event's own name does not.
    const qint64 renamedOld =
        addAppClip(QStringLiteral("old"), 100, QStringLiteral("com.x.tool"), QStringLiteral("Foo"));
    const qint64 renamedNew =
        addAppClip(QStringLiteral("new"), 110, QStringLiteral("com.x.tool"), QStringLiteral("Safe Tool"));
    // The underscore and the percent sign are wildcards in an SQL LIKE pattern. The terms must
    // take them literally, so "@my_app" finds this row and not "myXapp" below.
    const qint64 underscore = addAppClip(QStringLiteral("u1"), 120, std::nullopt, QStringLiteral("my_app"));
    const qint64 lookalike = addAppClip(QStringLiteral("u2"), 130, std::nullopt, QStringLiteral("myXapp"));
    const qint64 percent = addAppClip(QStringLiteral("p1"), 140, std::nullopt, QStringLiteral("100% Tool"));
    const qint64 safariReport = addAppClip(QStringLiteral("weekly report"), 150, safariBundle, safari);
    const qint64 notesReport =
        addAppClip(QStringLiteral("draft report"), 160, QStringLiteral("com.apple.Notes"), QStringLiteral("Notes"));
    const qint64 safariOther = addAppClip(QStringLiteral("browsing"), 170, safariBundle, safari);
    // Without a stored name the window title stands in for it.
    const qint64 titledContent = addClip({QStringLiteral("titled report"), 180, std::nullopt, QStringLiteral("Notes")});
    const qint64 titledFirst = eventIds(page(rich(QStringLiteral("titled")), 1).items).front();
    const qint64 titled =
        addEvent({titledContent, 0, 190, std::nullopt, std::nullopt, QStringLiteral("Safari - Start")});
    // These two rows count by their absence: renamedOld must not appear for "@saf", nor lookalike
    // for "@my_app".
    Q_UNUSED(renamedOld);
    Q_UNUSED(lookalike);

    const struct {
        const char* query;
        std::vector<qint64> expected;
    } cases[] = {
        {"@saf", {safariOther, safariReport, renamedNew}},
        {"@my_app", {underscore}},
        {"@100%", {percent}},
        {"@\"my\\\\app\"", {}},
        {"report @safari", {titled, safariReport}},
        {"report or @safari", {titled, titledFirst, safariOther, notesReport, safariReport}},
        {"@com.apple @notes", {notesReport}},
    };
    // Expected ids run from the newest time to the oldest. For "report or @safari" that is 190,
    // 180, 170, 160 and 150: the row at 170 enters by its application alone, the one at 160 by its
    // text alone. For "@com.apple @notes" both terms must hold on one row, so the Notes events
    // without a bundle stay out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(eventIds(page(rich(QString::fromUtf8(c.query)), 10).items), c.expected);
    }
}

TEST_F(ClipStoreSearchPagesTest, KeepsFetchingBatchesPastRejectedRows) {
    const qint64 older = addAppClip(QStringLiteral("report one"), 10, std::nullopt, QStringLiteral("Safari"));
    const qint64 newer = addAppClip(QStringLiteral("report two"), 20, std::nullopt, QStringLiteral("Safari"));
    // Thirty newer events of a verified content from another application:
    // proposed, then rejected, in batches of 12 × L.
    const qint64 notes = addClip({QStringLiteral("report notes"), 100, std::nullopt, QStringLiteral("Notes")});
    // With the clip's own event this makes thirty, at times 100 to 129, all newer than the Safari
    // rows at 10 and 20. A search that gave up after one batch of rejected rows would return an
    // empty page here.
    for (int i = 1; i < 30; ++i) addEventOf(notes, 100 + i, 0, QStringLiteral("Notes"));

    const SearchQueryPlan plan = rich(QStringLiteral("report @safari"));
    const SearchEventsPage first = page(plan, 1);
    EXPECT_EQ(eventIds(first.items), (std::vector<qint64>{newer}));
    EXPECT_TRUE(first.hasMore);
    const SearchEventsPage second = page(plan, 1, SearchEventCursor(first.items.last()));
    EXPECT_EQ(eventIds(second.items), (std::vector<qint64>{older}));
    EXPECT_FALSE(second.hasMore);
}

TEST_F(ClipStoreSearchPagesTest, EmptyPagesWithoutQueryingEvents) {
    addClip({QStringLiteral("report"), 100});
    const SearchQueryPlan plan = rich(QStringLiteral("report"));
    // Set up after the clip is written, so only the searches below are recorded. Their
    // preparations may read other tables; the events table is the one that must stay untouched.
    StatementRecorder recorder(*store);
    EXPECT_TRUE(page(plan, 0).items.isEmpty());
    EXPECT_TRUE(page(rich(QString()), 10).items.isEmpty());
    EXPECT_TRUE(page(rich(QStringLiteral("re")), 10).items.isEmpty());  // too short to run
    const SearchEventsPage nothing = page(rich(QStringLiteral("absent")), 10);
    EXPECT_TRUE(nothing.items.isEmpty());
    EXPECT_FALSE(nothing.hasMore);
    EXPECT_FALSE(recorder.tablesRead.contains(QStringLiteral("events")));
}

TEST_F(ClipStoreSearchPagesTest, CancellingBetweenBatchesGivesAnEmptyPage) {
    addAppClip(QStringLiteral("report one"), 10, std::nullopt, QStringLiteral("Safari"));
    const qint64 notes = addClip({QStringLiteral("report notes"), 100, std::nullopt, QStringLiteral("Notes")});
    for (int i = 1; i < 30; ++i) addEventOf(notes, 100 + i, 0, QStringLiteral("Notes"));
    const SearchQueryPlan plan = rich(QStringLiteral("report @safari"));
    // Prepared before the trace is installed, so that only statements of the page itself are
    // counted.
    const SearchPreparedContext context = prepare(plan);

    // The trace callback is a plain function and reaches this state through a pointer. The search
    // holds the same execution object, which is how a cancel from inside the callback gets to it.
    struct Hook {
        std::shared_ptr<SearchExecutionContext> execution = std::make_shared<SearchExecutionContext>();
        int batches = 0;
    } hook;
    ClipStoreHistoryTestAccess(*store).withConnection([&](sqlite3* db) {
        // SQLite calls this as a statement starts to run. The first batch holds only rejected
        // rows, so a second is needed, and the cancel arrives just as that one begins.
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* sql) {
                auto* h = static_cast<Hook*>(context);
                if (QByteArray(static_cast<const char*>(sql)).contains("FROM events e") && ++h->batches == 2)
                    h->execution->cancel();
                return 0;
            },
            &hook);
    });
    const SearchEventsPage cancelled = store->searchEventsPage(
        plan, context, std::nullopt, 1, ClipSortMode::lastActivity, ClipFilterMode::all, hook.execution);
    // Removed before the next search, which would otherwise be counted too, and before the hook, a
    // local whose address the connection holds, goes away.
    ClipStoreHistoryTestAccess(*store).withConnection([](sqlite3* db) { sqlite3_trace_v2(db, 0, nullptr, nullptr); });
    EXPECT_EQ(hook.batches, 2);
    EXPECT_TRUE(cancelled.items.isEmpty());
    EXPECT_FALSE(cancelled.hasMore);
    // The same search without a cancel finds the Safari row, so the empty page above came from the
    // cancel and not from a lack of matches.
    EXPECT_EQ(page(plan, 1).items.size(), 1);
}

TEST_F(ClipStoreSearchPagesTest, FortyThousandVerifiedContentsPageThroughToTheEnd) {
    // Written in SQL in one transaction, filling by hand the text, the full-text row and the event
    // of each content. Integer division makes the ties: contents 2 and 3 both get time 1, while 1
    // and 40000 stand alone.
    access->execute(
        "BEGIN;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40000) "
        "INSERT INTO contents (content_id, kind, hash, created_at, last_copied_at, last_activity_at, "
        "preview_text, has_text, has_image) "
        "SELECT x, 0, randomblob(32), x, x, x, 'needle ' || x, 1, 0 FROM n;"
        "INSERT INTO content_texts (content_id, data) SELECT content_id, CAST(preview_text AS BLOB) FROM contents;"
        "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) "
        "SELECT content_id * 65536, content_id, 0, preview_text FROM contents;"
        "INSERT INTO events (content_id, event_type, event_time) SELECT content_id, 0, content_id / 2 FROM "
        "contents;"  // ties in pairs
        "COMMIT;");
    const SearchQueryPlan plan = rich(QStringLiteral("needle"));
    // The limit is raised to the number of contents, so that all of them are verified and the
    // pages alone decide what is returned.
    const SearchPreparedContext context = prepare(plan, 40000);
    ASSERT_EQ(context.verifiedContentIds.size(), 40000u);

    std::vector<qint64> expected;
    for (const QString& id : access->query("SELECT event_id FROM events ORDER BY event_time DESC, event_id DESC;"))
        expected.push_back(id.toLongLong());
    ASSERT_EQ(expected.size(), 40000u);
    // The newest row stands alone and pairs follow, so a page of 4000 takes that row, 1999 pairs
    // and half of the next pair. Each boundary between pages thus splits a tie, and an error in
    // the cursor would lose or repeat a row.
    EXPECT_EQ(allPages(plan, context, 4000), expected);
}

}  // namespace
