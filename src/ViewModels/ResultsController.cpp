// State and lifecycle of a result list: creation, binding to a store, the
// reset and release of its transient results, the removal of a deleted
// clip's rows and the commit of the results identity.
#include "ViewModels/ResultsController.h"

#include "Services/Search/ClipSearchSnippet.h"
#include "Services/System/InstalledAppSuggestionProvider.h"

#include <QLoggingCategory>

namespace kavra {

namespace {
Q_LOGGING_CATEGORY(lcResults, "kavra.results")
}  // namespace

ResultsController::ResultsController(int pageSize, int initialSearchLimit, QObject* parent)
    : ResultsController(pageSize, initialSearchLimit, ResultsControllerOptions{}, parent) {}

// The options are taken by value so that each pointer given can be moved into its const member; a
// null one is replaced here, so later code need not test for it.
ResultsController::ResultsController(int pageSize, int initialSearchLimit, ResultsControllerOptions options,
                                     QObject* parent)
    : QObject(parent),
      initialSearchLimit_(initialSearchLimit),
      timers_(options.timerSource ? std::move(options.timerSource) : TimerSource::system()),
      runners_(options.runners ? std::move(options.runners) : std::make_shared<StoreWorkRunners>()),
      appSuggestionProvider_(options.appSuggestionProvider ? std::move(options.appSuggestionProvider)
                                                           : InstalledAppSuggestionProvider::shared()),
      pagination_(pageSize, initialSearchLimit) {
    configureSearchDebounce();
}

ResultsController::~ResultsController() {
    // Only the debounce timers are stopped. A store job may outlive the controller, which is why
    // failureOfJob holds a QPointer.
    searchDebounceTimer_.cancel();
    suggestionDebounceTimer_.cancel();
}

// The store and its generation are set before the reset and the refresh, so that suggestions are
// looked up in the new store. Unlike releaseTransientResults, this does not call onResultsChanged.
void ResultsController::setStore(const std::shared_ptr<ClipStoring>& store, std::uint64_t storeGeneration) {
    store_ = store;
    storeGeneration_ = storeGeneration;
    resetTransientResults(QueryReset::keep);
    refreshAppSuggestions();
}

void ResultsController::releaseTransientResults(QueryReset reset) {
    resetTransientResults(reset);
    // With QueryReset::keep the query is unchanged, and so is the term that the suggestions
    // answer.
    if (reset == QueryReset::clear) refreshAppSuggestions();
    notifyResultsChanged();
}

// Brings the list back to its empty state. Running work is cancelled and outdated first, so that
// no late result can refill the rows cleared further down.
void ResultsController::resetTransientResults(QueryReset reset) {
    cancelSearchTask();
    cancelSearchCacheExpansion();
    cancelSearchRowHydration();
    // Cancelling alone does not stop a completion already on its way; raising both counters makes
    // the values it captured outdated.
    ++searchRequestGeneration_;
    ++recentsRefreshGeneration_;
    if (reset == QueryReset::clear) {
        if (!searchQuery_.isEmpty()) {
            // Set before the query changes, so that the debounced echo of the empty text is
            // recognised and starts no search.
            suppressedDebouncedQuery_ = QString();
            setSearchQuery(QString());
        } else {
            // The query does not change here, so no echo will follow; a leftover mark could
            // swallow a later, real change.
            suppressedDebouncedQuery_.reset();
        }
    }
    setResults({});
    setCommittedSearchQuery(QString());
    displayedConfiguration_ = SearchConfiguration{};
    displayedContextSession_.reset();
    // Raised even if the configuration was already the default, unlike in commitResultsIdentity,
    // so views treat the emptied list as a new one.
    bumpResultsIdentityToken();
    bumpSearchSessionToken();
    bumpResultsResetToken();
    pagination_.resetRecents(0);
    loadFailure_.reset();
    setSearchState(SearchLoadState::idle);
    setIsLoadingRecents(false);
    setIsShowingStale(false);
    setTelemetry(SearchTelemetrySnapshot{});
    isLoadingMore_ = false;
    pendingVisibleAppendAfterSearchExpansion_ = false;
    searchPagingCursor_.reset();
    searchPreparedContext_.reset();
    resetContextHistoryState(true, true);
    // Fields such as displayedConfiguration_ are assigned without publish, so the derived flags
    // are worked out once more after the last change.
    refreshDerivedFlags();
}

// Leaves the history-around mode without starting a search. With restoreDedupe false the saved
// folding is dropped and the present one stays; with invalidateSession false the session token and
// request counter keep their values.
void ResultsController::resetContextHistoryState(bool restoreDedupe, bool invalidateSession) {
    contextConfiguration_.reset();
    if (invalidateSession) {
        ++contextRequestGeneration_;
        publish(contextSessionToken_, contextSessionToken_ + 1, &ResultsController::contextSessionTokenChanged);
    }
    publish(isShowingContext_, false, &ResultsController::isShowingContextChanged);
    contextQuerySnapshot_.reset();
    // The snapshot is applied before it is cleared. It is empty when there is no folding to
    // restore, and the current setting then stays.
    if (restoreDedupe && contextDedupeSnapshot_) setDedupeAdjacentEnabled(*contextDedupeSnapshot_);
    contextDedupeSnapshot_.reset();
    contextCenterItem_.reset();
    resetContextPaging();
    // A typed empty optional is needed: publish deduces T from both arguments, and std::nullopt
    // would not match.
    publish(contextScrollTargetId_, std::optional<qint64>(), &ResultsController::contextScrollTargetIdChanged);
    publish(highlightBlinkItemId_, std::optional<qint64>(), &ResultsController::highlightBlinkItemIdChanged);
}

void ResultsController::removeItems(std::int64_t contentId) {
    cancelSearchTask();
    cancelSearchCacheExpansion();
    cancelSearchRowHydration();
    ++searchRequestGeneration_;
    ++recentsRefreshGeneration_;
    setIsLoadingRecents(false);
    isLoadingMore_ = false;
    // The cancelled search will report no end of its own, so the loading state is settled here:
    // idle for a blank query, complete for any other.
    setSearchState(searchQuery_.trimmed().isEmpty() ? SearchLoadState::idle : SearchLoadState::complete);
    setIsShowingStale(false);
    pendingVisibleAppendAfterSearchExpansion_ = false;
    QList<ClipListItem> kept = results_;
    kept.removeIf([contentId](const ClipListItem& item) { return item.contentId == contentId; });
    setResults(std::move(kept));
    // The paging cache must lose the content too, or a later page could bring the removed rows
    // back.
    pagination_.removeSearchResults({contentId});
    // The next recent page starts at this offset. With 60 rows loaded and 2 removed it becomes 58;
    // left at 60, it would skip two rows that have moved up.
    if (pagination_.showingRecents()) pagination_.updateRecentOffset(results_.size());
}

void ResultsController::commitResultsIdentity(const SearchConfiguration& configuration,
                                              std::optional<qint64> contextSession) {
    // Compared before the fields are overwritten. The same query under another context session
    // counts as a new identity, while committing an equal pair leaves the token alone.
    const bool changed = displayedConfiguration_ != configuration || displayedContextSession_ != contextSession;
    displayedConfiguration_ = configuration;
    displayedContextSession_ = contextSession;
    if (changed) bumpResultsIdentityToken();
    refreshDerivedFlags();
}

ResultsController::SearchConfiguration ResultsController::currentConfiguration() const {
    // A query of spaces only becomes the empty one, so both compare equal. Other queries keep
    // their outer spaces: " a" and "a" are different configurations.
    return SearchConfiguration{
        .query = searchQuery_.trimmed().isEmpty() ? QString() : searchQuery_,
        .searchMode = searchMode_,
        .sortMode = sortMode_,
        .filterMode = filterMode_,
    };
}

void ResultsController::reportStoreReadFailure(const char* what, const ClipStoreError& error) {
    qCWarning(lcResults, "%s failed: %s (code %d)", what, error.what(), error.code());
    if (onStoreReadFailed) onStoreReadFailed(error);
}

// Both kinds stop loading and further search paging. Only a failed first load also empties the
// rows and the paging caches.
void ResultsController::failLoad(const char* what, const ClipStoreError& error, FailedLoad kind) {
    if (kind == FailedLoad::firstLoad) {
        cancelSearchCacheExpansion();
        cancelSearchRowHydration();
        searchPagingCursor_.reset();
        searchPreparedContext_.reset();
        pagination_.resetSearch(QString(), QString(), {}, false);
        pagination_.resetRecents(0);
        setResults({});
        bumpResultsResetToken();
    }
    searchTask_ = {};
    isLoadingMore_ = false;
    pendingVisibleAppendAfterSearchExpansion_ = false;
    pagination_.searchHasMore = false;
    setIsLoadingRecents(false);
    setIsShowingStale(false);
    // Stored before the state is signalled, because loadFailure shares searchStateChanged and
    // listeners read it then. An error without a description shows its code instead.
    loadFailure_ = error.description().isEmpty() ? QStringLiteral("error %1").arg(error.code()) : error.description();
    // publish stays silent when the state is already failed, so a second failure has to signal its
    // new message by hand.
    if (searchState_ == SearchLoadState::failed)
        emit searchStateChanged();  // the message changed
    else
        setSearchState(SearchLoadState::failed);
    if (kind == FailedLoad::firstLoad) notifyResultsChanged();
    // Comes last, so the owner's callback finds the list already in its failed state.
    reportStoreReadFailure(what, error);
}

void ResultsController::clearLoadFailure() {
    // Nothing to clear means no signal. Otherwise the message goes first, so that listeners to
    // either signal below already read it as empty.
    if (!loadFailure_ && searchState_ != SearchLoadState::failed) return;
    loadFailure_.reset();
    if (searchState_ == SearchLoadState::failed)
        setSearchState(SearchLoadState::idle);
    else
        emit searchStateChanged();
}

// The counters are captured when the handler is made, so it must be made after the load has raised
// them. If a job captured search 7 and a reset has since made it 8, its failure is ignored.
StoreWorkFailureHandler ResultsController::failureOfJob(FailedLoad kind) {
    QPointer<ResultsController> self(this);
    return [self, kind, search = searchRequestGeneration_,
            recents = recentsRefreshGeneration_](const StoreWorkFailure& failure) {
        if (!self || self->searchRequestGeneration_ != search || self->recentsRefreshGeneration_ != recents) return;
        // The temporary behind qUtf8Printable lives until the end of this full expression, which
        // covers the whole failLoad call.
        self->failLoad(qUtf8Printable(failure.jobName), ClipStoreError(ClipStoreErrorCode::step, failure.message()),
                       kind);
    };
}

void ResultsController::notifyResultsChanged() {
    if (onResultsChanged) onResultsChanged();
}

bool ResultsController::isSearching() const {
    return searchState_ == SearchLoadState::loadingFirstBatch || searchState_ == SearchLoadState::showingPartialResults;
}

bool ResultsController::shouldShowSearchLoadingFooter() const {
    // Rows kept on screen while a first batch loads count as well, so the footer can show under
    // the old results.
    return !searchQuery_.trimmed().isEmpty() && !results_.isEmpty() && !isShowingContext_ && isSearching();
}

void ResultsController::setSearchMode(SearchExperienceMode mode) {
    if (mode == searchMode_) return;
    searchMode_ = mode;
    emit searchModeChanged();
    // The shown rows were committed under the old mode, so canActOnDisplayedResults has to be
    // worked out again before the new search lands.
    refreshDerivedFlags();
    refreshAppSuggestions();
    scheduleSearchUpdate();
}

void ResultsController::setSortMode(ClipSortMode mode) {
    if (mode != sortMode_) {
        sortMode_ = mode;
        emit sortModeChanged();
        refreshDerivedFlags();
    }
    scheduleSearchUpdate();
}

void ResultsController::setFilterMode(ClipFilterMode mode) {
    if (mode != filterMode_) {
        filterMode_ = mode;
        emit filterModeChanged();
        refreshDerivedFlags();
    }
    scheduleSearchUpdate();
}

void ResultsController::setSelectedAppSuggestionIndex(qint64 index) {
    publish(selectedAppSuggestionIndex_, index, &ResultsController::selectedAppSuggestionIndexChanged);
}

void ResultsController::setDedupeAdjacentEnabled(bool enabled) {
    const bool changed = enabled != dedupeAdjacentEnabled_;
    dedupeAdjacentEnabled_ = enabled;
    // Drops the cached rows before the signals below, so a listener that reads searchResults gets
    // them folded by the new setting. This happens even when the value is unchanged.
    invalidateDisplayResults();
    if (changed) {
        emit dedupeAdjacentEnabledChanged();
        emit searchResultsChanged();
    }
    refreshDerivedFlags();
}

}  // namespace kavra
