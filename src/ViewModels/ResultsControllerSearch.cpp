// The search pipeline: the debounces, direct and scheduled searches, the
// first batch and its top-up into the paging cache, and the telemetry.
#include "ViewModels/ResultsController.h"

#include "Services/Search/SearchQuery.h"
#include "Services/Security/EncryptionManager.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace kavra {

namespace {

// Each change of the query restarts both timers. With keys at 0, 100 and 200 ms, one search starts
// at 350 ms, while the shorter suggestion delay runs out after every key, at 80, 180 and 280 ms.
constexpr std::chrono::milliseconds searchDebounce{150};
constexpr std::chrono::milliseconds suggestionDebounce{80};

// A read error of a worker as a value: every exception is caught there, since
// one escaping a pool thread would end the program.
template <typename Body>
std::optional<ClipStoreError> catchReadError(Body&& body) {
    try {
        body();
    } catch (const ClipStoreError& error) {
        return error;
    } catch (const std::exception& error) {
        return ClipStoreError(ClipStoreErrorCode::step, QString::fromUtf8(error.what()));
    }
    // No value means the body ran to its end; whatever it had filled in before a throw stays in
    // the caller's variables.
    return std::nullopt;
}

}  // namespace

// What a search task captured when it started.
struct ResultsController::SearchTaskCapture {
    QString query;
    // Compared with searchRequestGeneration_ before anything is published; a difference means a
    // later search has begun.
    qint64 generation = 0;
    SearchQueryPlan plan;
    ClipSortMode sortMode = ClipSortMode::lastActivity;
    ClipFilterMode filterMode = ClipFilterMode::all;
    // The number of rows wanted after both steps. The first batch reads up to firstBatchLimit of
    // them and the top-up reads the rest.
    qint64 finalLimit = 0;
    qint64 firstBatchLimit = 0;
    QString searchKey;
    // Weak: only a store call holds the store, off the GUI thread.
    std::weak_ptr<ClipStoring> store;
    // The modes at the start. They can change before a new search has raised the generation, so
    // results are checked against both.
    SearchConfiguration configuration;
    // One handle serves the first batch and the top-up, so cancelling it stops whichever of the
    // two is under way.
    StoreTaskHandle task;
    // Started once in performSearch and never restarted, so the total time includes the first
    // batch.
    QElapsedTimer clock;
    // Filled by the first batch.
    QList<ClipListItem> firstHits;
    SearchPreparedContext preparedContext;
    std::optional<double> firstBatchDurationMs;
};

// Remembers the current query as already seen, so setting the same text again does not restart the
// suggestion timer. No search is started here.
void ResultsController::configureSearchDebounce() {
    // The suggestion debounce takes the current value too.
    lastSuggestionDebounceInput_ = searchQuery_;
    scheduleSuggestionDebounce();
}

// Each of the three parts compares with its own last value. A query that equals searchQuery_ can
// therefore still start a debounce that has not yet seen it.
void ResultsController::setSearchQuery(const QString& query) {
    if (query != searchQuery_) {
        searchQuery_ = query;
        emit searchQueryChanged();
        refreshDerivedFlags();
    }
    if (lastSearchDebounceInput_ != query) {
        lastSearchDebounceInput_ = query;
        // The timer reads this member when it fires, not a captured copy, and so delivers the
        // latest text.
        pendingDebouncedQuery_ = query;
        scheduleSearchDebounce();
    }
    if (lastSuggestionDebounceInput_ != query) {
        lastSuggestionDebounceInput_ = query;
        scheduleSuggestionDebounce();
    }
}

void ResultsController::scheduleSearchDebounce() {
    searchDebounceTimer_.cancel();
    searchDebounceTimer_ = timers_->singleShot(searchDebounce, this, [this] {
        // The timer has fired, so its handle is dropped before the search runs, as that may
        // schedule a new one.
        searchDebounceTimer_ = {};
        deliverDebouncedSearch(pendingDebouncedQuery_);
    });
}

