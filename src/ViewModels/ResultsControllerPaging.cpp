// Search paging: pages from the cached search rows, the cache expansion that
// fetches the next keyset page of matches before the visible rows run out,
// and the hydration of the first visible rows whose preview cannot show the
// match.
#include "ViewModels/ResultsController.h"

#include "Services/Search/ClipSearchSnippet.h"
#include "Services/Search/SearchQuery.h"

#include <QHash>

#include <algorithm>

namespace kavra {

namespace {
constexpr qsizetype pagingTriggerRows = 8;
constexpr qsizetype hydratedRowLimit = 12;
}  // namespace

// Called with a displayed row, it loads more when that row is close to the end. Context, recents
// and search each have their own way of paging, and a search pages only while its query is still
// the one the pagination state was filled for.
void ResultsController::loadMoreIfNeeded(const ClipListItem& currentItem) {
    if (isSearching()) return;
    if (isShowingContext_) return loadMoreContextIfNeeded(currentItem);
    // The position is sought in the folded rows, since those are what the user scrolls through;
    // results_ can be longer.
    const QList<ClipListItem>& shown = searchResults();
    const qsizetype n = shown.size();
    qsizetype index = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (shown[i].id == currentItem.id) {
            index = i;
            break;
        }
    }
    if (index < 0) return;
    // With 50 rows, index 42 is the first to trigger. With 8 rows or fewer, any row does.
    if (n >= pagingTriggerRows + 1 && index < n - pagingTriggerRows) return;
    if (pagination_.showingRecents())
        loadMoreRecent();
    else if (searchQuery_ == pagination_.lastQuery)
        loadMoreSearchResults();
}

// Shows the next page from the cached matches if some are not yet visible, and goes to the store
// only when the cache is used up.
void ResultsController::loadMoreSearchResults() {
    if (isLoadingMore_) return;
    // The query text alone is not enough: after a change of sort, filter or mode the cached rows
    // belong to another search.
    if (makeSearchKey(searchQuery_, sortMode_, filterMode_, searchMode_) != pagination_.lastSearchKey) return;
    if (results_.size() < pagination_.fullSearchResults.size()) {
        // appendResults emits signals, and a slot that asks for more rows during them is turned
        // away by this flag.
        isLoadingMore_ = true;
        appendResults(pagination_.nextSearchPage(results_.size()));
        isLoadingMore_ = false;
        scheduleVisibleSearchRowHydrationIfNeeded();
        scheduleSearchCacheExpansionIfNeeded(false);
    } else if (pagination_.searchHasMore) {
        scheduleSearchCacheExpansionIfNeeded(true);
    }
}

// The pending append is cleared with the task, since it was waiting for that task's rows.
void ResultsController::cancelSearchCacheExpansion() {
    if (searchCacheExpansionTask_) searchCacheExpansionTask_.cancel();
    searchCacheExpansionTask_ = {};
    pendingVisibleAppendAfterSearchExpansion_ = false;
}

void ResultsController::cancelSearchRowHydration() {
    if (searchRowHydrationTask_) searchRowHydrationTask_.cancel();
    searchRowHydrationTask_ = {};
}

