// The result list on a real plain store, its timers on a virtual clock and
// one chosen store call held at a gate when a case needs a search in flight.
// The suite runs under a QGuiApplication with the store's GUI-thread guard
// armed, so any store call made on the GUI thread aborts it.
#include "ViewModels/ResultsController.h"

#include "Services/Storage/StoreTestSupport.h"
#include "ViewModels/ResultsTestSupport.h"
#include "fakes/ManualTimerSource.h"
#include "support/TestApplication.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace std::chrono_literals;

namespace kavra::test {
namespace {

// Takes a ResultsController through searching, paging, folding, removing and failing, and compares
// its rows with what the store itself returns. Text reaches the store through a 150 ms debounce,
// or at once through performSearch; the call runs on a runner, a first batch of up to 30 rows is
// applied on the test thread, and a top-up fills the cache to 120. Call counts, states and tokens
// show whether a late or repeated load changed anything. A case must pump events to see results,
// and must open the gate before it drains the runners.
const bool resultsControllerGui = requestGuiApplication();

// Repeats and order are kept, so comparing two of these lists checks count, order and identity at
// once, though not the contents of the rows.
QList<qint64> idsOf(const QList<ClipListItem>& rows) {
    QList<qint64> ids;
    for (const ClipListItem& row : rows) ids.append(row.id);
    return ids;
}

class ResultsControllerTest : public ::testing::Test {
protected:
    // The controller starts without a store and locked, because some cases test just those states;
    // the others fill the store and then call bindAndUnlock.
    void SetUp() override {
        controller = std::make_unique<ResultsController>(
            30, 120, ResultsControllerOptions{.timerSource = clock, .runners = runners});
        // Both callbacks hold a pointer to the fixture, which is fine because TearDown destroys
        // the controller before the fixture goes.
        controller->onResultsChanged = [this] { ++resultsChanges; };
        controller->onStoreReadFailed = [this](const ClipStoreError& error) { failures.push_back(error); };
    }

    void TearDown() override {
        // A case that ends early at an ASSERT may leave a call at the gate, and waitForDone would
        // then never return.
        if (scratch.gated) scratch.gated->release();
        runners->waitForDone();
        QCoreApplication::processEvents();
        controller.reset();
    }

    void bindAndUnlock() {
        controller->setStore(scratch.gated, 1);
        controller->setUnlocked(true);
    }

    // Lets every store call finish and every posted result apply, as often
    // as applying starts more work.
    void settle() {
        // The clock stands still here, so a debounced search that is not yet due does not start.
        // As with any drain, no call may be held at the gate.
        for (int i = 0; i < 12; ++i) {
            runners->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    void typeAndWait(const QString& text) {
        controller->setSearchQuery(text);
        // Exactly the debounce, so the search starts on this step.
        clock->advance(150ms);
        settle();
    }

    // Scrolls to the end of the list until a page adds nothing.
    void scrollToEnd() {
        // The guard turns an endless list into a failed test instead of a hang. At 30 rows a
        // round, 40,000 matches need about 1,334 rounds, well below it.
        for (int guard = 0; guard < 5000; ++guard) {
            const qsizetype before = controller->results().size();
            if (controller->searchResults().isEmpty()) return;
            // The request names the last visible row, taken from the folded list.
            controller->loadMoreIfNeeded(controller->searchResults().last());
            settle();
            // Progress is measured on the unfolded rows, since a page made up of repeats would add
            // nothing to the folded list although more may follow. An unchanged count ends the
            // loop only when no search is running.
            if (controller->results().size() == before && !controller->isSearching()) return;
        }
        ADD_FAILURE() << "the list kept growing";
    }

    ScratchStore scratch;
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    std::shared_ptr<StoreWorkRunners> runners = std::make_shared<StoreWorkRunners>(2);
    std::unique_ptr<ResultsController> controller;
    // GoogleTest builds a new fixture for each test, so this count and the failures below start
    // empty every time.
    int resultsChanges = 0;
    std::vector<ClipStoreError> failures;
};

TEST_F(ResultsControllerTest, ANewListIsEmptyIdleAndUnbound) {
    EXPECT_TRUE(controller->results().isEmpty());
    EXPECT_EQ(controller->searchState(), SearchLoadState::idle);
    EXPECT_EQ(controller->resultsIdentityToken(), 0);
    EXPECT_EQ(controller->searchSessionToken(), 0);
    EXPECT_EQ(controller->resultsResetToken(), 0);
    EXPECT_EQ(controller->contextSessionToken(), 0);
    // The fold is on from the start, so searchResults can be shorter than results unless a case
    // turns it off.
    EXPECT_TRUE(controller->dedupeAdjacentEnabled());
    EXPECT_EQ(controller->sortMode(), ClipSortMode::lastActivity);
    EXPECT_EQ(controller->filterMode(), ClipFilterMode::all);
    EXPECT_EQ(controller->pagination().initialSearchBatchSize, 30);
    EXPECT_EQ(controller->pagination().searchFetchLimit, 120);
    EXPECT_FALSE(controller->canActOnDisplayedResults());
}

TEST_F(ResultsControllerTest, KeystrokesUnder150msApartRunOneSearchForTheLastText) {
    scratch.add({QStringLiteral("alpha one"), QStringLiteral("alphabet soup"), QStringLiteral("beta")});
    bindAndUnlock();
    // Three keys 100 ms apart take 300 ms, twice the debounce, and still start nothing, because
    // each key restarts the wait.
    for (const char* text : {"alp", "alph", "alpha"}) {
        controller->setSearchQuery(QString::fromLatin1(text));
        clock->advance(100ms);
        settle();
    }
    EXPECT_EQ(scratch.gated->searchCalls(), 0);
    // 100 ms have passed since the last key. These 49 make 149 and must not start a search; the
    // next one makes 150 and must.
    clock->advance(49ms);
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), 0);
    clock->advance(1ms);
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), 1);
    EXPECT_EQ(controller->committedSearchQuery(), QStringLiteral("alpha"));
    // "alphabet soup" counts as a match for "alpha" too, hence two rows.
    EXPECT_EQ(controller->results().size(), 2);
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    EXPECT_TRUE(controller->canActOnDisplayedResults());