void ResultsController::scheduleSuggestionDebounce() {
    suggestionDebounceTimer_.cancel();
    suggestionDebounceTimer_ = timers_->singleShot(suggestionDebounce, this, [this] {
        suggestionDebounceTimer_ = {};
        refreshAppSuggestions();
    });
}

void ResultsController::deliverDebouncedSearch(const QString& value) {
    // Taken and cleared in one step, so one suppression covers at most one delivery. After
    // performSearch("abc") the delivery of "abc" is swallowed; if the text has become "abcd" by
    // then, the values differ and the search runs.
    const std::optional<QString> suppressed = std::exchange(suppressedDebouncedQuery_, std::nullopt);
    if (suppressed && *suppressed == value) return;
    performSearch();
}

// Runs the search from the event loop, after the current handler has returned, so it sees the
// changes made in that handler. Calls are not merged: each one posts a search.
void ResultsController::scheduleSearchUpdate() {
    QMetaObject::invokeMethod(
        this, [this] { performSearch(); }, Qt::QueuedConnection);
}

void ResultsController::performSearch(const QString& query) {
    if (searchQuery_ != query) {
        // setSearchQuery starts the debounce for the new text, yet the search runs at once below.
        // Without this mark the same search would run a second time 150 ms later.
        suppressedDebouncedQuery_ = query;
        setSearchQuery(query);
    }
    performSearch();
}

// Searches again for the query in force. A blank query or a shown context has no search to repeat.
void ResultsController::rerunSearchIfShown() {
    if (!searchQuery_.trimmed().isEmpty() && !isShowingContext_) performSearch();
}

// The running steps hold their own copy of the handle and notice the cancellation through it;
// emptying the member marks that no search is current.
void ResultsController::cancelSearchTask() {
    if (searchTask_) searchTask_.cancel();
    searchTask_ = {};
}

// performSearch compares this key with the last one: the same query under the same modes keeps its
// fetch limit, while a change in any part resets it.
QString ResultsController::makeSearchKey(const QString& query, ClipSortMode sortMode, ClipFilterMode filterMode,
                                         SearchExperienceMode searchMode) {
    // Unit separators keep any query text apart from the modes.
    return query + QChar(0x1f) + rawValue(sortMode) + QChar(0x1f) + rawValue(filterMode) + QChar(0x1f) +
           rawValue(searchMode);
}

// Eight times the wanted rows, but at least 960: a limit of 50 gives 400 and is raised to 960, a
// limit of 200 gives 1600. The clamp keeps the narrowing to int in range.
int ResultsController::searchPreparedVerificationLimit(qint64 finalLimit) {
    return static_cast<int>(std::clamp<qint64>(std::max({8 * finalLimit, finalLimit, qint64{960}}), 0, INT_MAX));
}

// Lets a test hold back the top-up so that the partial state can be observed. Outside a test
// context, or when the variable is unset, malformed or above 10000, there is no delay.
std::optional<int> ResultsController::topUpDelayMs() const {
    if (!EncryptionManager::isTestContext()) return std::nullopt;
    const QByteArray raw = qgetenv("UITEST_SEARCH_TOP_UP_DELAY_MS");
    if (raw.isEmpty()) return std::nullopt;
    // Digits only, which rules out a sign that toInt would accept: "250" passes, "-5" and "1.5" do
    // not. A number too large for int is caught by ok below.
    for (char c : raw)
        if (c < '0' || c > '9') return std::nullopt;
    bool ok = false;
    const int value = raw.toInt(&ok);
    if (!ok || value > 10000) return std::nullopt;
    return value;
}