// Fetches the next page of matches into the cache. Without force it only reads ahead; with force
// the user has reached the end, and the rows are to be shown as soon as they arrive.
void ResultsController::scheduleSearchCacheExpansionIfNeeded(bool forceVisibleAppend) {
    if (makeSearchKey(searchQuery_, sortMode_, filterMode_, searchMode_) != pagination_.lastSearchKey ||
        !pagination_.searchHasMore)
        return;
    const qsizetype cached = pagination_.fullSearchResults.size();
    const qsizetype visible = results_.size();
    // A read-ahead already running is not started twice. If nothing cached is left to show, the
    // forced request is attached to it through the pending flag, which applySearchExpansion reads
    // on arrival.
    if (forceVisibleAppend && searchCacheExpansionTask_) {
        if (visible >= cached) {
            pendingVisibleAppendAfterSearchExpansion_ = true;
            isLoadingMore_ = true;
            setSearchState(SearchLoadState::showingPartialResults);
        }
        return;
    }
    // Reading ahead waits until at most one page is left in reserve. With a page size of 50 and
    // 100 rows visible, 200 cached rows are enough, while 150 start a fetch.
    if (!forceVisibleAppend && (cached - visible > pagination_.pageSize || searchCacheExpansionTask_)) return;
    std::shared_ptr<ClipStoring> store = lockedStore();
    if (!store) return;
    const SearchQueryPlan plan = buildSearchQueryPlan(searchQuery_, searchMode_);
    if (plan.isEmpty() || !plan.meetsExecutionRequirement) return;
    const qint64 generation = searchRequestGeneration_;
    const ClipSortMode sortMode = sortMode_;
    const ClipFilterMode filterMode = filterMode_;
    if (forceVisibleAppend) {
        pendingVisibleAppendAfterSearchExpansion_ = visible >= cached;
        if (pendingVisibleAppendAfterSearchExpansion_) {
            isLoadingMore_ = true;
            setSearchState(SearchLoadState::showingPartialResults);
        }
    } else {
        pendingVisibleAppendAfterSearchExpansion_ = false;
    }
    // Without a stored cursor the page continues after the last cached row; with an empty cache
    // too, the cursor stays unset.
    std::optional<SearchEventCursor> cursor = searchPagingCursor_;
    if (!cursor && !pagination_.fullSearchResults.isEmpty())
        cursor = SearchEventCursor(pagination_.fullSearchResults.last());
    // Four pages at a time, but at least 40 rows: a page size of 50 asks for 200, a page size of 5
    // for 40.
    const int fetchLimit = static_cast<int>(std::max<qint64>(4 * pagination_.pageSize, 40));
    const int verificationLimit = searchPreparedVerificationLimit(cached + fetchLimit);
    const QString query = searchQuery_;
    // The handle is kept as a member for cancelling and is also captured by the completion, which
    // can then recognise its own cancellation after the member has been replaced.
    const StoreTaskHandle task = StoreTaskHandle::make();
    searchCacheExpansionTask_ = task;
    QPointer<ResultsController> self(this);
    runners_->runCancellableSearchStoreWork<SearchExpansionResponse>(
        this, "search expansion", task,
        [store = std::move(store), plan, sortMode, filterMode, verificationLimit, cursor,
         fetchLimit](const std::shared_ptr<SearchExecutionContext>& execution) mutable {
            SearchExpansionResponse response;
            response.preparedContext =
                store->prepareSearchContext(plan, sortMode, filterMode, verificationLimit, execution);
            response.page = store->searchEventsPage(plan, response.preparedContext, cursor, fetchLimit, sortMode,
                                                    filterMode, execution);
            store.reset();
            return response;
        },
        [self, generation, query, task](std::optional<SearchExpansionResponse> response) {
            if (self) self->applySearchExpansion(generation, query, task, std::move(response));
        },
        failureOfJob(FailedLoad::page));
}

// Takes the outcome of an expansion. Cancelled or outdated replies change nothing, a missing or
// failed one ends the loading state, and a good page extends the cache and, if rows were awaited,
// the visible list.
void ResultsController::applySearchExpansion(qint64 generation, const QString& query, const StoreTaskHandle& task,
                                             std::optional<SearchExpansionResponse> response) {
    const auto endExpansion = [&] {
        searchCacheExpansionTask_ = {};
        pendingVisibleAppendAfterSearchExpansion_ = false;
        isLoadingMore_ = false;
        if (searchQuery_ == query) setSearchState(SearchLoadState::complete);
    };
    if (!response) {
        // When a newer search has started, the loading state belongs to it and must not be ended
        // here.
        if (searchRequestGeneration_ == generation) endExpansion();
        return;
    }
    if (task.isCancelled()) return;
    if (searchRequestGeneration_ != generation || searchQuery_ != query) return;
    if (response->page.outcome == SearchOutcome::failed) {
        // The cached rows stay; no further page is asked for this search.
        endExpansion();
        failLoad("search page", response->page.error.value_or(ClipStoreError(ClipStoreErrorCode::step, {})),
                 FailedLoad::page);
        return;
    }
    const std::optional<SearchEventCursor> previousCursor = searchPagingCursor_;
    searchPreparedContext_ = response->preparedContext;
    QList<ClipListItem> cache = pagination_.fullSearchResults;
    cache.append(response->page.items);
    const std::optional<SearchEventCursor> newCursor =
        cache.isEmpty() ? std::nullopt : std::optional(SearchEventCursor(cache.last()));
    // More pages are expected only if this one brought rows and moved the cursor. Otherwise the
    // read-ahead below could keep fetching from the same place.
    const bool hasMore = !response->page.items.isEmpty() && newCursor != previousCursor && response->page.hasMore;
    pagination_.updateSearchResults(cache, hasMore);
    searchPagingCursor_ = newCursor;
    SearchTelemetrySnapshot telemetry = lastSearchTelemetry_;
    telemetry.cachedResultCount = cache.size();
    telemetry.finalLimit = std::max<qint64>(telemetry.finalLimit, cache.size());
    setTelemetry(telemetry);
    // Kept in a local because the member is cleared before the last step, which still needs the
    // value.
    const bool appendPending = pendingVisibleAppendAfterSearchExpansion_;
    if (appendPending && results_.size() < pagination_.fullSearchResults.size())
        appendResults(pagination_.nextSearchPage(results_.size()));
    pendingVisibleAppendAfterSearchExpansion_ = false;
    searchCacheExpansionTask_ = {};
    isLoadingMore_ = false;
    setSearchState(SearchLoadState::complete);
    notifyResultsChanged();
    scheduleVisibleSearchRowHydrationIfNeeded();
    // Tops up the reserve after a silent read-ahead. The new call can pass its guards only because
    // the task handle was cleared above.
    if (!appendPending && pagination_.fullSearchResults.size() - results_.size() <= pagination_.pageSize &&
        pagination_.searchHasMore)
        scheduleSearchCacheExpansionIfNeeded(false);
}