    // The same text again runs nothing.
    controller->setSearchQuery(QStringLiteral("alpha"));
    // A full second leaves ample time for a search that unchanged text might have armed.
    clock->advance(1s);
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), 1);
}

TEST_F(ResultsControllerTest, AKeystrokeWhileASearchRunsCancelsItAndItsBatchIsNeverApplied) {
    scratch.add({QStringLiteral("alpha one"), QStringLiteral("beta one"), QStringLiteral("beta two")});
    bindAndUnlock();
    int appliedForAlpha = 0;
    // Commits are counted as they happen, because a brief commit of "alpha" would be overwritten
    // by "beta" and could not be seen at the end.
    QObject::connect(controller.get(), &ResultsController::committedSearchQueryChanged, [&] {
        if (controller->committedSearchQuery() == QStringLiteral("alpha")) ++appliedForAlpha;
    });
    // Holding the preparation stops the search before it has any rows, so the state must still be
    // the one for the first batch.
    scratch.gated->hold("prepareSearchContext");
    controller->setSearchQuery(QStringLiteral("alpha"));
    clock->advance(150ms);
    ASSERT_TRUE(scratch.gated->waitUntilHeld());
    EXPECT_EQ(controller->searchState(), SearchLoadState::loadingFirstBatch);
    ASSERT_EQ(scratch.gated->executions().size(), 1u);
    EXPECT_FALSE(scratch.gated->executions()[0]->isCancelled());

    controller->setSearchQuery(QStringLiteral("beta"));
    clock->advance(150ms);
    // The held store call sees its context cancelled once the next search starts.
    EXPECT_TRUE(scratch.gated->executions()[0]->isCancelled());
    // Only now may the cancelled call return; its outcome arrives when the newer search is already
    // the current one.
    scratch.gated->release();
    settle();
    EXPECT_EQ(appliedForAlpha, 0);
    EXPECT_EQ(controller->committedSearchQuery(), QStringLiteral("beta"));
    EXPECT_EQ(controller->results().size(), 2);
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    EXPECT_FALSE(controller->isShowingStaleSearchResults());
}

TEST_F(ResultsControllerTest, ADirectSearchSkipsItsDebouncedEcho) {
    scratch.add({QStringLiteral("gamma ray"), QStringLiteral("delta")});
    bindAndUnlock();
    controller->performSearch(QStringLiteral("gamma"));
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), 1);
    EXPECT_EQ(controller->searchQuery(), QStringLiteral("gamma"));
    // performSearch also wrote the text into the field, and that change alone would start a second
    // search after the debounce. The second on the clock gives it the chance.
    clock->advance(1s);
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), 1);
    // The text already in the field: one search, and nothing suppressed afterwards.
    controller->performSearch(QStringLiteral("gamma"));
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), 2);
    // The call above changed nothing in the field, so there was no echo to skip. A suppression
    // left over from it would swallow this search and keep the count at 2.
    controller->setSearchQuery(QStringLiteral("delta"));
    clock->advance(150ms);
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), 3);
    EXPECT_EQ(controller->committedSearchQuery(), QStringLiteral("delta"));
}