// Starts the search for the current query and modes. The cases are settled in order: a shown
// context, a blank query, a plan that cannot run, a missing store, and last a real search through
// runFirstBatch.
void ResultsController::performSearch() {
    if (!isUnlocked_) return;
    clearLoadFailure();
    if (isShowingContext_) {
        // The context was opened under this same query, so the user has not typed anything new and
        // the context stays. With unchanged modes only a leftover search has to be stopped.
        if (contextQuerySnapshot_ && *contextQuerySnapshot_ == searchQuery_) {
            if (contextConfiguration_ && *contextConfiguration_ == currentConfiguration()) {
                cancelSearchTask();
                setSearchState(SearchLoadState::idle);
                return;
            }
            // A mode changed: the same centre again under the new one.
            if (contextCenterItem_) {
                const ClipListItem center = *contextCenterItem_;
                showHistoryAround(center, 30, 30, ContextScroll::toCenter);
                return;
            }
        }
        // The context can no longer be kept, because the query differs from its snapshot or there
        // is no centre to rebuild it from. It is left, and the ordinary search goes on below.
        resetContextHistoryState(true, true);
    }
    cancelSearchTask();
    cancelSearchCacheExpansion();
    cancelSearchRowHydration();
    // Cursor and prepared context describe the former result. They go before the new search
    // starts, so paging cannot continue the old one in the meantime.
    searchPagingCursor_.reset();
    searchPreparedContext_.reset();
    // Advanced for blank and unusable queries too, so a late result of the search before is
    // recognised as outdated in those cases as well.
    const qint64 generation = ++searchRequestGeneration_;
    const QString query = searchQuery_;
    const SearchConfiguration configuration = currentConfiguration();
    const bool blank = query.trimmed().isEmpty();
    SearchQueryPlan plan = buildSearchQueryPlan(query, searchMode_);
    if (!blank) {
        // Makes a recent fetch still under way outdated, so its rows cannot replace the search
        // results. That fetch will then not clear its loading flag, so it is cleared here. For a
        // blank query refreshRecentResults does both itself.
        ++recentsRefreshGeneration_;
        setIsLoadingRecents(false);
    }
    const QString searchKey = makeSearchKey(query, sortMode_, filterMode_, searchMode_);
    if (searchKey != pagination_.lastSearchKey) pagination_.resetSearchLimit();
    const qint64 finalLimit = pagination_.searchFetchLimit;
    // A small first batch brings rows to the screen early. With a fetch limit of 200 and a batch
    // size of 50, 50 rows are read first and up to 150 by the top-up.
    const qint64 firstBatchLimit = std::min(pagination_.searchFetchLimit, pagination_.initialSearchBatchSize);
    isLoadingMore_ = false;

    if (blank) {
        setSearchState(SearchLoadState::idle);
        setTelemetry(SearchTelemetrySnapshot{});
        refreshRecentResults();
        notifyResultsChanged();
        return;
    }
    // A plan with nothing to run is answered without the store: an empty list committed as the
    // complete result of this query, so the rows of the query before do not stay under it.
    if (plan.isEmpty() || !plan.meetsExecutionRequirement) {
        pagination_.resetSearch(query, searchKey, {});
        setResults({});
        bumpSearchSessionToken();
        bumpResultsResetToken();
        setCommittedSearchQuery(query);
        commitResultsIdentity(configuration, std::nullopt);
        searchPagingCursor_.reset();
        searchPreparedContext_.reset();
        setTelemetry(SearchTelemetrySnapshot{});
        notifyResultsChanged();
        setSearchState(SearchLoadState::complete);
        setIsShowingStale(false);
        cancelSearchRowHydration();
        return;
    }
    // Only tests that a store is there before the loading state is shown; the worker takes its own
    // reference later.
    std::shared_ptr<ClipStoring> store = lockedStore();
    if (!store) {
        setSearchState(SearchLoadState::idle);
        setIsShowingStale(false);
        setTelemetry(SearchTelemetrySnapshot{});
        return;
    }
    // Released at once, since the capture made below keeps just a weak reference.
    store.reset();

    setSearchState(SearchLoadState::loadingFirstBatch);
    // The old rows stay until the first batch arrives and are marked as stale meanwhile.
    setIsShowingStale(!results_.isEmpty());
    setTelemetry(SearchTelemetrySnapshot{
        .query = query,
        .firstBatchDurationMs = std::nullopt,
        .totalDurationMs = std::nullopt,
        .firstBatchCount = 0,
        .cachedResultCount = 0,
        .initialBatchLimit = firstBatchLimit,
        .finalLimit = finalLimit,
    });
    auto capture = std::make_shared<SearchTaskCapture>();
    capture->query = query;
    capture->generation = generation;
    capture->plan = std::move(plan);
    capture->sortMode = sortMode_;
    capture->filterMode = filterMode_;
    capture->finalLimit = finalLimit;
    capture->firstBatchLimit = firstBatchLimit;
    capture->searchKey = searchKey;
    capture->store = store_;
    capture->configuration = configuration;
    capture->task = StoreTaskHandle::make();
    // A copy of the capture's handle. Comparing the two later tells a finishing search whether it
    // is still the current one.
    searchTask_ = capture->task;
    capture->clock.start();
    runFirstBatch(capture);
}

