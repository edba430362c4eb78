// The recent history: the first page of the newest events, refreshed when
// the store changed or a window became visible, and further pages as the
// user scrolls.
#include "ViewModels/ResultsController.h"

namespace kavra {

namespace {

// The rows of one recent fetch, or the error that stopped it.
struct RecentPage {
    QList<ClipListItem> rows;
    std::optional<ClipStoreError> error;
};

// Runs a store read on the worker and turns a thrown error into a value, so the completion on the
// controller's side can report it. When the fetch throws, the rows stay empty and the error is
// set.
template <typename Fetch>
RecentPage fetchRecentPage(Fetch&& fetch) {
    RecentPage page;
    try {
        page.rows = fetch();
    } catch (const ClipStoreError& error) {
        page.error = error;
    } catch (const std::exception& error) {
        // Any other standard exception is given the store's general step code and keeps its text,
        // so the completion has one error type to handle.
        page.error = ClipStoreError(ClipStoreErrorCode::step, QString::fromUtf8(error.what()));
    }
    return page;
}

}  // namespace

void ResultsController::refreshRecentResultsIfIdle() {
    if (searchQuery_.isEmpty() && !isShowingContext_) refreshRecentResults();
}

// Replaces the list with the first page. Without an unlocked store it just clears the loading flag
// and leaves the present rows alone.
void ResultsController::refreshRecentResults() {
    clearLoadFailure();
    std::shared_ptr<ClipStoring> store = isUnlocked_ ? lockedStore() : nullptr;
    if (!store) {
        setIsLoadingRecents(false);
        return;
    }
    // These belong to the search whose rows are about to be replaced. A cursor or prepared context
    // left behind would continue the old search under the recent rows.
    cancelSearchCacheExpansion();
    cancelSearchRowHydration();
    searchPagingCursor_.reset();
    searchPreparedContext_.reset();
    const SearchConfiguration configuration = currentConfiguration();
    // The old rows stay visible during the fetch. They count as stale when they come from a
    // context session or from another configuration; an empty list is not marked.
    setIsShowingStale(!results_.isEmpty() &&
                      (displayedContextSession_.has_value() || displayedConfiguration_ != configuration));
    const int limit = static_cast<int>(pagination_.pageSize);
    const ClipSortMode sortMode = sortMode_;
    const ClipFilterMode filterMode = filterMode_;
    // The newest request wins: if refresh 5 starts while refresh 4 is still reading, the result of
    // 4 finds the counter at 5 and is dropped.
    const qint64 generation = ++recentsRefreshGeneration_;
    setIsLoadingRecents(true);
    QPointer<ResultsController> self(this);
    runners_->runStoreWork<RecentPage>(
        this, "recent history",
        [store = std::move(store), limit, sortMode, filterMode]() mutable {
            RecentPage page = fetchRecentPage([&] { return store->fetchRecentEvents(limit, 0, sortMode, filterMode); });
            // Gives up the worker's reference here, so the closure no longer holds the store when
            // it is destroyed later.
            store.reset();
            return page;
        },
        [self, generation, sortMode, filterMode, configuration](RecentPage page) {
            // An outdated result leaves the loading flag alone. refreshRecentResults and
            // performSearch both advance the counter and set the flag for themselves.
            if (!self || self->recentsRefreshGeneration_ != generation) return;
            if (!self->searchQuery_.trimmed().isEmpty() || self->sortMode_ != sortMode ||
                self->filterMode_ != filterMode || self->isShowingContext_)
                return;
            if (page.error) {
                self->failLoad("recent history", *page.error, FailedLoad::firstLoad);
                return;
            }
            // Counted before the move below, which leaves the source list without dependable
            // contents.
            const qsizetype count = page.rows.size();
            self->setResults(std::move(page.rows));
            self->setCommittedSearchQuery(QString());
            self->commitResultsIdentity(configuration, std::nullopt);
            self->pagination_.resetRecents(count);
            self->bumpResultsResetToken();
            self->setSearchState(SearchLoadState::idle);
            self->setIsLoadingRecents(false);
            self->setIsShowingStale(false);
            self->isLoadingMore_ = false;
            self->searchRowHydrationTask_ = {};
            self->notifyResultsChanged();
        },
        failureOfJob(FailedLoad::firstLoad));
}

// Appends the page after the last shown row. The loading flags in the guard keep two pages from
// being fetched from the same cursor, which would append the same rows twice.
void ResultsController::loadMoreRecent() {
    if (!isUnlocked_ || isSearching() || isLoadingMore_ || isLoadingRecents_ || !canActOnDisplayedResults() ||
        searchState_ == SearchLoadState::failed)
        return;
    std::shared_ptr<ClipStoring> store = lockedStore();
    if (!store) return;
    isLoadingMore_ = true;
    // Paging goes on from the last row itself, not from a row count. An empty list has no such row
    // and passes no cursor.
    const std::optional<SearchEventCursor> cursor =
        results_.isEmpty() ? std::nullopt : std::optional(SearchEventCursor(results_.last()));
    const int limit = static_cast<int>(pagination_.pageSize);
    const ClipSortMode sortMode = sortMode_;
    const ClipFilterMode filterMode = filterMode_;
    // Read but not advanced: a page extends the current list, and a refresh started meanwhile must
    // make it outdated.
    const qint64 generation = recentsRefreshGeneration_;
    QPointer<ResultsController> self(this);
    runners_->runStoreWork<RecentPage>(
        this, "recent history page",
        [store = std::move(store), cursor, limit, sortMode, filterMode]() mutable {
            RecentPage page =
                fetchRecentPage([&] { return store->fetchRecentEvents(cursor, limit, sortMode, filterMode); });
            store.reset();
            return page;
        },
        [self, generation, sortMode, filterMode](RecentPage page) {
            if (!self) return;
            if (self->recentsRefreshGeneration_ != generation || !self->pagination_.showingRecents() ||
                !self->searchQuery_.trimmed().isEmpty() || self->sortMode_ != sortMode ||
                self->filterMode_ != filterMode || self->isShowingContext_) {
                // The flag is cleared for a dropped page too; otherwise the guard at the top would
                // refuse later pages.
                self->isLoadingMore_ = false;
                return;
            }
            self->isLoadingMore_ = false;
            if (page.error) {
                self->failLoad("recent history page", *page.error, FailedLoad::page);
                return;
            }
            const qsizetype count = page.rows.size();
            if (count > 0) self->appendResults(page.rows);
            // The pagination is told about an empty page as well, although nothing is appended
            // then.
            self->pagination_.advanceRecents(count);
        },
        failureOfJob(FailedLoad::page));
}

}  // namespace kavra