TEST_F(ResultsControllerTest, BlankAndUnrunnableQueriesMakeNoSearchCall) {
    scratch.add({QStringLiteral("alpha"), QStringLiteral("beta")});
    bindAndUnlock();
    // Spaces alone count as no query, so the recent history is loaded instead and the telemetry
    // stays at its defaults.
    typeAndWait(QStringLiteral("   "));
    EXPECT_EQ(scratch.gated->searchCalls(), 0);
    EXPECT_EQ(controller->searchState(), SearchLoadState::idle);
    EXPECT_EQ(controller->lastSearchTelemetry(), SearchTelemetrySnapshot{});
    EXPECT_EQ(controller->results().size(), 2);  // the recent history
    EXPECT_GE(scratch.gated->calls("fetchRecentEvents"), 1);

    // The blank query has already moved both tokens, so the next step is measured from here.
    const qint64 sessions = controller->searchSessionToken();
    const qint64 resets = controller->resultsResetToken();
    // Two characters are too few to search for. The query is still committed, with no rows and a
    // complete state, and it counts as a new session with a reset list, so the rows of the query
    // before do not linger.
    typeAndWait(QStringLiteral("ab"));
    EXPECT_EQ(scratch.gated->searchCalls(), 0);
    EXPECT_TRUE(controller->results().isEmpty());
    EXPECT_EQ(controller->committedSearchQuery(), QStringLiteral("ab"));
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    EXPECT_FALSE(controller->isShowingStaleSearchResults());
    EXPECT_EQ(controller->searchSessionToken(), sessions + 1);
    EXPECT_EQ(controller->resultsResetToken(), resets + 1);
}

TEST_F(ResultsControllerTest, TwoHundredMatchesShowAFirstPageThenCache120) {
    scratch.addNumbered(QStringLiteral("delta"), 200);
    bindAndUnlock();
    // Holding the top-up freezes the state between first batch and full cache. The wait for it has
    // to pump events: the batch is applied on this thread, and without that the top-up would not
    // begin.
    scratch.gated->hold("searchEventsPage");
    controller->performSearch(QStringLiteral("delta"));
    // The top-up starts once the first batch was applied on this thread.
    ASSERT_TRUE(pumpUntil([&] { return scratch.gated->isHeld(); }));
    EXPECT_EQ(controller->searchState(), SearchLoadState::showingPartialResults);
    EXPECT_EQ(controller->results().size(), 30);
    // The total is set only when the whole search has ended, so it is still absent while the first
    // batch already has its time.
    EXPECT_FALSE(controller->lastSearchTelemetry().totalDurationMs);
    EXPECT_TRUE(controller->lastSearchTelemetry().firstBatchDurationMs);
    EXPECT_TRUE(controller->shouldShowSearchLoadingFooter());
    scratch.gated->release();
    settle();
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    // The top-up fills the cache, not the view: 30 rows stay on display while 120 are kept ready
    // for scrolling. With 200 matches, 80 are still in the store, so there is more to fetch.
    EXPECT_EQ(controller->results().size(), 30);
    EXPECT_EQ(controller->pagination().fullSearchResults.size(), 120);
    EXPECT_TRUE(controller->pagination().searchHasMore);
    const SearchTelemetrySnapshot& telemetry = controller->lastSearchTelemetry();
    EXPECT_EQ(telemetry.query, QStringLiteral("delta"));
    EXPECT_EQ(telemetry.firstBatchCount, 30);
    EXPECT_EQ(telemetry.cachedResultCount, 120);
    EXPECT_EQ(telemetry.initialBatchLimit, 30);
    EXPECT_EQ(telemetry.finalLimit, 120);
    ASSERT_TRUE(telemetry.totalDurationMs);
    EXPECT_GE(*telemetry.totalDurationMs, *telemetry.firstBatchDurationMs);
    EXPECT_FALSE(controller->shouldShowSearchLoadingFooter());

    // Telemetry keeps its keys through JSON.
    EXPECT_EQ(SearchTelemetrySnapshot::fromJson(telemetry.toJson()), telemetry);
    EXPECT_EQ(SearchTelemetrySnapshot::fromJson(SearchTelemetrySnapshot{}.toJson()), SearchTelemetrySnapshot{});
    // Unset durations are left out of the JSON altogether, and reading it back must restore them
    // as unset.
    EXPECT_FALSE(SearchTelemetrySnapshot{}.toJson().contains("DurationMs"));
    // A record that lacks its other fields is refused with an exception, not filled up with
    // defaults.
    EXPECT_THROW(SearchTelemetrySnapshot::fromJson(QByteArray(R"({"query":"x"})")), RecordDecodeError);
}

