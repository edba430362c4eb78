// The history around one clip: the rows just newer and just older than a
// centre, grown a page at a time at either end, left for the list of before.

#include "ViewModels/ResultsController.h"

#include <QPointer>

#include <iostream>

namespace kavra {

namespace {

// Both delays count from the moment the first load is applied: at 50 ms the centre becomes the
// scroll target, at 600 ms it becomes the blinking row, so the scroll is requested before the
// blink.
constexpr std::chrono::milliseconds contextScrollDelay{50};
constexpr std::chrono::milliseconds contextBlinkDelay{600};
// Rows from either end that start the next page there.
constexpr qsizetype contextEdgeRows = 5;

// Context rows are registered in the pagination state under this key instead of a real query;
// centre 42 gives "context:42".
QString contextSearchKey(qint64 centerId) { return QStringLiteral("context:") + QString::number(centerId); }

// Both sides around a position; a failed read gives empty sides (logged).
ContextEvents fetchContextSides(ClipStoring& store, const SearchEventCursor& around, int limitBefore, int limitAfter,
                                ClipSortMode sortMode, ClipFilterMode filterMode) {
    // Callers cannot tell a failed read from a side without rows. A page that fails therefore
    // counts as an empty page, and its end stops asking for more in this session.
    try {
        return store.fetchContextEvents(around.eventId, around.eventTime, limitBefore, limitAfter, sortMode,
                                        filterMode);
    } catch (const std::exception& error) {
        std::cerr << "History around a clip failed: " << error.what() << std::endl;
        return {};
    }
}

}  // namespace

// Opens the history when only the event id is known. The row is looked up in a store job and then
// handed to showHistoryAround; until it is found, the list on screen and any open context stay as
// they are. With the controller locked or no store, nothing happens.
void ResultsController::showHistoryAroundEvent(const ContextHistoryRequest& request) {
    std::shared_ptr<ClipStoring> store = isUnlocked_ ? lockedStore() : nullptr;
    if (!store) return;
    // Only the newest look-up may open a history. showHistoryAround raises the same counter, so
    // opening a clip directly also discards a look-up still under way.
    const qint64 generation = ++contextRequestGeneration_;
    const qint64 eventId = request.eventId;
    QPointer<ResultsController> self(this);
    runners_->runStoreWork<std::optional<ClipListItem>>(
        this, "context lookup",
        [store = std::move(store), eventId]() mutable -> std::optional<ClipListItem> {
            std::optional<ClipListItem> found;
            // A read error leaves the result empty, which the completion treats like an event that
            // no longer exists: it returns without changing the view.
            try {
                found = store->fetchEvent(eventId);
            } catch (const std::exception& error) {
                std::cerr << "History around a clip: look-up failed: " << error.what() << std::endl;
            }
            // The job gives up its store reference as soon as the read is over, rather than
            // holding it until the closure is destroyed.
            store.reset();
            return found;
        },
        [self, generation, request](std::optional<ClipListItem> found) {
            if (!self || self->contextRequestGeneration_ != generation || !found) return;
            self->showHistoryAround(*found, request.limitBefore, request.limitAfter, request.scroll);
        });
}

// Starts a new context session: pending search work is stopped, the state is switched to context,
// and both sides are read in a store job that ends in applyContextFirstLoad. The item is taken by
// value, so it stays valid when the list it came from is replaced.
void ResultsController::showHistoryAround(ClipListItem item, int limitBefore, int limitAfter,
                                          ContextScroll scroll) {
    std::shared_ptr<ClipStoring> store = isUnlocked_ ? lockedStore() : nullptr;
    if (!store) return;
    // Raising the counters makes replies already under way fail their generation checks.
    // Cancelling the tasks below is not enough alone, since a search reply without a cancelled
    // handle is judged by its generation.
    ++contextRequestGeneration_;
    ++searchRequestGeneration_;
    ++recentsRefreshGeneration_;
    setIsLoadingRecents(false);
    cancelSearchTask();
    cancelSearchCacheExpansion();
    cancelSearchRowHydration();
    setSearchState(SearchLoadState::idle);
    // The previous rows stay on screen until the first load arrives. Marking them stale makes
    // canActOnDisplayedResults refuse them meanwhile; an empty list has nothing to mark.
    setIsShowingStale(!results_.isEmpty());
    searchPreparedContext_.reset();

    // Read before the flag is published as true, because the snapshots below must be taken only on
    // the first entry.
    const bool wasShowing = isShowingContext_;
    publish(isShowingContext_, true, &ResultsController::isShowingContextChanged);
    // Each opening gets its own token, even around the same centre, so replies and timers of an
    // earlier opening fail isCurrentContextSession.
    publish(contextSessionToken_, contextSessionToken_ + 1, &ResultsController::contextSessionTokenChanged);
    contextConfiguration_ = currentConfiguration();
    if (!wasShowing) {
        // A reopen keeps what the first entry left behind.
        contextQuerySnapshot_ = searchQuery_;
        contextDedupeSnapshot_ = dedupeAdjacentEnabled_;
    }
    // With the fold off, repeated rows keep their own places in the history. This must come after
    // the snapshot above, which would otherwise record false instead of the earlier setting.
    setDedupeAdjacentEnabled(false);
    contextCenterItem_ = item;
    // A scroll target or blink left from the previous session would point at the wrong row, so
    // both are cleared before the new load begins.
    publish(contextScrollTargetId_, std::optional<qint64>(), &ResultsController::contextScrollTargetIdChanged);
    publish(highlightBlinkItemId_, std::optional<qint64>(), &ResultsController::highlightBlinkItemIdChanged);
    resetContextPaging();

    // Copied into locals so that the store job works with the values of this request and does not
    // read members of the controller.
    const ClipSortMode sortMode = sortMode_;
    const ClipFilterMode filterMode = filterMode_;
    const qint64 session = contextSessionToken_;
    const SearchConfiguration configuration = *contextConfiguration_;
    QPointer<ResultsController> self(this);
    runners_->runStoreWork<ContextEvents>(
        this, "history around a clip",
        [store = std::move(store), item, limitBefore, limitAfter, sortMode, filterMode]() mutable {
            ContextEvents sides =
                fetchContextSides(*store, SearchEventCursor(item), limitBefore, limitAfter, sortMode, filterMode);
            store.reset();
            return sides;
        },
        [self, session, configuration, item, limitBefore, limitAfter, scroll](ContextEvents sides) {
            // Rows read under another configuration are dropped, even when the session itself is
            // still the current one.
            if (!self || !self->isCurrentContextSession(session, item.id) ||
                self->currentConfiguration() != configuration)
                return;
            self->applyContextFirstLoad(session, configuration, item, std::move(sides), limitBefore, limitAfter,
                                        scroll);
        });
}

// Clearing the loading flags lets the new session page at once, even if a page of the old session
// is still being read. That old reply fails the session check and so cannot clear a flag set by
// the new session.
void ResultsController::resetContextPaging() {
    contextHasMoreNewer_ = true;
    contextHasMoreOlder_ = true;
    contextNewerEdge_.reset();
    contextOlderEdge_.reset();
    isLoadingContextNewer_ = false;
    isLoadingContextOlder_ = false;
}

// The centre is tested through the optional first, so a session whose centre has been cleared does
// not count as current.
bool ResultsController::isCurrentContextSession(qint64 session, qint64 centerId) const {
    return isShowingContext_ && contextSessionToken_ == session && contextCenterItem_ &&
           contextCenterItem_->id == centerId;
}

// Builds the list newest first and sets up paging at both ends. With newer rows 9, 8, centre 7 and
// older rows 6, 5, the list becomes 9, 8, 7, 6, 5, and the edges are 9 and 5. The caller has
// already checked session and configuration.
void ResultsController::applyContextFirstLoad(qint64 session, const SearchConfiguration& configuration,
                                              const ClipListItem& center, ContextEvents sides, int limitBefore,
                                              int limitAfter, ContextScroll scroll) {
    const qsizetype newerCount = sides.newer.size();
    const qsizetype olderCount = sides.older.size();
    // The counts and edges must be taken before sides.newer is moved from below. A side without
    // rows uses the centre itself as its edge.
    contextNewerEdge_ = SearchEventCursor(sides.newer.isEmpty() ? center : sides.newer.first());
    contextOlderEdge_ = SearchEventCursor(sides.older.isEmpty() ? center : sides.older.last());
    QList<ClipListItem> rows = std::move(sides.newer);
    rows.append(center);
    rows.append(sides.older);
    setResults(rows);
    // The session is recorded with the rows because canActOnDisplayedResults accepts context rows
    // only when their session equals the current token.
    commitResultsIdentity(configuration, session);
    setIsShowingStale(false);
    const QString key = contextSearchKey(center.id);
    pagination_.resetSearch(key, key, rows, false);
    isLoadingMore_ = false;
    // A full side suggests more rows: 50 of 50 asked keeps the end open, 49 closes it. If the
    // history stops exactly at the limit, one further page comes back empty and closes it.
    contextHasMoreNewer_ = newerCount >= limitBefore;
    contextHasMoreOlder_ = olderCount >= limitAfter;

    QPointer<ResultsController> self(this);
    const qint64 centerId = center.id;
    if (scroll == ContextScroll::toCenter) {
        // The context may be closed or reopened elsewhere during the delay, so the timer checks
        // the session again before publishing.
        timers_->singleShot(contextScrollDelay, this, [self, session, centerId] {
            if (!self || !self->isCurrentContextSession(session, centerId)) return;
            self->publish(self->contextScrollTargetId_, std::optional<qint64>(centerId),
                          &ResultsController::contextScrollTargetIdChanged);
        });
    } else {
        publish(contextScrollTargetId_, std::optional<qint64>(), &ResultsController::contextScrollTargetIdChanged);
    }
    // The centre blinks for each scroll choice, not only when the list is scrolled to it.
    timers_->singleShot(contextBlinkDelay, this, [self, session, centerId] {
        if (!self || !self->isCurrentContextSession(session, centerId)) return;
        self->publish(self->highlightBlinkItemId_, std::optional<qint64>(centerId),
                      &ResultsController::highlightBlinkItemIdChanged);
    });
    notifyResultsChanged();
}

// Called with a row of the list, it pages the end that row is near. With 20 rows, indexes 0 to 4
// ask for newer ones and 15 to 19 for older ones. In a short list one row can start both: of 8
// rows, indexes 3 and 4 lie within five rows of either end.
void ResultsController::loadMoreContextIfNeeded(const ClipListItem& currentItem) {
    if (!isShowingContext_ || !contextCenterItem_) return;
    const qsizetype n = results_.size();
    qsizetype index = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (results_[i].id == currentItem.id) {
            index = i;
            break;
        }
    }
    // The row may have left the list since the caller took it; without a position there is no end
    // to grow.
    if (index < 0) return;
    // Copied: growing one end may change the centre's slot of the other.
    const ClipListItem center = *contextCenterItem_;
    if (index < contextEdgeRows && contextHasMoreNewer_ && !isLoadingContextNewer_)
        loadMoreContext(center, ContextSide::newer);
    if (index >= n - contextEdgeRows && contextHasMoreOlder_ && !isLoadingContextOlder_)
        loadMoreContext(center, ContextSide::older);
}

