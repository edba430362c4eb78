#pragma once

#include "Models/ClipModels.h"
#include "Platform/TimerSource.h"
#include "Services/Search/RichSearchSyntax.h"
#include "Services/Storage/ClipStoreError.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/PaginationState.h"
#include "ViewModels/SearchTelemetry.h"
#include "ViewModels/StoreWorkRunners.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace kavra {

class InstalledAppSuggestionProvider;

// Whether releasing a list's transient results also clears its query.
enum class QueryReset { keep, clear };

// Whether opening the history around a clip brings its centre into view.
enum class ContextScroll { none, toCenter };

// An open of the history around one stored event: limitBefore newer rows
// above the centre, limitAfter older rows under it.
struct ContextHistoryRequest {
    std::int64_t eventId = 0;
    int limitBefore = 30;
    int limitAfter = 30;
    ContextScroll scroll = ContextScroll::toCenter;
};

// What a controller runs on; each absent one is the system's own.
struct ResultsControllerOptions {
    std::shared_ptr<TimerSource> timerSource = nullptr;   // debounces and delays
    std::shared_ptr<StoreWorkRunners> runners = nullptr;  // none: a pool of the controller's own
    // Installed and running applications. None: InstalledAppSuggestionProvider::shared().
    std::shared_ptr<InstalledAppSuggestionProvider> appSuggestionProvider = nullptr;
};

// The model behind one result list (the main window's or the sidebar's): the
// query and modes, the rows on screen, the loading flags, paging and the work
// in flight. It shows one of three lists: the recent history, a search (a
// debounced first batch, a top-up into the paging cache, pages from that
// cache and cache expansions as the user scrolls), or the history around a
// clip. Main thread: every member is called there, and every store call
// leaves it through the store work runners; a result comes back there and is
// applied only while the counter it captured is still current. The store is
// held weakly; a task holds it strongly only while its store call runs, off
// the main thread. Not copyable.
class ResultsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 resultsIdentityToken READ resultsIdentityToken NOTIFY resultsIdentityTokenChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString committedSearchQuery READ committedSearchQuery NOTIFY committedSearchQueryChanged)
    Q_PROPERTY(kavra::SearchExperienceMode searchMode READ searchMode WRITE setSearchMode NOTIFY searchModeChanged)
    Q_PROPERTY(QList<kavra::SearchAppSuggestion> appSuggestions READ appSuggestions NOTIFY appSuggestionsChanged)
    Q_PROPERTY(qint64 selectedAppSuggestionIndex READ selectedAppSuggestionIndex WRITE setSelectedAppSuggestionIndex
                   NOTIFY selectedAppSuggestionIndexChanged)
    Q_PROPERTY(kavra::ClipFilterMode filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)
    Q_PROPERTY(kavra::ClipSortMode sortMode READ sortMode WRITE setSortMode NOTIFY sortModeChanged)
    Q_PROPERTY(bool dedupeAdjacentEnabled READ dedupeAdjacentEnabled WRITE setDedupeAdjacentEnabled NOTIFY
                   dedupeAdjacentEnabledChanged)
    Q_PROPERTY(QList<kavra::ClipListItem> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(kavra::SearchLoadState searchState READ searchState NOTIFY searchStateChanged)
    Q_PROPERTY(bool isLoadingRecents READ isLoadingRecents NOTIFY isLoadingRecentsChanged)
    Q_PROPERTY(std::optional<QString> loadFailure READ loadFailure NOTIFY searchStateChanged)
    Q_PROPERTY(
        bool isShowingStaleSearchResults READ isShowingStaleSearchResults NOTIFY isShowingStaleSearchResultsChanged)
    Q_PROPERTY(qint64 searchSessionToken READ searchSessionToken NOTIFY searchSessionTokenChanged)
    Q_PROPERTY(
        kavra::SearchTelemetrySnapshot lastSearchTelemetry READ lastSearchTelemetry NOTIFY lastSearchTelemetryChanged)
    Q_PROPERTY(qint64 resultsResetToken READ resultsResetToken NOTIFY resultsResetTokenChanged)
    Q_PROPERTY(bool isShowingContext READ isShowingContext NOTIFY isShowingContextChanged)
    Q_PROPERTY(qint64 contextSessionToken READ contextSessionToken NOTIFY contextSessionTokenChanged)
    Q_PROPERTY(
        std::optional<qint64> contextScrollTargetId READ contextScrollTargetId NOTIFY contextScrollTargetIdChanged)
    Q_PROPERTY(std::optional<qint64> highlightBlinkItemId READ highlightBlinkItemId NOTIFY highlightBlinkItemIdChanged)
    // Derived: each signals when one of its inputs changes it.
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchStateChanged)
    Q_PROPERTY(bool isLoadingFirstBatch READ isLoadingFirstBatch NOTIFY searchStateChanged)
    Q_PROPERTY(bool shouldShowSearchLoadingFooter READ shouldShowSearchLoadingFooter NOTIFY
                   shouldShowSearchLoadingFooterChanged)
    Q_PROPERTY(bool canActOnDisplayedResults READ canActOnDisplayedResults NOTIFY canActOnDisplayedResultsChanged)
    Q_PROPERTY(QList<kavra::ClipListItem> searchResults READ searchResults NOTIFY searchResultsChanged)