// The first batch may come from a preparation stopped as soon as it was
// settled; the batch, its top-up and the scroll to the end are still those of
// the whole preparation, on a history whose rows are not in content order and
// whose matches cross the candidate batches.
TEST_F(ResultsControllerTest, AFirstBatchFromAStoppedPreparationIsTheWholeOnesAndSoIsTheRest) {
    const auto event = [](ClipEventType type, qint64 time, const QString& appName) {
        MigratableEvent made;
        made.type = type;
        made.time = time;
        made.appName = appName;
        return made;
    };
    QList<MigratableClip> clips;
    // Every fifth clip, from index 1 on, holds the search word, which makes 300 of 1,500. The
    // copies are ten time units apart, in the order of the clips.
    for (int i = 0; i < 1500; ++i) {
        MigratableClip clip;
        clip.text = QStringLiteral("clip %1%2").arg(i).arg(i % 5 == 1 ? QStringLiteral(" harvest") : QString());
        const qint64 time = 1'000'000 + 10 * i;
        clip.events = {event(ClipEventType::copy, time, QStringLiteral("Notes"))};
        // Every third clip gets a paste up to 3,000 units after its copy, which mixes the rows.
        // Clip 6 is copied at 1'000'060 and pasted 2,515 units later, at 1'002'575, after the
        // copies of all clips up to 257.
        if (i % 3 == 0)
            clip.events.append(event(ClipEventType::paste, time + 1 + (i * 7919) % 3000, QStringLiteral("Mail")));
        clips.append(clip);
    }
    const SearchQueryPlan plan = buildSearchQueryPlan(QStringLiteral("harvest"), SearchExperienceMode::rich);
    const auto sort = ClipSortMode::lastActivity;
    const auto filter = ClipFilterMode::all;
    QList<ClipListItem> firstBatch, topUp, everyMatch;
    scratch.withStore([&](ClipStore& store) {
        store.importBatch(clips, 0);
        // This overload takes the first batch size as well and may stop early. The check makes
        // sure that it does so on this history, as otherwise the case would compare a whole
        // preparation with itself. A failed ASSERT leaves only the lambda; everyMatch then stays
        // empty and the size check below ends the test.
        ASSERT_TRUE(store.prepareSearchContext(plan, sort, filter, 960, 30, nullptr).settledPrefix);
        // Without the batch size the preparation runs to its end, and the lists taken from it are
        // the reference for the controller.
        const SearchPreparedContext whole = store.prepareSearchContext(plan, sort, filter, 960, nullptr);
        firstBatch = store.searchEvents(plan, whole, 30, sort, filter, nullptr);
        // The page starts after the last row of the first batch and asks for 90 rows, which with
        // those 30 makes the cache limit of 120.
        topUp =
            store.searchEventsPage(plan, whole, SearchEventCursor(firstBatch.last()), 90, sort, filter, nullptr).items;
        // No cursor means from the top, and 5,000 is far above the number of matches, so a single
        // page holds them all.
        everyMatch = store.searchEventsPage(plan, whole, std::nullopt, 5000, sort, filter, nullptr).items;
    });
    // Each of the 300 matching clips has a copy, and the 100 among them with an index of 6, 21, 36
    // and so on also have a paste.
    ASSERT_EQ(everyMatch.size(), 300 + 100);

    bindAndUnlock();
    scratch.gated->hold("searchEventsPage");
    controller->performSearch(QStringLiteral("harvest"));
    ASSERT_TRUE(pumpUntil([&] { return scratch.gated->isHeld(); }));
    EXPECT_EQ(idsOf(controller->results()), idsOf(firstBatch));
    scratch.gated->release();
    settle();
    // The cache must join the two pieces without a gap or a repeat at row 30, even though the
    // first came from the stopped preparation.
    EXPECT_EQ(idsOf(controller->pagination().fullSearchResults), idsOf(firstBatch + topUp));
    EXPECT_TRUE(controller->pagination().searchHasMore);
    scrollToEnd();
    EXPECT_EQ(idsOf(controller->results()), idsOf(everyMatch));
    EXPECT_FALSE(controller->pagination().searchHasMore);
}

TEST_F(ResultsControllerTest, TwelveMatchesCompleteWithoutATopUp) {
    scratch.addNumbered(QStringLiteral("delta"), 12);
    bindAndUnlock();
    controller->performSearch(QStringLiteral("delta"));
    settle();
    EXPECT_EQ(controller->results().size(), 12);
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    // Twelve rows are fewer than the 30 asked for, so the store has no more to give and a top-up
    // would be wasted. The first batch is the whole search, hence the equal durations.
    EXPECT_EQ(scratch.gated->calls("searchEventsPage"), 0);
    EXPECT_FALSE(controller->pagination().searchHasMore);
    EXPECT_EQ(controller->lastSearchTelemetry().totalDurationMs,
              controller->lastSearchTelemetry().firstBatchDurationMs);
}

TEST_F(ResultsControllerTest, ASortChangeDuringTheFirstBatchDropsItAndRunsExactlyOneNewSearch) {
    scratch.addNumbered(QStringLiteral("delta"), 10);
    bindAndUnlock();
    // Rows have to be on display first, so that there is something to go stale when the new search
    // starts.
    controller->performSearch();  // the recent history
    settle();
    const QList<qint64> recent = idsOf(controller->results());
    scratch.gated->hold("prepareSearchContext");
    controller->performSearch(QStringLiteral("delta"));
    ASSERT_TRUE(scratch.gated->waitUntilHeld());
    controller->setSortMode(ClipSortMode::lastCopy);
    // The setter starts nothing itself; the new search waits for the next turn of the event loop.
    EXPECT_EQ(scratch.gated->searchCalls(), 1);
    QCoreApplication::processEvents();  // the next turn of the main queue
    // While the replacement is on its way the old rows stay up and are marked as stale, so the
    // list does not flash empty.
    EXPECT_TRUE(controller->isShowingStaleSearchResults());
    EXPECT_EQ(idsOf(controller->results()), recent);
    scratch.gated->release();
    settle();
    // One call for the search that was dropped and one for its replacement.
    EXPECT_EQ(scratch.gated->searchCalls(), 2);
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    EXPECT_EQ(controller->results().size(), 10);
    EXPECT_TRUE(controller->canActOnDisplayedResults());
}