// Asks for a page without the distance test of loadMoreContextIfNeeded; the guards in
// loadMoreContext still apply.
void ResultsController::loadMoreContextNewer(const ClipListItem& centerItem) {
    loadMoreContext(centerItem, ContextSide::newer);
}

void ResultsController::loadMoreContextOlder(const ClipListItem& centerItem) {
    loadMoreContext(centerItem, ContextSide::older);
}

// Reads one page for one end and passes it to applyContextPage. The two ends have separate flags
// and edges, so both may load at the same time.
void ResultsController::loadMoreContext(const ClipListItem& centerItem, ContextSide side) {
    const bool newer = side == ContextSide::newer;
    // A reference, so that setting it below marks the member of the chosen side.
    bool& loading = newer ? isLoadingContextNewer_ : isLoadingContextOlder_;
    const bool hasMore = newer ? contextHasMoreNewer_ : contextHasMoreOlder_;
    // No edge yet: the first load has not landed, and it brings the rows.
    const std::optional<SearchEventCursor> edge = newer ? contextNewerEdge_ : contextOlderEdge_;
    std::shared_ptr<ClipStoring> store = isUnlocked_ ? lockedStore() : nullptr;
    if (!store || loading || !hasMore || !edge) return;
    // Set only after all guards have passed: an early return after this point would leave the flag
    // on and block this end for the rest of the session.
    loading = true;
    // A page continues strictly beyond the farthest row loaded at that end,
    // in the store's order (time, then id), so the rows already shown are not
    // read again and a row deleted meanwhile shifts nothing.
    const int asked = static_cast<int>(pagination_.pageSize);
    const ClipSortMode sortMode = sortMode_;
    const ClipFilterMode filterMode = filterMode_;
    const qint64 session = contextSessionToken_;
    QPointer<ResultsController> self(this);
    runners_->runStoreWork<ContextEvents>(
        this, "history around a clip page",
        [store = std::move(store), edge = *edge, newer, asked, sortMode, filterMode]() mutable {
            // The limit of the other side is 0, so one call serves both directions, and only the
            // requested side is handed on.
            ContextEvents sides =
                fetchContextSides(*store, edge, newer ? asked : 0, newer ? 0 : asked, sortMode, filterMode);
            store.reset();
            return sides;
        },
        [self, session, centerId = centerItem.id, newer, asked](ContextEvents sides) {
            // A reply for an older session leaves the loading flag alone, since the flag now
            // belongs to the session that replaced it.
            if (!self || !self->isCurrentContextSession(session, centerId)) return;
            self->applyContextPage(newer ? ContextSide::newer : ContextSide::older, asked,
                                   newer ? std::move(sides.newer) : std::move(sides.older));
        });
}