public:
    // The query, modes and filter a list was committed under.
    struct SearchConfiguration {
        QString query;
        SearchExperienceMode searchMode = SearchExperienceMode::rich;
        ClipSortMode sortMode = ClipSortMode::lastActivity;
        ClipFilterMode filterMode = ClipFilterMode::all;
        friend bool operator==(const SearchConfiguration&, const SearchConfiguration&) = default;
    };
    // What the first batch of a search brings back.
    struct SearchInitialBatchResponse {
        QList<ClipListItem> hits;
        SearchPreparedContext preparedContext;
        std::optional<ClipStoreError> error;  // the read failed
    };
    // What one cache expansion brings back.
    struct SearchExpansionResponse {
        SearchEventsPage page;
        SearchPreparedContext preparedContext;
    };

    // A list bound to no store, locked and empty, with its debounces running.
    ResultsController(int pageSize, int initialSearchLimit, QObject* parent = nullptr);
    ResultsController(int pageSize, int initialSearchLimit, ResultsControllerOptions options,
                      QObject* parent = nullptr);
    // Cancels nothing: tasks in flight find the controller gone and end.
    ~ResultsController() override;

    int pageSize() const { return static_cast<int>(pagination_.pageSize); }
    int initialSearchLimit() const { return initialSearchLimit_; }
    const PaginationState& pagination() const { return pagination_; }

    // Binds the list weakly to `store` (or to none), tagged with the model's
    // store generation (handed to the snippet builder, whose cache keeps rows
    // of two stores apart); resets the transient results, keeps the query and
    // refreshes the application suggestions. Runs in full on every call.
    void setStore(const std::shared_ptr<ClipStoring>& store, std::uint64_t storeGeneration);
    // Blocks until the controller's store work in flight has ended (its
    // results still arrive later on the main thread). For an erase that must
    // not race a late close.
    void waitForStoreWork() { runners_->waitForDone(); }
    std::uint64_t storeGeneration() const { return storeGeneration_; }

    // While false, searches, refreshes and page loads do nothing.
    bool isUnlocked() const { return isUnlocked_; }
    void setUnlocked(bool unlocked) { isUnlocked_ = unlocked; }

    // --- Published state ---
    qint64 resultsIdentityToken() const { return resultsIdentityToken_; }
    const QString& searchQuery() const { return searchQuery_; }
    // The views write it on every keystroke; a search follows 150 ms after
    // the last change, the suggestions 80 ms after it.
    void setSearchQuery(const QString& query);
    const QString& committedSearchQuery() const { return committedSearchQuery_; }
    SearchExperienceMode searchMode() const { return searchMode_; }
    // Another mode refreshes the suggestions and schedules a search.
    void setSearchMode(SearchExperienceMode mode);
    const QList<SearchAppSuggestion>& appSuggestions() const { return appSuggestions_; }
    qint64 selectedAppSuggestionIndex() const { return selectedAppSuggestionIndex_; }
    void setSelectedAppSuggestionIndex(qint64 index);
    ClipFilterMode filterMode() const { return filterMode_; }
    // Every assignment (even of the same mode) schedules a search.
    void setFilterMode(ClipFilterMode mode);
    ClipSortMode sortMode() const { return sortMode_; }
    // Every assignment (even of the same mode) schedules a search.
    void setSortMode(ClipSortMode mode);
    bool dedupeAdjacentEnabled() const { return dedupeAdjacentEnabled_; }
    void setDedupeAdjacentEnabled(bool enabled);
    const QList<ClipListItem>& results() const { return results_; }
    SearchLoadState searchState() const { return searchState_; }
    // While searchState is failed: what the store said. A new load clears it.
    const std::optional<QString>& loadFailure() const { return loadFailure_; }
    bool isLoadingRecents() const { return isLoadingRecents_; }
    bool isShowingStaleSearchResults() const { return isShowingStaleSearchResults_; }
    qint64 searchSessionToken() const { return searchSessionToken_; }
    const SearchTelemetrySnapshot& lastSearchTelemetry() const { return lastSearchTelemetry_; }
    qint64 resultsResetToken() const { return resultsResetToken_; }
    bool isShowingContext() const { return isShowingContext_; }
    qint64 contextSessionToken() const { return contextSessionToken_; }
    std::optional<qint64> contextScrollTargetId() const { return contextScrollTargetId_; }
    std::optional<qint64> highlightBlinkItemId() const { return highlightBlinkItemId_; }

    // --- Derived ---
    bool isSearching() const;
    bool isLoadingFirstBatch() const { return searchState_ == SearchLoadState::loadingFirstBatch; }
    // A non-blank query, rows on screen, no history around a clip, searching.
    bool shouldShowSearchLoadingFooter() const;
    // True only when the shown list is non-empty, not stale, and was produced
    // by the current query, modes and context session, and the query is not
    // too short to act on.
    bool canActOnDisplayedResults() const;
    // The rows as shown, folded by content and application when enabled.
    // Cached between changes; main thread only (the read fills the cache).
    const QList<ClipListItem>& searchResults() const;
    // Keeps the first row of each (content, application key) pair, with
    // duplicateCount = the rows of the pair; order is kept.
    static QList<ClipListItem> dedupeByContentAndApp(const QList<ClipListItem>& items);

    // --- Operations ---
    // Cancels running work and runs the current query off the main thread;
    // a blank query loads the recent history. Nothing while locked.
    void performSearch();
    // Puts `query` into the field and searches at once; the debounced echo of
    // the new text is skipped.
    void performSearch(const QString& query);
    // Runs the query on screen again: only a search (not the recent history,
    // nor the history around a clip). A clip the store has since made
    // searchable by more words then shows.
    void rerunSearchIfShown();
    // Reloads the first page of the recent history.
    void refreshRecentResults();
    // refreshRecentResults() only when the query is empty (untrimmed) and the
    // history around a clip is not shown.
    void refreshRecentResultsIfIdle();
    // The paging trigger of the lists: called as each row comes into view.
    void loadMoreIfNeeded(const ClipListItem& currentItem);
    // Cancels running work, empties the rows and the display cache, resets
    // paging and the history-around view; clears the query on request
    // (starting no search) and calls onResultsChanged.
    void releaseTransientResults(QueryReset reset);
    // Cancels running search work and removes every row of the content at once.
    void removeItems(std::int64_t contentId);

    // The verification limit a search hands the store for its final limit.
    static int searchPreparedVerificationLimit(qint64 finalLimit);
    // The row test of the visible-row hydration.
    static bool shouldHydrateVisibleSearchRow(const ClipListItem& item, const QString& trimmedQuery,
                                              SearchExperienceMode mode, std::uint64_t storeGeneration);

    // Called after the rows change (searches, recent loads, expansions,
    // hydrations, a release).
    std::function<void()> onResultsChanged;
    // Called, after logging, when a store read of this list failed (the list
    // is then in the failed state, unless only a row hydration failed). The
    // owner reports it to the user.
    std::function<void(const ClipStoreError&)> onStoreReadFailed;

    // --- Application suggestions (ResultsControllerSuggestions.cpp) ---
    // The list under the field shows exactly while the mode is rich and the
    // query ends in an "@" term still being typed.
    bool isShowingAppSuggestionList() const;
    // The list to show: none without the list; else the published
    // suggestions, or the built-in matches while none are published.
    QList<SearchAppSuggestion> displayedAppSuggestions() const;
    // The arrow keys (delta -1 or +1): moves the highlight, wrapping. True
    // when the list took the key (also when it is empty, changing nothing).
    bool moveAppSuggestionSelection(int delta);
    // A click: highlights the entry and completes the term with it. Nothing
    // for an index outside the displayed list.
    void selectAppSuggestion(qsizetype index);
    // Return in the field: completes the term with the highlighted entry
    // (clamped into the list). True when the list took the key (also when it
    // is empty, changing nothing); false without an "@" term or in plain mode.
    bool acceptSelectedAppSuggestion();
    // Cancels the refresh in flight; publishes the built-in matches at once,
    // then (unless the query, the mode or the term changed meanwhile) the
    // recorded applications merged with the installed and running ones.
    // Without an "@" term in rich mode: empties the list.
    void refreshAppSuggestions();
    // The first `limit` distinct entries of primary, then secondary, by
    // InstalledAppSuggestionProvider::suggestionKey, each in its own spelling.
    // Pure.
    static QList<SearchAppSuggestion> mergeAppSuggestions(const QList<SearchAppSuggestion>& primary,
                                                          const QList<SearchAppSuggestion>& secondary, int limit);

    // --- History around a clip (ResultsControllerContext.cpp) ---
    // Looks the event up off the main thread and opens the history around
    // it; nothing while locked, without a store, when the event is gone or a
    // newer open came first.
    void showHistoryAroundEvent(const ContextHistoryRequest& request);
    // Opens (or reopens, keeping the first entry's query and folding) the
    // history around a row held already: the old rows stay, marked stale,
    // until the first load lands; the scroll to the centre follows 50 ms
    // later and its blink 600 ms later. Nothing while locked or storeless.
    // By value: callers hand in rows of the very list this replaces.
    void showHistoryAround(ClipListItem item, int limitBefore, int limitAfter, ContextScroll scroll);
    // The paging trigger of that mode: a row among the first (last) five
    // grows the list at the top (bottom).
    void loadMoreContextIfNeeded(const ClipListItem& currentItem);
    // One page more at the top (newer) or the bottom (older); nothing while
    // a page of that end is in flight or the end is exhausted.
    void loadMoreContextNewer(const ClipListItem& centerItem);
    void loadMoreContextOlder(const ClipListItem& centerItem);
    // Leaves the mode and searches again with the query of before.
    void exitContextHistory();
    // The list brought the centre into view.
    void clearContextScrollTarget();
    // The row of `itemId` blinked; a newer request for another row stays.
    void consumeHighlightBlink(qint64 itemId);