// Prepares the context and reads the first hits on a worker. The weak reference is locked here and
// moved into the job, so the controller keeps no strong one.
void ResultsController::runFirstBatch(const std::shared_ptr<SearchTaskCapture>& capture) {
    std::shared_ptr<ClipStoring> store = capture->store.lock();
    const SearchQueryPlan plan = capture->plan;
    const ClipSortMode sortMode = capture->sortMode;
    const ClipFilterMode filterMode = capture->filterMode;
    const int verificationLimit = searchPreparedVerificationLimit(capture->finalLimit);
    const int limit = static_cast<int>(capture->firstBatchLimit);
    QPointer<ResultsController> self(this);
    runners_->runCancellableSearchStoreWork<SearchInitialBatchResponse>(
        this, "search", capture->task,
        [store = std::move(store), plan, sortMode, filterMode, verificationLimit,
         limit](const std::shared_ptr<SearchExecutionContext>& execution) mutable {
            SearchInitialBatchResponse response;
            if (!store) return response;
            response.error = catchReadError([&] {
                // It may stop once the first batch is settled; the top-up then
                // prepares as far as its own rows need. (Stopped at the top-up's
                // rows instead, a search whose texts are all read, as in the
                // encrypted mode, showed its first rows up to twice as late.)
                response.preparedContext =
                    store->prepareSearchContext(plan, sortMode, filterMode, verificationLimit, limit, execution);
                // Thrown so that a failed preparation takes the same way out as a failed read; the
                // search below is then skipped.
                if (response.preparedContext.outcome == SearchOutcome::failed && response.preparedContext.error)
                    throw *response.preparedContext.error;
                response.hits =
                    store->searchEvents(plan, response.preparedContext, limit, sortMode, filterMode, execution);
            });
            // The worker's reference ends here, before the response travels back to the
            // controller.
            store.reset();
            return response;
        },
        [self, capture](std::optional<SearchInitialBatchResponse> response) {
            if (self) self->applyFirstBatch(capture, std::move(response));
        },
        failureOfJob(FailedLoad::firstLoad));
}

// Returns to idle when a step came back without a result. The generation check matters: a search
// already replaced must not reset the state its successor has set.
void ResultsController::abandonCurrentSearch(qint64 generation, bool clearPaging) {
    if (searchRequestGeneration_ != generation) return;
    setSearchState(SearchLoadState::idle);
    setIsShowingStale(false);
    searchTask_ = {};
    if (clearPaging) {
        // Only a missing first batch asks for this: without a first batch no top-up will follow to
        // serve a waiting append.
        pendingVisibleAppendAfterSearchExpansion_ = false;
        isLoadingMore_ = false;
    }
}