// Adds a page at its end, moves the edge outward and releases the loading flag whether or not rows
// came. A page shorter than asked, or an empty one, closes that end.
void ResultsController::applyContextPage(ContextSide side, qint64 asked, QList<ClipListItem> sideRows) {
    const bool newer = side == ContextSide::newer;
    const qsizetype added = sideRows.size();
    bool& hasMore = newer ? contextHasMoreNewer_ : contextHasMoreOlder_;
    if (added > 0) {
        // The page comes newest first and lies wholly beyond the shown rows:
        // above them for the newer end, below them for the older one.
        QList<ClipListItem> grown;
        if (newer) {
            // The edge has to be read before the rows are moved into the grown list.
            contextNewerEdge_ = SearchEventCursor(sideRows.first());
            grown = std::move(sideRows);
            grown.append(results_);
        } else {
            contextOlderEdge_ = SearchEventCursor(sideRows.last());
            grown = results_;
            grown.append(sideRows);
        }
        setResults(std::move(grown));
        hasMore = added >= asked;
    } else {
        hasMore = false;
    }
    (newer ? isLoadingContextNewer_ : isLoadingContextOlder_) = false;
    notifyResultsChanged();
}

// Leaves the history by running the search again instead of restoring saved rows, so the list
// reflects the store as it is now. Does nothing when no context is open.
void ResultsController::exitContextHistory() {
    if (!isShowingContext_) return;
    // Copied out before the context state is reset; without a snapshot the current query is used.
    const QString query = contextQuerySnapshot_.value_or(searchQuery_);
    resetContextHistoryState(true, true);
    performSearch(query);
}

void ResultsController::clearContextScrollTarget() {
    publish(contextScrollTargetId_, std::optional<qint64>(), &ResultsController::contextScrollTargetIdChanged);
}

// Only the row that is blinking can end the blink, so a late call for an earlier row does not
// remove a newer highlight.
void ResultsController::consumeHighlightBlink(qint64 itemId) {
    if (highlightBlinkItemId_ != itemId) return;
    publish(highlightBlinkItemId_, std::optional<qint64>(), &ResultsController::highlightBlinkItemIdChanged);
}

}  // namespace kavra