signals:
    void resultsIdentityTokenChanged();
    void searchQueryChanged();
    void committedSearchQueryChanged();
    void searchModeChanged();
    void appSuggestionsChanged();
    void selectedAppSuggestionIndexChanged();
    void filterModeChanged();
    void sortModeChanged();
    void dedupeAdjacentEnabledChanged();
    void resultsChanged();
    void searchStateChanged();
    void isLoadingRecentsChanged();
    void isShowingStaleSearchResultsChanged();
    void searchSessionTokenChanged();
    void lastSearchTelemetryChanged();
    void resultsResetTokenChanged();
    void isShowingContextChanged();
    void contextSessionTokenChanged();
    void contextScrollTargetIdChanged();
    void highlightBlinkItemIdChanged();
    void shouldShowSearchLoadingFooterChanged();
    void canActOnDisplayedResultsChanged();
    void searchResultsChanged();

private:
    // The key of the display cache: the tuple itself, not a hash of it.
    using DisplayKey = std::tuple<qsizetype, bool, SearchLoadState, std::optional<qint64>, std::optional<qint64>>;

    // Lifecycle (ResultsController.cpp).
    void resetTransientResults(QueryReset reset);
    void resetContextHistoryState(bool restoreDedupe, bool invalidateSession);
    void commitResultsIdentity(const SearchConfiguration& configuration, std::optional<qint64> contextSession);
    SearchConfiguration currentConfiguration() const;
    void reportStoreReadFailure(const char* what, const ClipStoreError& error);
    // A load failed. A first load (a search's first batch, the recent
    // history) takes its rows off the list, since they answer another
    // query; a page leaves the rows it extends. Either way the list is failed.
    enum class FailedLoad { firstLoad, page };
    void failLoad(const char* what, const ClipStoreError& error, FailedLoad kind);
    // Leaves the failed state when a new load starts.
    void clearLoadFailure();
    // For a job that threw: fails the load it was for, while no newer search
    // or recent load has started since.
    StoreWorkFailureHandler failureOfJob(FailedLoad kind);
    void notifyResultsChanged();
    std::shared_ptr<ClipStoring> lockedStore() const { return store_.lock(); }

    // Search pipeline (ResultsControllerSearch.cpp).
    void configureSearchDebounce();
    void scheduleSearchDebounce();
    void deliverDebouncedSearch(const QString& value);
    void scheduleSuggestionDebounce();
    void scheduleSearchUpdate();
    void cancelSearchTask();
    struct SearchTaskCapture;
    void runFirstBatch(const std::shared_ptr<SearchTaskCapture>& capture);
    void applyFirstBatch(const std::shared_ptr<SearchTaskCapture>& capture,
                         std::optional<SearchInitialBatchResponse> response);
    void runTopUp(const std::shared_ptr<SearchTaskCapture>& capture);
    void applyTopUp(const std::shared_ptr<SearchTaskCapture>& capture, std::optional<SearchEventsPage> page);
    void abandonCurrentSearch(qint64 generation, bool clearPaging);
    static QString makeSearchKey(const QString& query, ClipSortMode sortMode, ClipFilterMode filterMode,
                                 SearchExperienceMode searchMode);
    std::optional<int> topUpDelayMs() const;

    // Paging, expansion, hydration (ResultsControllerPaging.cpp).
    void loadMoreSearchResults();
    void scheduleSearchCacheExpansionIfNeeded(bool forceVisibleAppend);
    void applySearchExpansion(qint64 generation, const QString& query, const StoreTaskHandle& task,
                              std::optional<SearchExpansionResponse> response);
    void scheduleVisibleSearchRowHydrationIfNeeded();
    void cancelSearchCacheExpansion();
    void cancelSearchRowHydration();

    // Recent history (ResultsControllerRecents.cpp).
    void loadMoreRecent();

    // Display (ResultsControllerDisplay.cpp).
    void setResults(QList<ClipListItem> rows);
    void appendResults(const QList<ClipListItem>& rows);
    void invalidateDisplayResults();
    DisplayKey computeResultsKey() const;
    bool isCurrentQueryTooShort() const;
    void refreshDerivedFlags();

    // Application suggestions (ResultsControllerSuggestions.cpp).
    struct AppSuggestionJoin;
    void finishAppSuggestionRefresh(const StoreTaskHandle& task, const QString& capturedQuery,
                                    const std::shared_ptr<AppSuggestionJoin>& join);
    void publishAppSuggestions(QList<SearchAppSuggestion> list);
    void applyAppSuggestion(const SearchAppSuggestion& suggestion, const RichSearchActiveAppToken& activeToken);

    // Publishing helpers: assign, signal when changed, then re-derive.
    template <typename T>
    void publish(T& field, const T& value, void (ResultsController::*changed)()) {
        if (field == value) return;
        field = value;
        emit(this->*changed)();
        refreshDerivedFlags();
    }
    void setSearchState(SearchLoadState state) { publish(searchState_, state, &ResultsController::searchStateChanged); }
    void setIsLoadingRecents(bool value) {
        publish(isLoadingRecents_, value, &ResultsController::isLoadingRecentsChanged);
    }
    void setIsShowingStale(bool value) {
        publish(isShowingStaleSearchResults_, value, &ResultsController::isShowingStaleSearchResultsChanged);
    }
    void setCommittedSearchQuery(const QString& query) {
        publish(committedSearchQuery_, query, &ResultsController::committedSearchQueryChanged);
    }
    void setTelemetry(const SearchTelemetrySnapshot& snapshot) {
        publish(lastSearchTelemetry_, snapshot, &ResultsController::lastSearchTelemetryChanged);
    }
    void bumpSearchSessionToken() {
        publish(searchSessionToken_, searchSessionToken_ + 1, &ResultsController::searchSessionTokenChanged);
    }
    void bumpResultsResetToken() {
        publish(resultsResetToken_, resultsResetToken_ + 1, &ResultsController::resultsResetTokenChanged);
    }
    void bumpResultsIdentityToken() {
        publish(resultsIdentityToken_, resultsIdentityToken_ + 1, &ResultsController::resultsIdentityTokenChanged);
    }

    const int initialSearchLimit_;
    const std::shared_ptr<TimerSource> timers_;
    const std::shared_ptr<StoreWorkRunners> runners_;
    const std::shared_ptr<InstalledAppSuggestionProvider> appSuggestionProvider_;

    // The fields, in the order of their description.
    SearchConfiguration displayedConfiguration_;
    std::optional<qint64> displayedContextSession_;
    std::optional<SearchConfiguration> contextConfiguration_;
    qint64 resultsIdentityToken_ = 0;
    QString searchQuery_;
    QString committedSearchQuery_;
    SearchExperienceMode searchMode_ = SearchExperienceMode::rich;
    QList<SearchAppSuggestion> appSuggestions_;
    qint64 selectedAppSuggestionIndex_ = 0;
    ClipFilterMode filterMode_ = ClipFilterMode::all;
    ClipSortMode sortMode_ = ClipSortMode::lastActivity;
    bool dedupeAdjacentEnabled_ = true;
    QList<ClipListItem> results_;
    SearchLoadState searchState_ = SearchLoadState::idle;
    std::optional<QString> loadFailure_;
    bool isLoadingRecents_ = false;
    bool isShowingStaleSearchResults_ = false;
    qint64 searchSessionToken_ = 0;
    SearchTelemetrySnapshot lastSearchTelemetry_;
    qint64 resultsResetToken_ = 0;
    bool isShowingContext_ = false;
    qint64 contextSessionToken_ = 0;
    std::optional<qint64> contextScrollTargetId_;
    std::optional<qint64> highlightBlinkItemId_;
    StoreTaskHandle searchTask_;
    StoreTaskHandle searchCacheExpansionTask_;
    StoreTaskHandle searchRowHydrationTask_;
    StoreTaskHandle appSuggestionTask_;
    qint64 searchRequestGeneration_ = 0;
    qint64 recentsRefreshGeneration_ = 0;
    qint64 contextRequestGeneration_ = 0;
    PaginationState pagination_;
    bool isLoadingMore_ = false;
    std::optional<QString> suppressedDebouncedQuery_;
    bool pendingVisibleAppendAfterSearchExpansion_ = false;
    std::optional<SearchEventCursor> searchPagingCursor_;
    std::optional<SearchPreparedContext> searchPreparedContext_;
    std::optional<QString> contextQuerySnapshot_;
    std::optional<bool> contextDedupeSnapshot_;
    std::optional<ClipListItem> contextCenterItem_;
    bool contextHasMoreNewer_ = true;
    bool contextHasMoreOlder_ = true;
    // The farthest rows loaded at each end; the next page starts beyond them.
    std::optional<SearchEventCursor> contextNewerEdge_;
    std::optional<SearchEventCursor> contextOlderEdge_;
    bool isLoadingContextNewer_ = false;
    bool isLoadingContextOlder_ = false;
    mutable std::optional<QList<ClipListItem>> cachedDisplayResults_;
    mutable std::optional<DisplayKey> cachedResultsKey_;
    std::weak_ptr<ClipStoring> store_;
    std::uint64_t storeGeneration_ = 0;
    bool isUnlocked_ = false;
    // The two debounces (the subscriptions): their pending timers and the
    // last value each took in.
    TimerHandle searchDebounceTimer_;
    TimerHandle suggestionDebounceTimer_;
    std::optional<QString> lastSearchDebounceInput_;
    std::optional<QString> lastSuggestionDebounceInput_;
    QString pendingDebouncedQuery_;

    // Last values of the derived flags, to signal only their changes.
    bool lastFooterFlag_ = false;
    bool lastCanActFlag_ = false;
    // The short-query flag of the last (query, mode) asked.
    mutable std::optional<std::tuple<QString, SearchExperienceMode, bool>> shortQueryHintCache_;

    // History around a clip (ResultsControllerContext.cpp).
    enum class ContextSide { newer, older };
    // Both ends open again, none loaded or loading.
    void resetContextPaging();
    bool isCurrentContextSession(qint64 session, qint64 centerId) const;
    void applyContextFirstLoad(qint64 session, const SearchConfiguration& configuration, const ClipListItem& center,
                               ContextEvents sides, int limitBefore, int limitAfter, ContextScroll scroll);
    void loadMoreContext(const ClipListItem& centerItem, ContextSide side);
    void applyContextPage(ContextSide side, qint64 asked, QList<ClipListItem> sideRows);
};

}  // namespace kavra