// Publishes the first hits and decides whether a top-up follows. A missing response, a cancelled
// task and an error are handled first, so the rest can rely on real hits.
void ResultsController::applyFirstBatch(const std::shared_ptr<SearchTaskCapture>& capture,
                                        std::optional<SearchInitialBatchResponse> response) {
    if (!response) {
        abandonCurrentSearch(capture->generation, true);
        return;
    }
    if (capture->task.isCancelled()) return;
    if (response->error) {
        // Shown as a failure, never as "no matches" nor as the rows of the query before.
        if (searchRequestGeneration_ != capture->generation) return;
        failLoad("search", *response->error, FailedLoad::firstLoad);
        return;
    }
    // Nanoseconds to milliseconds with the fraction kept: 12500000 ns becomes 12.5.
    const double firstBatchMs = static_cast<double>(capture->clock.nsecsElapsed()) / 1'000'000.0;
    const qint64 count = response->hits.size();
    // A full first batch suggests more rows. With limits of 50 and 200, 50 hits call for a top-up,
    // while 37 hits are already the whole result.
    const bool needsTopUp = capture->firstBatchLimit < capture->finalLimit && count >= capture->firstBatchLimit;
    // The top-up continues after the last of these hits and puts its own rows behind them.
    capture->firstHits = response->hits;
    capture->preparedContext = response->preparedContext;
    capture->firstBatchDurationMs = firstBatchMs;

    if (searchRequestGeneration_ == capture->generation && currentConfiguration() == capture->configuration) {
        // Without a top-up there may still be more: when both limits are 50 and 50 hits came back,
        // the fetch limit was reached, not the end of the matches.
        const bool hasMore = needsTopUp || count >= capture->finalLimit;
        // The pagination caches all hits and hands back the page to show, which can be shorter
        // than the batch.
        QList<ClipListItem> firstPage =
            pagination_.resetSearch(capture->query, capture->searchKey, response->hits, hasMore);
        setResults(std::move(firstPage));
        setCommittedSearchQuery(capture->query);
        commitResultsIdentity(capture->configuration, std::nullopt);
        bumpSearchSessionToken();
        bumpResultsResetToken();
        // Taken from the last hit read, not the last row shown: the rows between them are in the
        // cache already.
        searchPagingCursor_ =
            response->hits.isEmpty() ? std::nullopt : std::optional(SearchEventCursor(response->hits.last()));
        searchPreparedContext_ = response->preparedContext;
        setTelemetry(SearchTelemetrySnapshot{
            .query = capture->query,
            .firstBatchDurationMs = firstBatchMs,
            .totalDurationMs = needsTopUp ? std::nullopt : std::optional(firstBatchMs),
            .firstBatchCount = count,
            .cachedResultCount = count,
            .initialBatchLimit = capture->firstBatchLimit,
            .finalLimit = capture->finalLimit,
        });
        notifyResultsChanged();
        isLoadingMore_ = false;
        setIsShowingStale(false);
        if (!needsTopUp) {
            setSearchState(SearchLoadState::complete);
            scheduleVisibleSearchRowHydrationIfNeeded();
            // Dropped only while it is still this search's handle; a newer search may have put its
            // own there.
            if (searchTask_ == capture->task) searchTask_ = {};
        } else {
            // searchTask_ is kept in this branch, so cancelSearchTask can still stop the top-up.
            setSearchState(SearchLoadState::showingPartialResults);
            scheduleVisibleSearchRowHydrationIfNeeded();
        }
    }
    if (!needsTopUp) return;

    // Applies in a test context only; otherwise the top-up follows directly. The search can be
    // cancelled during the wait, so the timer checks the handle again before it goes on.
    if (const std::optional<int> delay = topUpDelayMs(); delay && *delay > 0) {
        QPointer<ResultsController> self(this);
        timers_->singleShot(std::chrono::milliseconds(*delay), this, [self, capture] {
            if (self && !capture->task.isCancelled())
                self->runTopUp(capture);
            else if (self)
                self->abandonCurrentSearch(capture->generation, false);
        });
        return;
    }
    runTopUp(capture);
}