// Decides whether a row needs its full data: an image without recognised text always does, and
// other rows do when no snippet for the query can be built from what they hold. Fully hydrated
// rows are left out, so they are not fetched again.
bool ResultsController::shouldHydrateVisibleSearchRow(const ClipListItem& item, const QString& trimmedQuery,
                                                      SearchExperienceMode mode, std::uint64_t storeGeneration) {
    if (item.isFullyHydrated || trimmedQuery.isEmpty()) return false;
    if (item.hasImage && !item.ocrText) return true;
    return !ClipSearchSnippetBuilder::snippet(item, trimmedQuery, mode, ClipSearchSnippetBuilder::kMaxLength,
                                              ClipSearchSnippetBuilder::kContextLeading,
                                              ClipSearchSnippetBuilder::kContextTrailing, storeGeneration);
}

// Replaces any earlier hydration, then reloads those of the first 12 rows that need it in one
// store job. Context rows and an empty query are left alone.
void ResultsController::scheduleVisibleSearchRowHydrationIfNeeded() {
    cancelSearchRowHydration();
    std::shared_ptr<ClipStoring> store = lockedStore();
    const QString query = searchQuery_.trimmed();
    if (!store || isShowingContext_ || query.isEmpty()) return;
    QList<qint64> ids;
    const qsizetype rows = std::min(results_.size(), hydratedRowLimit);
    for (qsizetype i = 0; i < rows; ++i)
        if (shouldHydrateVisibleSearchRow(results_[i], query, searchMode_, storeGeneration_))
            ids.append(results_[i].id);
    if (ids.isEmpty()) return;
    const qint64 generation = searchRequestGeneration_;
    const SearchExperienceMode mode = searchMode_;
    const std::uint64_t storeGeneration = storeGeneration_;
    const StoreTaskHandle task = StoreTaskHandle::make();
    searchRowHydrationTask_ = task;
    struct Loaded {
        QList<ClipListItem> rows;
        std::optional<ClipStoreError> error;
    };
    QPointer<ResultsController> self(this);
    runners_->runStoreWork<Loaded>(
        this, "row hydration",
        [store = std::move(store), ids]() mutable {
            Loaded loaded;
            try {
                // An error ends the loop, but the rows fetched before it are kept and still
                // applied. An id that is no longer in the store is skipped.
                for (qint64 id : ids)
                    if (std::optional<ClipListItem> row = store->fetchEvent(id)) loaded.rows.append(std::move(*row));
            } catch (const ClipStoreError& error) {
                loaded.error = error;
            } catch (const std::exception& error) {
                loaded.error = ClipStoreError(ClipStoreErrorCode::step, QString::fromUtf8(error.what()));
            }
            store.reset();
            return loaded;
        },
        [self, task, generation, query, mode, storeGeneration](Loaded loaded) {
            if (!self || task.isCancelled()) return;
            // The query is compared in trimmed form, as it was captured, so added outer spaces
            // alone do not discard the rows.
            if (self->searchRequestGeneration_ != generation || self->searchQuery_.trimmed() != query ||
                self->searchMode_ != mode)
                return;
            if (loaded.error) self->reportStoreReadFailure("row hydration", *loaded.error);
            if (loaded.rows.isEmpty()) {
                self->searchRowHydrationTask_ = {};
                return;
            }
            QHash<qint64, ClipListItem> byId;
            for (const ClipListItem& row : loaded.rows) byId.insert(row.id, row);
            QList<ClipListItem> rebuilt = self->results_;
            bool replaced = false;
            for (ClipListItem& row : rebuilt) {
                const auto found = byId.constFind(row.id);
                // The list may have changed while the job ran, so rows are matched by id and each
                // is tested again before it is replaced.
                if (found != byId.constEnd() && shouldHydrateVisibleSearchRow(row, query, mode, storeGeneration)) {
                    row = *found;
                    replaced = true;
                }
            }
            // Order and ids stay the same, so the display fingerprint would not notice the new
            // contents; going through setResults drops the cached rows.
            self->setResults(std::move(rebuilt));
            self->searchRowHydrationTask_ = {};
            if (replaced) self->notifyResultsChanged();
        });
}

}  // namespace kavra