TEST_F(ResultsControllerTest, WhileLockedNothingChanges) {
    scratch.addNumbered(QStringLiteral("delta"), 5);
    // The store is bound, so only the lock can be what stops the loads below.
    controller->setStore(scratch.gated, 1);
    const qint64 identity = controller->resultsIdentityToken();
    controller->setSearchQuery(QStringLiteral("delta"));
    // This lets a debounced search fall due; the next two calls try the direct search and the
    // refresh of the recent history.
    clock->advance(1s);
    controller->performSearch();
    controller->refreshRecentResults();
    settle();
    EXPECT_EQ(controller->searchState(), SearchLoadState::idle);
    EXPECT_TRUE(controller->results().isEmpty());
    EXPECT_EQ(controller->resultsIdentityToken(), identity);
    EXPECT_EQ(scratch.gated->searchCalls(), 0);
    EXPECT_EQ(scratch.gated->calls("fetchRecentEvents"), 0);
}

TEST_F(ResultsControllerTest, AFailedLoadIsAStateOfItsOwnUntilALaterLoadSucceeds) {
    scratch.addNumbered(QStringLiteral("delta"), 40);
    bindAndUnlock();
    controller->performSearch();
    settle();
    ASSERT_EQ(controller->results().size(), 30);
    const ClipStoreError broken(ClipStoreErrorCode::step, QStringLiteral("disk I/O error"));
    // The argument is the number of rows that survive the failure: 0 when the load was to replace
    // the list, 30 when it was to extend it.
    const auto expectFailed = [&](qsizetype rows) {
        EXPECT_EQ(controller->searchState(), SearchLoadState::failed);
        EXPECT_EQ(controller->loadFailure(), QStringLiteral("disk I/O error"));
        EXPECT_EQ(controller->results().size(), rows);
        EXPECT_FALSE(controller->isSearching());
        EXPECT_FALSE(controller->isLoadingRecents());
        EXPECT_FALSE(controller->isShowingStaleSearchResults());
        EXPECT_FALSE(controller->shouldShowSearchLoadingFooter());
    };

    // A search that fails shows no rows of the query before, nor "no matches".
    scratch.gated->failNext("prepareSearchContext", broken);
    controller->performSearch(QStringLiteral("delta"));
    settle();
    // Each failure must be reported exactly once, so the count goes up by one per broken call
    // throughout the case.
    ASSERT_EQ(failures.size(), 1u);
    expectFailed(0);
    EXPECT_FALSE(controller->canActOnDisplayedResults());

    // The failure was armed for a single call, so the same query now succeeds, and that clears the
    // error text along with the state.
    controller->performSearch(QStringLiteral("delta"));
    settle();
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    EXPECT_FALSE(controller->loadFailure());
    EXPECT_EQ(controller->results().size(), 30);

    // The recent history: its first page, then a later page that keeps the rows it extends.
    scratch.gated->failNext("fetchRecentEvents", broken);
    // An empty query selects the recent history, so the armed failure hits its first page.
    controller->performSearch(QString());
    settle();
    ASSERT_EQ(failures.size(), 2u);
    expectFailed(0);
    controller->refreshRecentResults();
    settle();
    EXPECT_EQ(controller->searchState(), SearchLoadState::idle);
    EXPECT_FALSE(controller->loadFailure());
    ASSERT_EQ(controller->results().size(), 30);
    scratch.gated->failNext("fetchRecentEventsAfter", broken);
    // Later pages of the history come from a store call of their own, which is why that call is
    // the one armed.
    controller->loadMoreIfNeeded(controller->searchResults().last());
    settle();
    ASSERT_EQ(failures.size(), 3u);
    expectFailed(30);
    // No page is asked again until a new load.
    controller->loadMoreIfNeeded(controller->searchResults().last());
    settle();
    // If scrolling could ask again, each movement at the end of the list would repeat the failing
    // call and its report.
    EXPECT_EQ(failures.size(), 3u);
    EXPECT_EQ(controller->results().size(), 30);
    controller->performSearch();
    settle();
    EXPECT_EQ(controller->searchState(), SearchLoadState::idle);
    EXPECT_EQ(controller->results().size(), 30);
}