// Reads the rows after the first batch, up to the final limit: 50 of 200 read leaves 150.
void ResultsController::runTopUp(const std::shared_ptr<SearchTaskCapture>& capture) {
    const std::optional<SearchEventCursor> cursor =
        capture->firstHits.isEmpty() ? std::nullopt : std::optional(SearchEventCursor(capture->firstHits.last()));
    const qint64 remaining = std::max<qint64>(capture->finalLimit - capture->firstHits.size(), 0);
    std::shared_ptr<ClipStoring> store;
    // With nothing left to read or no row to continue from, the store stays null. The job then
    // returns an empty page, and applyTopUp still brings the search to its complete state.
    if (remaining >= 1 && cursor) store = capture->store.lock();
    const SearchQueryPlan plan = capture->plan;
    // The preparation of the first batch is used again, so the top-up does not start over.
    const SearchPreparedContext prepared = capture->preparedContext;
    const ClipSortMode sortMode = capture->sortMode;
    const ClipFilterMode filterMode = capture->filterMode;
    QPointer<ResultsController> self(this);
    runners_->runCancellableSearchStoreWork<SearchEventsPage>(
        this, "search top-up", capture->task,
        [store = std::move(store), plan, prepared, cursor, remaining, sortMode,
         filterMode](const std::shared_ptr<SearchExecutionContext>& execution) mutable {
            SearchEventsPage page;
            if (store) {
                page = store->searchEventsPage(plan, prepared, cursor, static_cast<int>(remaining), sortMode,
                                               filterMode, execution);
                store.reset();
            }
            return page;
        },
        [self, capture](std::optional<SearchEventsPage> page) {
            if (self) self->applyTopUp(capture, std::move(page));
        },
        failureOfJob(FailedLoad::page));
}

// Joins the top-up to the first batch in the cache and completes the search. The visible list
// grows only when an append was waiting.
void ResultsController::applyTopUp(const std::shared_ptr<SearchTaskCapture>& capture,
                                   std::optional<SearchEventsPage> page) {
    if (!page) {
        abandonCurrentSearch(capture->generation, false);
        return;
    }
    if (capture->task.isCancelled()) return;
    if (page->outcome == SearchOutcome::failed) {
        if (searchRequestGeneration_ != capture->generation) return;
        // A failure without details still needs an error to show, so a general one with an empty
        // message stands in.
        failLoad("search top-up", page->error.value_or(ClipStoreError(ClipStoreErrorCode::step, {})), FailedLoad::page);
        return;
    }
    const double totalMs = static_cast<double>(capture->clock.nsecsElapsed()) / 1'000'000.0;
    // Rows found under an older query or older modes must not enter the cache of the present one.
    if (searchRequestGeneration_ != capture->generation || currentConfiguration() != capture->configuration) return;

    // Built from the captured hits, not from the visible rows, which may be just the first page of
    // them.
    QList<ClipListItem> all = capture->firstHits;
    all.append(page->items);
    // A page that does not move past the first batch's last row ends the search.
    const bool hasMore = page->hasMore && !page->items.isEmpty() && !capture->firstHits.isEmpty() &&
                         !(SearchEventCursor(all.last()) == SearchEventCursor(capture->firstHits.last()));
    pagination_.updateSearchResults(all, hasMore);
    // Later paging has to start behind the last cached row, so the cursor moves on together with
    // the cache.
    searchPagingCursor_ = all.isEmpty() ? std::nullopt : std::optional(SearchEventCursor(all.last()));
    // The first batch's figures are carried over from the last snapshot, and only the total and
    // the cached count are new. The final limit is raised when more rows came than were asked for.
    setTelemetry(SearchTelemetrySnapshot{
        .query = capture->query,
        .firstBatchDurationMs = lastSearchTelemetry_.firstBatchDurationMs,
        .totalDurationMs = totalMs,
        .firstBatchCount = lastSearchTelemetry_.firstBatchCount,
        .cachedResultCount = all.size(),
        .initialBatchLimit = capture->firstBatchLimit,
        .finalLimit = std::max<qint64>(capture->finalLimit, all.size()),
    });
    // An append was requested while the cache was still being filled, so it is served now. With 50
    // rows shown and 200 cached, the next page starts at row 50.
    if (pendingVisibleAppendAfterSearchExpansion_ && results_.size() < pagination_.fullSearchResults.size())
        appendResults(pagination_.nextSearchPage(results_.size()));
    pendingVisibleAppendAfterSearchExpansion_ = false;
    setSearchState(SearchLoadState::complete);
    setIsShowingStale(false);
    if (searchTask_ == capture->task) searchTask_ = {};
    isLoadingMore_ = false;
    notifyResultsChanged();
    // Comes last, once an appended page is among the visible rows.
    scheduleVisibleSearchRowHydrationIfNeeded();
}

}  // namespace kavra
