// The history around a clip on a real plain store, its delays on a virtual
// clock, with store calls counted and held at a gate where a case needs a
// page in flight.
#include "ViewModels/ResultsController.h"

#include "ViewModels/ResultsTestSupport.h"
#include "fakes/ManualTimerSource.h"
#include "support/TestApplication.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace kavra::test {
namespace {

// The initializer runs before the tests do, so the request for a GUI application is made in time.
// The variable exists only to make the call.
const bool resultsContextGui = requestGuiApplication();

// The order is kept, so comparing two id lists checks the sequence as well as the rows.
QList<qint64> contextIdsOf(const QList<ClipListItem>& rows) {
    QList<qint64> ids;
    for (const ClipListItem& row : rows) ids.append(row.id);
    return ids;
}

// Each test calls start to fill the store and show the recent list, then opens a history around
// one row. Store work runs on the runners and returns through the event loop, which settle drains.
// Delays run on the manual clock and pass only when a test advances it.
class ResultsControllerContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page size is 30, which the expected row ranges below rely on. The clock and the
        // runners are shared with the fixture so that a test can move time and wait for store
        // work.
        controller = std::make_unique<ResultsController>(
            30, 120, ResultsControllerOptions{.timerSource = clock, .runners = runners});
        connect();
    }

    void TearDown() override {
        // The gate has to open first: a call still held there would keep waitForDone waiting
        // forever. Results already posted are then delivered while the controller exists, and it
        // goes last, before the lists its handlers write to.
        if (scratch.gated) scratch.gated->release();
        runners->waitForDone();
        QCoreApplication::processEvents();
        controller.reset();
    }

    void connect() {
        // Only set values are recorded. The same signal also reports that the id was cleared,
        // which would otherwise count as a second blink.
        QObject::connect(controller.get(), &ResultsController::highlightBlinkItemIdChanged, [this] {
            if (controller->highlightBlinkItemId()) blinks.append(*controller->highlightBlinkItemId());
        });
        QObject::connect(controller.get(), &ResultsController::contextScrollTargetIdChanged, [this] {
            if (controller->contextScrollTargetId()) scrolls.append(*controller->contextScrollTargetId());
        });
    }

    // `count` clips; the controller bound, unlocked and showing the recent list.
    void start(int count) {
        scratch.addNumbered(QStringLiteral("clip"), count);
        // The limit lies above the number of clips, so `all` holds every row in the store's own
        // order and serves as the expected list.
        scratch.withStore(
            [&](ClipStore& store) { all = store.fetchRecentEvents(count + 10, 0, ClipSortMode::lastActivity, {}); });
        controller->setStore(scratch.gated, 1);
        controller->setUnlocked(true);
        controller->refreshRecentResults();
        settle();
    }

    // One round may not be enough: a result delivered by the event loop can start the next store
    // call, which needs another round. Twelve rounds cover such chains. The manual clock does not
    // move here, so scrolls and blinks stay pending. Call this only once the gate is released,
    // because waitForDone waits for held work too.
    void settle() {
        for (int i = 0; i < 12; ++i) {
            runners->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    // `centre` is an index into `all`. Rows before it are newer and stand above it, so open(50,
    // 30, 30) should show the indexes 20 to 80.
    void open(qsizetype centre, int before, int after) {
        controller->showHistoryAroundEvent(
            {.eventId = all[centre].id, .limitBefore = before, .limitAfter = after, .scroll = ContextScroll::toCenter});
        settle();
    }

    // The rows of `all` from `first` to `last`, both included.
    QList<qint64> span(qsizetype first, qsizetype last) const { return contextIdsOf(all.mid(first, last - first + 1)); }

    ScratchStore scratch;
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    std::shared_ptr<StoreWorkRunners> runners = std::make_shared<StoreWorkRunners>(2);
    // Declared after the clock and the runners, so it is destroyed before them.
    std::unique_ptr<ResultsController> controller;
    QList<ClipListItem> all;  // newest first
    QList<qint64> blinks;
    QList<qint64> scrolls;
};

TEST_F(ResultsControllerContextTest, OpensAroundTheEventThenScrollsAndBlinksOnTheVirtualClock) {
    start(100);
    // Folding is off while a history is shown and has to return to this value on leaving.
    const bool dedupeBefore = controller->dedupeAdjacentEnabled();
    open(50, 30, 30);
    ASSERT_TRUE(controller->isShowingContext());
    // Thirty newer rows, the centre and thirty older ones: 61 in all.
    EXPECT_EQ(contextIdsOf(controller->results()), span(20, 80));
    EXPECT_EQ(contextIdsOf(controller->searchResults()), span(20, 80)) << "no folding while shown";
    EXPECT_FALSE(controller->dedupeAdjacentEnabled());
    EXPECT_FALSE(controller->isShowingStaleSearchResults());
    EXPECT_TRUE(controller->canActOnDisplayedResults());
    EXPECT_EQ(controller->pagination().lastSearchKey, QStringLiteral("context:%1").arg(all[50].id));

    EXPECT_TRUE(scrolls.isEmpty());
    // The scroll is due at 50 ms and the blink 550 ms after it, at 600 ms. Stopping one
    // millisecond short of each proves that neither comes early.
    clock->advance(49ms);
    EXPECT_TRUE(scrolls.isEmpty());
    clock->advance(1ms);
    EXPECT_EQ(scrolls, QList<qint64>{all[50].id});
    clock->advance(549ms);
    EXPECT_TRUE(blinks.isEmpty());
    clock->advance(1ms);
    EXPECT_EQ(blinks, QList<qint64>{all[50].id});

    // A row consumes the blink under its own id, so a late call from another row cannot cancel one
    // that is still to be shown.
    controller->consumeHighlightBlink(all[50].id + 1);
    EXPECT_EQ(controller->highlightBlinkItemId(), all[50].id) << "another row's consume leaves it";
    controller->consumeHighlightBlink(all[50].id);
    EXPECT_FALSE(controller->highlightBlinkItemId());

    controller->exitContextHistory();
    settle();
    EXPECT_FALSE(controller->isShowingContext());
    EXPECT_EQ(controller->dedupeAdjacentEnabled(), dedupeBefore);
    // Leaving loads the first page of 30 recent rows, not the rows around the old centre.
    EXPECT_EQ(contextIdsOf(controller->results()), span(0, 29)) << "back to the recent list";
}

TEST_F(ResultsControllerContextTest, GrowsEachEndByPagesUntilTheStoreRunsOut) {
    start(100);
    open(50, 10, 10);
    ASSERT_EQ(contextIdsOf(controller->results()), span(40, 60));
    // Each step starts from the range the one before it left. The top goes from 40 to 10 and then
    // to 0, the bottom from 60 to 90 and then to 99.
    struct Step {
        const char* what;
        bool top;
        qsizetype first, last;
    };
    // Page size 30: the top has 50 newer rows, the bottom 49 older ones.
    const Step steps[] = {{"top page", true, 10, 60},
                          {"top rest", true, 0, 60},
                          {"bottom page", false, 0, 90},
                          {"bottom rest", false, 0, 99}};
    for (const Step& step : steps) {
        // The row passed in tells the controller which end to grow, as if the user had scrolled to
        // it.
        const ClipListItem edge = step.top ? controller->results().first() : controller->results().last();
        controller->loadMoreIfNeeded(edge);
        settle();
        EXPECT_EQ(contextIdsOf(controller->results()), span(step.first, step.last)) << step.what;
    }
    // The last page at each end came back shorter than 30, so the controller knows that nothing is
    // left and asks the store no more.
    const int calls = scratch.gated->calls("fetchContextEvents");
    controller->loadMoreIfNeeded(controller->results().first());
    controller->loadMoreIfNeeded(controller->results().last());
    settle();
    EXPECT_EQ(scratch.gated->calls("fetchContextEvents"), calls) << "both ends are exhausted";
}

// Pages continue beyond the farthest row loaded at each end: across runs of
// equal times and after a deletion at an edge, every page border joins the
// store's own order with no row missing or repeated.
TEST_F(ResultsControllerContextTest, PagesJoinTheStoreOrderAcrossEqualTimesAndDeletedEdges) {
    // Ten batches at the same base time: every time is shared by ten events.
    for (int batch = 0; batch < 10; ++batch) {
        // Clip number i of each batch shares its time with number i of the others. The time alone
        // cannot order them, so a page that resumed by time only would skip or repeat rows.
        QStringList texts;
        for (int i = 0; i < 10; ++i) texts.append(QStringLiteral("batch %1 clip %2").arg(batch).arg(i));
        scratch.add(texts, 1'000'000);
    }
    // Read again after each case, since one of them deletes rows. The limit of 1000 is far above
    // the 100 events.
    const auto storeOrder = [this] {
        QList<ClipListItem> rows;
        scratch.withStore(
            [&](ClipStore& store) { rows = store.fetchRecentEvents(1000, 0, ClipSortMode::lastActivity, {}); });
        return rows;
    };
    all = storeOrder();
    ASSERT_EQ(all.size(), 100);
    // Bound by hand because start would add numbered clips of its own to the store.
    controller->setStore(scratch.gated, 1);
    controller->setUnlocked(true);

    // With limits of 0 and 0 only the centre is loaded, and both ends have to grow from that one
    // row. In the deleting case rows 39 to 61 are loaded, and 39 and 61 are gone before the first
    // page is asked for.
    struct Case {
        const char* what;
        qsizetype centre;
        int before, after;
        bool deleteEdges;
    };
    const Case cases[] = {
        {"borders inside runs of equal times", 47, 7, 13, false},
        {"an empty side at first", 50, 0, 0, false},
        {"each end's farthest row deleted before its page", 50, 11, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<ClipListItem> expected = all;
        open(c.centre, c.before, c.after);
        ASSERT_TRUE(controller->isShowingContext());
        if (c.deleteEdges) {
            // The braces copy both rows before the loop starts, so removing the first from the
            // controller does not disturb the second.
            for (const ClipListItem& edge : {controller->results().first(), controller->results().last()}) {
                // The row goes from the store, the controller and the expected list alike.
                // Deletion is by content and the expectation by event; they agree because each
                // text was added once.
                scratch.withStore([&](ClipStore& store) { store.deleteContent(edge.contentId); });
                controller->removeItems(edge.contentId);
                expected.removeIf([&](const ClipListItem& row) { return row.id == edge.id; });
            }
        }
        const QList<qint64> wanted = contextIdsOf(expected);
        for (bool top : {true, false}) {
            // Ten pages of 30 are more than 100 rows can need. The extra rounds check that an
            // exhausted end stays as it is.
            for (int page = 0; page < 10; ++page) {
                // Held by value, so the row passed on stays valid while the controller changes its
                // own list.
                const QList<ClipListItem> rows = controller->results();
                controller->loadMoreIfNeeded(top ? rows.first() : rows.last());
                settle();
                const QList<qint64> shown = contextIdsOf(controller->results());
                // The shown rows have to be one unbroken slice of the expected order. Its start is
                // looked up, and the comparison below then finds any gap, repeat or swap.
                const qsizetype start = wanted.indexOf(shown.first());
                ASSERT_GE(start, 0);
                EXPECT_EQ(shown, wanted.mid(start, shown.size())) << "page " << page << (top ? " top" : " bottom");
            }
        }
        EXPECT_EQ(contextIdsOf(controller->results()), wanted) << "both ends reach the ends of the history";
        controller->exitContextHistory();
        settle();
        // Later cases must not expect the rows deleted in this one.
        all = storeOrder();
    }
}

TEST_F(ResultsControllerContextTest, ACentreWithFewerNewerRowsIsExhaustedAtTheTopAtOnce) {
    start(100);
    // Only three rows are newer than the centre. Getting 3 where 30 were asked for already shows
    // that the top is reached, so the later request at that end makes no store call.
    open(3, 30, 30);
    EXPECT_EQ(contextIdsOf(controller->results()), span(0, 33));
    const int calls = scratch.gated->calls("fetchContextEvents");
    controller->loadMoreIfNeeded(controller->results().first());
    settle();
    EXPECT_EQ(scratch.gated->calls("fetchContextEvents"), calls);
}

TEST_F(ResultsControllerContextTest, InAShortListOneRowGrowsBothEnds) {
    start(8);
    open(4, 1, 1);
    ASSERT_EQ(contextIdsOf(controller->results()), span(3, 5));
    const int calls = scratch.gated->calls("fetchContextEvents");
    // With three rows shown, the middle one is close enough to both ends to trigger a page at
    // each, hence two calls more. They bring in the rows 0 to 2 and 6 to 7.
    controller->loadMoreIfNeeded(controller->results()[1]);
    settle();
    EXPECT_EQ(scratch.gated->calls("fetchContextEvents"), calls + 2);
    EXPECT_EQ(contextIdsOf(controller->results()), span(0, 7));
}

TEST_F(ResultsControllerContextTest, OnlyTheSecondOfTwoQuickOpensAppliesScrollsAndBlinks) {
    start(100);
    // Nothing is settled between the two calls, so the second open comes before the first one's
    // result can be applied.
    controller->showHistoryAround(all[20], 5, 5, ContextScroll::toCenter);
    controller->showHistoryAround(all[70], 5, 5, ContextScroll::toCenter);
    settle();
    EXPECT_EQ(contextIdsOf(controller->results()), span(65, 75));
    // One second is well past the 600 ms at which the blink is due, so a timer left over from the
    // first open would show up in the lists.
    clock->advance(1s);
    EXPECT_EQ(scrolls, QList<qint64>{all[70].id});
    EXPECT_EQ(blinks, QList<qint64>{all[70].id});
}

TEST_F(ResultsControllerContextTest, ALookUpSupersededByAnotherOpenIsDropped) {
    start(40);
    // Opening by id first has to fetch the event. Holding that call keeps the look-up unfinished
    // while the second open, which already has its row, goes ahead.
    scratch.gated->hold("fetchEvent");
    controller->showHistoryAroundEvent({.eventId = all[10].id, .limitBefore = 3, .limitAfter = 3});
    // Waiting until the call is really held makes the order certain; without it the second open
    // could come before the look-up had started.
    ASSERT_TRUE(scratch.gated->waitUntilHeld());
    controller->showHistoryAround(all[30], 3, 3, ContextScroll::none);
    scratch.gated->release();
    settle();
    // Three rows on each side of 30. The look-up for row 10 finishes after the release and must
    // not replace them.
    EXPECT_EQ(contextIdsOf(controller->results()), span(27, 33));
    clock->advance(1s);
    EXPECT_TRUE(scrolls.isEmpty()) << "no scroll was asked for";
}

TEST_F(ResultsControllerContextTest, LeavingWhileAPageIsInFlightDropsThePage) {
    start(100);
    open(50, 10, 10);
    scratch.gated->hold("fetchContextEvents");
    controller->loadMoreIfNeeded(controller->results().first());
    ASSERT_TRUE(scratch.gated->waitUntilHeld());
    // The history is left before the gate opens, so the page of 30 newer rows arrives with no
    // history to join. The list has to be the recent one, without those rows added.
    controller->exitContextHistory();
    scratch.gated->release();
    settle();
    EXPECT_FALSE(controller->isShowingContext());
    EXPECT_EQ(contextIdsOf(controller->results()), span(0, 29));
}

TEST_F(ResultsControllerContextTest, ModeChangesReopenAroundTheSameCentreAndLeavingRestoresWhatWasBefore) {
    start(100);
    // Set to true so that the restored value can be told from the false that holds while a history
    // is shown.
    controller->setDedupeAdjacentEnabled(true);
    open(50, 10, 10);
    // The token grows with each new session, so an equal token means that nothing was reopened.
    const qint64 session = controller->contextSessionToken();

    // The same sort mode again: nothing reloads.
    const int calls = scratch.gated->calls("fetchContextEvents");
    controller->setSortMode(controller->sortMode());
    settle();
    EXPECT_EQ(scratch.gated->calls("fetchContextEvents"), calls);
    EXPECT_EQ(controller->contextSessionToken(), session);
    EXPECT_EQ(controller->searchState(), SearchLoadState::idle);

    // Another filter: 30 and 30 around the same centre, in a new session.
    controller->setFilterMode(ClipFilterMode::text);
    settle();
    EXPECT_TRUE(controller->isShowingContext());
    EXPECT_GT(controller->contextSessionToken(), session);
    // The reopening uses 30 rows on each side, not the 10 of the first open. All clips are texts,
    // so the filter hides none.
    EXPECT_EQ(contextIdsOf(controller->results()), span(20, 80));
    EXPECT_FALSE(controller->dedupeAdjacentEnabled());

    // The reopening happened while folding was already off. Had it saved that state again, leaving
    // would restore false here.
    controller->exitContextHistory();
    settle();
    EXPECT_TRUE(controller->dedupeAdjacentEnabled()) << "the folding of before the first entry";
    EXPECT_EQ(controller->searchQuery(), QString());
}

TEST_F(ResultsControllerContextTest, TypingLeavesTheHistoryAndSearchesTheTypedQuery) {
    start(50);
    open(25, 5, 5);
    controller->setSearchQuery(QStringLiteral("clip item 7"));
    // Typing is committed only after a delay on the manual clock; 150 ms is enough for it.
    clock->advance(150ms);
    settle();
    EXPECT_FALSE(controller->isShowingContext());
    EXPECT_TRUE(controller->dedupeAdjacentEnabled());
    EXPECT_EQ(controller->committedSearchQuery(), QStringLiteral("clip item 7"));
}

TEST_F(ResultsControllerContextTest, NewerCapturesArriveOnlyThroughGrowingAtTheTop) {
    start(40);
    open(20, 10, 10);
    ASSERT_EQ(contextIdsOf(controller->results()), span(10, 30));
    // The base time puts both clips ahead of the numbered ones, and the second is the newer of the
    // two.
    scratch.add({QStringLiteral("fresh one"), QStringLiteral("fresh two")}, 5'000'000);
    controller->refreshRecentResultsIfIdle();
    settle();
    EXPECT_EQ(contextIdsOf(controller->results()), span(10, 30)) << "the idle refresh skips the history";
    controller->loadMoreIfNeeded(controller->results().first());
    settle();
    const QList<ClipListItem>& rows = controller->results();
    // One page at the top brings the ten older clips not yet loaded and the two fresh ones, on top
    // of the 21 shown: 33 rows.
    ASSERT_EQ(rows.size(), 33);
    EXPECT_EQ(rows[0].textContent, QStringLiteral("fresh two"));
    EXPECT_EQ(rows[1].textContent, QStringLiteral("fresh one"));
    EXPECT_EQ(contextIdsOf(rows.mid(2)), span(0, 30));
}

TEST_F(ResultsControllerContextTest, NothingOpensWhileLockedOrForAGoneEvent) {
    start(20);
    const QList<qint64> before = contextIdsOf(controller->results());
    controller->setUnlocked(false);
    // Both ways of opening are tried while locked. The count of zero below shows that the look-up
    // by id is refused before it reaches the store.
    open(5, 3, 3);
    controller->showHistoryAround(all[5], 3, 3, ContextScroll::toCenter);
    EXPECT_FALSE(controller->isShowingContext());
    EXPECT_EQ(scratch.gated->calls("fetchEvent"), 0);
    controller->setUnlocked(true);
    // No event has this id. The look-up runs but finds nothing, and the list on screen stays as it
    // was.
    controller->showHistoryAroundEvent({.eventId = 999'999});
    settle();
    EXPECT_FALSE(controller->isShowingContext());
    EXPECT_EQ(contextIdsOf(controller->results()), before);
}

}  // namespace
}  // namespace kavra::test