// Writing the history dominates this case under the sanitizers, so CI scrolls
// through 2,000 matches; KAVRA_TEST_MATCHES=40000 runs the full length.
TEST_F(ResultsControllerTest, EveryMatchScrollsIntoViewOnceInTheStoresOrder) {
    // An unset variable or one that is not a number reads as 0, so both fall back to 2,000.
    const int matches = qEnvironmentVariableIntValue("KAVRA_TEST_MATCHES") > 0
                            ? qEnvironmentVariableIntValue("KAVRA_TEST_MATCHES")
                            : 2000;
    scratch.addNumbered(QStringLiteral("omega"), matches);
    bindAndUnlock();
    controller->performSearch(QStringLiteral("omega"));
    settle();
    scrollToEnd();
    QList<ClipListItem> expected;
    scratch.withStore([&](ClipStore& store) {
        // Every clip matches the query, so the recent history in the same sort order is the
        // expected list. The limit of 50,000 also bounds the setting: with more matches than that
        // the list would come back short and the size check would fail.
        expected = store.fetchRecentEvents(50000, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
    });
    ASSERT_EQ(expected.size(), matches);
    const QList<qint64> shown = idsOf(controller->results());
    // A set drops repeats, so equal sizes mean that no row was shown twice.
    EXPECT_EQ(std::set<qint64>(shown.begin(), shown.end()).size(), static_cast<size_t>(shown.size()));
    EXPECT_EQ(shown, idsOf(expected));
    EXPECT_FALSE(controller->pagination().searchHasMore);
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
}

TEST_F(ResultsControllerTest, AnExpansionPageThatDoesNotAdvanceEndsTheSearch) {
    for (const bool repeatLastRow : {false, true}) {
        SCOPED_TRACE(repeatLastRow ? "repeats the last row" : "empty with more to come");
        // Each round has its own store, so the page rewrite of one round does not reach into the
        // next.
        ScratchStore local;
        local.addNumbered(QStringLiteral("delta"), 200);
        controller->setStore(local.gated, 2);
        controller->setUnlocked(true);
        controller->performSearch(QStringLiteral("delta"));
        settle();
        // The cache has to be full and the store still have rows, since only then does scrolling
        // past the cached ones ask the store for a further page.
        ASSERT_EQ(controller->pagination().fullSearchResults.size(), 120);
        const ClipListItem lastCached = controller->pagination().fullSearchResults.last();
        // The row is captured by value because the rewrite runs later, when the store answers. In
        // both variants the page claims that more will follow although it brings nothing new.
        local.gated->rewritePages([repeatLastRow, lastCached](SearchEventsPage& page) {
            page.items.clear();
            if (repeatLastRow) page.items.append(lastCached);
            page.hasMore = true;
        });
        const int pagesBefore = local.gated->calls("searchEventsPage");
        scrollToEnd();
        EXPECT_FALSE(controller->pagination().searchHasMore);
        // One useless page is enough to end the search. Trusting its hasMore would send the same
        // request again at every scroll.
        EXPECT_EQ(local.gated->calls("searchEventsPage"), pagesBefore + 1);
        EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
        EXPECT_FALSE(controller->isSearching());
        // The local store ends with this round, so running work is finished and the controller is
        // unbound before that.
        runners->waitForDone();
        controller->setStore(nullptr, 3);
    }
}

TEST_F(ResultsControllerTest, TheRecentHistoryPagedThroughEqualsTheStoresList) {
    scratch.addNumbered(QStringLiteral("note"), 1000);
    bindAndUnlock();
    controller->performSearch();
    settle();
    EXPECT_EQ(controller->results().size(), 30);
    EXPECT_EQ(controller->resultsResetToken(), 2);  // setStore's reset, then the first page
    scrollToEnd();
    QList<ClipListItem> expected;
    scratch.withStore([&](ClipStore& store) {
        expected = store.fetchRecentEvents(2000, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
    });
    EXPECT_EQ(idsOf(controller->results()), idsOf(expected));
    // The offset has counted every row once, so it equals the size of the history.
    EXPECT_EQ(controller->pagination().recentOffset, 1000);
}

TEST_F(ResultsControllerTest, RemovingAClipDuringASearchKeepsTheRestAndDropsTheLateBatch) {
    scratch.add({QStringLiteral("delta one"), QStringLiteral("delta two"), QStringLiteral("delta three")});
    bindAndUnlock();
    controller->performSearch(QStringLiteral("delta"));
    settle();
    ASSERT_EQ(controller->results().size(), 3);
    // Removal goes by content, so every row of that clip has to go, not just the one row with this
    // id.
    const qint64 removed = controller->results().first().contentId;
    scratch.gated->hold("prepareSearchContext");
    controller->performSearch();  // the same query again, held in the store
    ASSERT_TRUE(scratch.gated->waitUntilHeld());
    controller->removeItems(removed);
    // The removal ends the pending search at once, while its store call is still held. The
    // remaining rows become the final result and are no longer marked stale.
    EXPECT_EQ(controller->searchState(), SearchLoadState::complete);
    EXPECT_EQ(controller->results().size(), 2);
    EXPECT_FALSE(controller->isShowingStaleSearchResults());
    // Taken after the removal, so a late batch that was applied after all would show as a change.
    // That search began before the removal, and its rows could bring the clip back.
    const qint64 resets = controller->resultsResetToken();
    scratch.gated->release();
    settle();
    EXPECT_EQ(controller->results().size(), 2);
    EXPECT_EQ(controller->resultsResetToken(), resets);
    for (const ClipListItem& row : controller->results()) EXPECT_NE(row.contentId, removed);
}

TEST_F(ResultsControllerTest, ReleasingWithAQueryResetEmptiesEverythingAndSkipsTheEcho) {
    scratch.addNumbered(QStringLiteral("delta"), 50);
    bindAndUnlock();
    controller->performSearch(QStringLiteral("delta"));
    settle();
    ASSERT_FALSE(controller->results().isEmpty());
    const int searches = scratch.gated->searchCalls();
    const int changes = resultsChanges;
    const qint64 identity = controller->resultsIdentityToken();
    // Everything is emptied in one step: the identity token and the change callback each move
    // once, so a view does not see a half-emptied list.
    controller->releaseTransientResults(QueryReset::clear);
    EXPECT_TRUE(controller->searchQuery().isEmpty());
    EXPECT_TRUE(controller->results().isEmpty());
    EXPECT_TRUE(controller->searchResults().isEmpty());
    EXPECT_TRUE(controller->committedSearchQuery().isEmpty());
    EXPECT_EQ(controller->searchState(), SearchLoadState::idle);
    EXPECT_EQ(controller->lastSearchTelemetry(), SearchTelemetrySnapshot{});
    EXPECT_TRUE(controller->pagination().showingRecents());
    EXPECT_EQ(controller->resultsIdentityToken(), identity + 1);
    EXPECT_EQ(resultsChanges, changes + 1);
    clock->advance(1s);
    settle();
    // The emptied field's debounced search does not run.
    EXPECT_EQ(scratch.gated->searchCalls(), searches);
    // Going back to an empty query would normally load the recent history, but a release must not
    // fetch anything.
    EXPECT_EQ(scratch.gated->calls("fetchRecentEvents"), 0);
    // Again with an empty field: no suppression is left behind.
    controller->releaseTransientResults(QueryReset::clear);
    controller->setSearchQuery(QStringLiteral("delta"));
    clock->advance(150ms);
    settle();
    EXPECT_EQ(scratch.gated->searchCalls(), searches + 1);
    // The next search starts from the default limit.
    EXPECT_EQ(controller->pagination().searchFetchLimit, 120);
}

ClipListItem row(qint64 id, qint64 contentId, std::optional<QString> bundle, std::optional<QString> name) {
    ClipListItem item;
    item.id = id;
    item.contentId = contentId;
    item.appBundle = std::move(bundle);
    item.appName = std::move(name);
    // Were the fold to add to an existing count instead of starting at 1, this 7 would show up in
    // the expected numbers.
    item.duplicateCount = 7;  // ignored by the fold
    return item;
}

// The key is the content id with the bundle, or with the name if there is no bundle, or with empty
// text if there is neither; case counts. The first row of a key keeps its id and its place.
TEST(ResultsControllerFoldTest, RowsFoldByContentAndApplicationKey) {
    const std::optional<QString> none;
    struct Case {
        const char* name;
        QList<ClipListItem> input;
        QList<std::pair<qint64, int>> want;  // kept id, duplicate count
    };
    const QString a = QStringLiteral("com.a");
    // In the third case rows 1, 3 and 4 share a key and fold into row 1 with a count of 3,
    // although row 2 stands between them. An empty bundle is still a bundle: its row ignores the
    // name Notes and folds with the row that has neither.
    const Case cases[] = {
        {"empty", {}, {}},
        {"two applications", {row(1, 5, a, none), row(2, 5, QStringLiteral("com.b"), none)}, {{1, 1}, {2, 1}}},
        {"three copies apart",
         {row(1, 5, a, none), row(2, 6, a, none), row(3, 5, a, none), row(4, 5, a, none)},
         {{1, 3}, {2, 1}}},
        {"by name without a bundle",
         {row(1, 5, none, QStringLiteral("Notes")), row(2, 5, none, QStringLiteral("Notes"))},
         {{1, 2}}},
        {"bundle equals name",
         {row(1, 5, a, none), row(2, 5, none, a), row(3, 5, none, QStringLiteral("Other"))},
         {{1, 2}, {3, 1}}},
        {"neither", {row(1, 5, none, none), row(2, 5, none, none)}, {{1, 2}}},
        {"empty bundle is used as is",
         {row(1, 5, QString(), QStringLiteral("Notes")), row(2, 5, none, none)},
         {{1, 2}}},
        {"case differs", {row(1, 5, a, none), row(2, 5, QStringLiteral("COM.A"), none)}, {{1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ClipListItem> folded = ResultsController::dedupeByContentAndApp(c.input);
        QList<std::pair<qint64, int>> got;
        for (const ClipListItem& item : folded) got.append({item.id, item.duplicateCount});
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(ResultsControllerTest, TheFoldFollowsItsFlagAndTheActGateFollowsTheConfiguration) {
    scratch.add({QStringLiteral("same"), QStringLiteral("other")});
    // The same content copied again from the same application.
    scratch.add({QStringLiteral("same")}, 2'000'000);
    bindAndUnlock();
    controller->performSearch();
    settle();
    // Three events make three rows, but the two copies of "same" share content and application, so
    // the folded list has two.
    ASSERT_EQ(controller->results().size(), 3);
    EXPECT_EQ(controller->searchResults().size(), 2);
    EXPECT_EQ(controller->searchResults().first().duplicateCount, 2);
    EXPECT_TRUE(controller->canActOnDisplayedResults());
    // The flag only changes how the loaded rows are presented: the effect is there at once,
    // without a new load, and switching it back restores the fold.
    controller->setDedupeAdjacentEnabled(false);
    EXPECT_EQ(controller->searchResults().size(), 3);
    EXPECT_EQ(controller->searchResults().first().duplicateCount, 1);
    controller->setDedupeAdjacentEnabled(true);
    EXPECT_EQ(controller->searchResults().size(), 2);

    // Each change of the configuration makes the rows not actionable until
    // rows are committed for it.
    int gateSignals = 0;
    QObject::connect(controller.get(), &ResultsController::canActOnDisplayedResultsChanged, [&] { ++gateSignals; });
    struct Step {
        const char* name;
        std::function<void()> change;
        bool canAct;
    };
    // The steps build on each other and must keep their order. Nothing moves the clock or the
    // event queue between them, so no new rows are committed, and each answer compares the current
    // settings with those of the rows on display.
    const Step steps[] = {
        {"blank query counts as empty", [&] { controller->setSearchQuery(QStringLiteral("  ")); }, true},
        {"a query not yet searched", [&] { controller->setSearchQuery(QStringLiteral("same")); }, false},
        {"back to the shown query", [&] { controller->setSearchQuery(QString()); }, true},
        {"another filter", [&] { controller->setFilterMode(ClipFilterMode::images); }, false},
        {"the shown filter", [&] { controller->setFilterMode(ClipFilterMode::all); }, true},
        {"another search mode", [&] { controller->setSearchMode(SearchExperienceMode::plain); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(controller->canActOnDisplayedResults(), step.canAct);
    }
    // Starting from true, the expected answers change five times; the check asks for a lower bound
    // only.
    EXPECT_GE(gateSignals, 4);
    // A too-short query is not actionable even over its own (empty) commit.
    settle();
    typeAndWait(QStringLiteral("sa"));
    EXPECT_FALSE(controller->canActOnDisplayedResults());
    typeAndWait(QStringLiteral("same"));
    EXPECT_TRUE(controller->canActOnDisplayedResults());
}

TEST_F(ResultsControllerTest, RowsWhoseMatchTheirPreviewCannotShowAreHydrated) {
    // Twelve characters repeated 80 times put the match 960 characters into the text, too far in
    // for the preview to show it.
    const QString filler = QString(QStringLiteral("lorem ipsum ")).repeated(80);
    scratch.add({filler + QStringLiteral("zebracorn at the end"), QStringLiteral("zebracorn up front")});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    scratch.withStore([&](ClipStore& store) {
        MigratableClip clip;
        clip.kind = ClipKind::imageOnly;
        clip.imageData = png;
        clip.appName = QStringLiteral("Painter");
        MigratableEvent event;
        event.time = 3'000'000;
        event.appName = QStringLiteral("Painter");
        clip.events = {event};
        store.importBatch({clip}, 3'000'000);
    });
    bindAndUnlock();
    controller->performSearch(QStringLiteral("zebracorn"));
    settle();
    ASSERT_EQ(controller->results().size(), 2);
    for (const ClipListItem& item : controller->results()) {
        // The clip is recognised by its first word, since the order of the two rows is not what
        // this case is about.
        const bool late = item.textContent && item.textContent->startsWith(QStringLiteral("lorem"));
        EXPECT_EQ(item.isFullyHydrated, late) << item.textContent.value_or(QString()).toStdString();
        if (late) {
            // Only the complete text reaches this ending, so the check shows that the row really
            // was reloaded.
            EXPECT_TRUE(item.textContent->endsWith(QStringLiteral("zebracorn at the end")));
        }
    }
    // A single fetch means that the row whose preview already shows its match was left alone.
    EXPECT_EQ(scratch.gated->calls("fetchEvent"), 1);

    // The image clip has no text and is found through its application, so its preview has no match
    // to show. It is loaded in full as well, which brings the fetch count to 2.
    controller->performSearch(QStringLiteral("@Painter"));
    settle();
    ASSERT_EQ(controller->results().size(), 1);
    EXPECT_TRUE(controller->results().first().hasImage);
    EXPECT_TRUE(controller->results().first().isFullyHydrated);
    EXPECT_EQ(scratch.gated->calls("fetchEvent"), 2);
}

}  // namespace
}  // namespace kavra::test
