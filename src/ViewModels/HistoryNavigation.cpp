/*
 * Turns key presses, row clicks and list changes into a selection, a preview and scroll requests,
 * reaching the list through the functions in source_ and answering through signals. Selection
 * changes pass through moveSelectionTo, which records the clip's id beside the index; after the
 * rows change, rowOfSelectedClip uses that id to find the row again. A reload relies on an order:
 * resultsChanged first notes the clip selected before the change, then resultsReset or rowsShown
 * place the list by it. Context history adds contextEdgeLoadArmed_, which holds back paging until
 * a short timer has run.
 */
#include "ViewModels/HistoryNavigation.h"

#include "ViewModels/AppModel.h"
#include "ViewModels/VaultLock.h"
#include "ViewModels/ResultsController.h"

#include <QPointer>

#include <algorithm>

namespace kavra {

namespace {
// Wait after a jump to a context target before rows coming into view may page, so rows passed
// during the jump do not trigger loads.
constexpr std::chrono::milliseconds jumpArmDelay{200};
// Wait after entering context, for the case where no jump is pending.
constexpr std::chrono::milliseconds entryArmDelay{250};
}  // namespace

HistoryNavigation::HistoryNavigation(Source source, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), source_(std::move(source)), timers_(std::move(timers)) {}

// The returned functions hold references to results and model, so both must outlive any navigation
// that uses them. The rows function spells out its reference return type: a plain lambda would
// return a copy, and the reference handed on by std::function would dangle.
HistoryNavigation::Source HistoryNavigation::sourceFor(ResultsController& results, AppModel& model) {
    return Source{
        .rows = [&results]() -> const QList<ClipListItem>& { return results.searchResults(); },
        .searchQuery = [&results] { return results.searchQuery(); },
        .isShowingContext = [&results] { return results.isShowingContext(); },
        .contextSessionToken = [&results] { return results.contextSessionToken(); },
        .contextScrollTargetId = [&results] { return results.contextScrollTargetId(); },
        .resultsIdentityToken = [&results] { return results.resultsIdentityToken(); },
        .clearContextScrollTarget = [&results] { results.clearContextScrollTarget(); },
        .exitContextHistory = [&results] { results.exitContextHistory(); },
        .acceptSelectedAppSuggestion = [&results] { return results.acceptSelectedAppSuggestion(); },
        .moveAppSuggestionSelection = [&results](int delta) { return results.moveAppSuggestionSelection(delta); },
        .loadMoreIfNeeded = [&results](const ClipListItem& item) { results.loadMoreIfNeeded(item); },
        .isUnlocked = [&model] { return model.isUnlocked(); },
        .fetchEventDetails =
            [&model](qint64 eventId, std::function<void(std::optional<ClipListItem>)> done) {
                model.fetchEventDetails({.eventId = eventId, .useCache = AppModel::DetailsCacheUse::allowed},
                                        std::move(done));
            },
    };
}

void HistoryNavigation::bind(ResultsController& results, AppModel& model) {
    connect(&results, &ResultsController::searchResultsChanged, this, &HistoryNavigation::resultsChanged);
    connect(&results, &ResultsController::searchQueryChanged, this,
            &HistoryNavigation::clearSelectionWhileEditingSearch);
    connect(&results, &ResultsController::searchSessionTokenChanged, this,
            &HistoryNavigation::clearSelectionWhileEditingSearch);
    connect(&results, &ResultsController::resultsResetTokenChanged, this, &HistoryNavigation::resultsReset);
    connect(&results, &ResultsController::contextScrollTargetIdChanged, this,
            &HistoryNavigation::contextScrollTargetChanged);
    connect(&results, &ResultsController::isShowingContextChanged, this, &HistoryNavigation::showingContextChanged);
    connect(&model.vaultLock(), &VaultLock::isUnlockedChanged, this,
            [this, &model] { unlockedChanged(model.isUnlocked()); });
    // Starts from the rows already loaded, so the first resultsChanged applies the row-count rule
    // only if the count really differs.
    lastCount_ = rowCount();
}

// --- State ---

void HistoryNavigation::setSelectedIndex(std::optional<int> index) {
    // Compared before moveSelectionTo overwrites the index. The scroll follows
    // selectedIndexChanged and is skipped for a repeat, an empty selection or an index outside the
    // rows, though such an index is still stored.
    const bool changed = selectedIndex_ != index;
    moveSelectionTo(index);
    if (changed && index && *index >= 0 && *index < rowCount()) emit scrollToRowRequested(*index, true, true);
}

void HistoryNavigation::moveSelectionTo(std::optional<int> index) {
    const bool changed = selectedIndex_ != index;
    selectedIndex_ = index;
    // Even at the same index: the clip standing there is the one chosen now.
    rememberSelectedClip();
    if (changed) emit selectedIndexChanged();
}

void HistoryNavigation::rememberSelectedClip() {
    const bool onARow = selectedIndex_ && *selectedIndex_ >= 0 && *selectedIndex_ < rowCount();
    selectedEventId_ = onARow ? std::optional<qint64>(source_.rows().at(*selectedIndex_).id) : std::nullopt;
}

std::optional<int> HistoryNavigation::rowOfSelectedClip() const {
    if (!selectedIndex_ || !selectedEventId_ || !source_.rows) return std::nullopt;
    const QList<ClipListItem>& rows = source_.rows();
    // The row at the current index is tried first: this avoids a search when nothing moved, and
    // the index stays put even if the same id occurs twice.
    if (*selectedIndex_ >= 0 && *selectedIndex_ < rows.size() && rows.at(*selectedIndex_).id == *selectedEventId_)
        return selectedIndex_;
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [this](const ClipListItem& item) { return item.id == *selectedEventId_; });
    if (found == rows.end()) return std::nullopt;
    return static_cast<int>(found - rows.begin());
}

void HistoryNavigation::setPreviewItem(std::optional<ClipListItem> item) {
    const bool changed = item.has_value() != previewItem_.has_value() || (item && item->id != previewItem_->id);
    previewItem_ = std::move(item);
    // A non-null item is announced even with the same id, since presentPreview sets the row's data
    // first and the loaded record under that id later. Clearing an already empty preview stays
    // silent.
    if (changed || previewItem_) emit previewItemChanged();
}

void HistoryNavigation::setSearchFieldFocused(bool focused) {
    if (searchFieldFocused_ == focused) return;
    searchFieldFocused_ = focused;
    emit searchFieldFocusedChanged();
}

bool HistoryNavigation::isRowHighlighted(int index) const {
    return !searchFieldFocused_ && !isShowingContext() && selectedIndex_ == index;
}

int HistoryNavigation::rowCount() const { return source_.rows ? static_cast<int>(source_.rows().size()) : 0; }

bool HistoryNavigation::queryIsEmpty() const { return !source_.searchQuery || source_.searchQuery().isEmpty(); }

qint64 HistoryNavigation::currentContextSession() const {
    return source_.contextSessionToken ? source_.contextSessionToken() : 0;
}

bool HistoryNavigation::isShowingContext() const { return source_.isShowingContext && source_.isShowingContext(); }

// --- Operations ---

void HistoryNavigation::presentPreview(const ClipListItem& item) {
    setPreviewItem(item);
    if (!source_.fetchEventDetails) return;
    const qint64 eventId = item.id;
    QPointer<HistoryNavigation> self(this);
    source_.fetchEventDetails(eventId, [self, eventId](std::optional<ClipListItem> loaded) {
        // The answer may come after this object is gone, the load failed, or the preview was
        // closed or moved on. If clip 7 is opened and then clip 9, the answer for 7 finds id 9
        // here and is dropped.
        if (!self || !loaded || loaded->id != eventId || !self->previewItem_ || self->previewItem_->id != eventId)
            return;
        self->setPreviewItem(std::move(loaded));
    });
}

void HistoryNavigation::previewSelected() {
    const int count = rowCount();
    if (count == 0) return;
    const int index = selectedIndex_.value_or(0);
    if (index >= 0 && index < count) presentPreview(source_.rows().at(index));
}

// Runs on query and session changes. The selection is dropped only while the field has focus; a
// query changed from elsewhere leaves it alone, as does context mode.
void HistoryNavigation::clearSelectionWhileEditingSearch() {
    if (searchFieldFocused_ && !isShowingContext()) setSelectedIndex(std::nullopt);
}

void HistoryNavigation::moveSelection(int delta) {
    const int count = rowCount();
    if (count == 0) return;
    // No selection counts as row 0. With 5 rows, a step of 1 from row 4 gives 5 and is held at 4;
    // a step of -1 from row 0 gives -1 and is held at 0.
    const int next = selectedIndex_.value_or(0) + delta;
    setSelectedIndex(next > 0 ? std::min(count - 1, next) : 0);
}

void HistoryNavigation::enterNavigationModeAtFirstResult() {
    setSearchFieldFocused(false);
    if (rowCount() > 0) setSelectedIndex(0);
}

void HistoryNavigation::focusSearchField() {
    focusTimer_.cancel();
    focusTimer_ = timers_->singleShot(std::chrono::milliseconds(0), this, [this] { setSearchFieldFocused(true); });
}

void HistoryNavigation::togglePreviewSelected() {
    if (!previewItem_) {
        previewSelected();
    } else {
        setPreviewItem(std::nullopt);
    }
}

void HistoryNavigation::submitSearch() {
    if (source_.acceptSelectedAppSuggestion && source_.acceptSelectedAppSuggestion()) return;
    if (searchFieldFocused_ && !queryIsEmpty()) return;
    previewSelected();
}

void HistoryNavigation::selectRow(int index, ClickModifiers modifiers) {
    setSelectedIndex(index);
    setSearchFieldFocused(false);
    if (modifiers.shift || modifiers.command) return;
    if (index >= 0 && index < rowCount()) presentPreview(source_.rows().at(index));
}

void HistoryNavigation::rowAppeared(const ClipListItem& item) {
    if (isShowingContext() && !contextEdgeLoadArmed_) return;
    if (source_.loadMoreIfNeeded) source_.loadMoreIfNeeded(item);
}

void HistoryNavigation::openPreviewForUITest(qint64 eventId, const QList<ClipListItem>& unfilteredResults) {
    const auto matches = [eventId](const ClipListItem& item) { return item.id == eventId; };
    const QList<ClipListItem> shown = source_.rows ? source_.rows() : QList<ClipListItem>();
    if (auto found = std::find_if(shown.begin(), shown.end(), matches); found != shown.end()) {
        presentPreview(*found);
    } else if (auto other = std::find_if(unfilteredResults.begin(), unfilteredResults.end(), matches);
               other != unfilteredResults.end()) {
        presentPreview(*other);
    }
}

// --- Keys ---

KeyDisposition HistoryNavigation::handleKey(const NavigationKeyPress& press) {
    constexpr KeyDisposition pass = KeyDisposition::declined;
    constexpr KeyDisposition consume = KeyDisposition::consumed;
    if (source_.isUnlocked && !source_.isUnlocked()) return pass;
    if (press.window == KeyWindow::floatingPanel) return pass;
    if (press.hasCommandOrOptionOrControl) return pass;
    // Keys typed into the settings, a message box or the inspector are theirs.
    if (press.window == KeyWindow::other) return pass;
    // Besides the main window only the preview sheet can get here, the other windows having
    // returned above. The sheet keeps its keys, apart from the two that close it.
    if (previewItem_ && press.window != KeyWindow::main) {
        if (press.key != NavigationKey::space && press.key != NavigationKey::escape) return pass;
        setPreviewItem(std::nullopt);
        return consume;
    }
    switch (press.key) {
        case NavigationKey::returnKey:
        case NavigationKey::enter:
            if (searchFieldFocused_) {
                if (source_.acceptSelectedAppSuggestion && source_.acceptSelectedAppSuggestion()) return consume;
                if (!queryIsEmpty()) return pass;
            }
            previewSelected();
            return consume;
        case NavigationKey::space:
            if (searchFieldFocused_) {
                if (!queryIsEmpty()) return pass;
                setSearchFieldFocused(false);
            }
            togglePreviewSelected();
            return consume;
        case NavigationKey::escape:
            if (previewItem_) {
                setPreviewItem(std::nullopt);
                return consume;
            }
            if (isShowingContext()) {
                if (source_.exitContextHistory) source_.exitContextHistory();
                return consume;
            }
            return pass;
        case NavigationKey::down:
            if (searchFieldFocused_) {
                if (source_.moveAppSuggestionSelection && source_.moveAppSuggestionSelection(1)) return consume;
                enterNavigationModeAtFirstResult();
                return consume;
            }
            moveSelection(1);
            return consume;
        case NavigationKey::up:
            if (searchFieldFocused_) {
                if (source_.moveAppSuggestionSelection && source_.moveAppSuggestionSelection(-1)) return consume;
                return pass;
            }
            // From row 0, or with no selection, Up leaves the list for the search field. The focus
            // moves on a later turn, after this key press has been consumed.
            if (selectedIndex_ && *selectedIndex_ > 0) {
                moveSelection(-1);
            } else {
                focusSearchField();
            }
            return consume;
        case NavigationKey::tab:
            // Tab completes the application name being typed, as Return
            // does; it would otherwise take the focus and leave the name half
            // typed, with the next keys going to the list.
            if (searchFieldFocused_ && source_.acceptSelectedAppSuggestion &&
                source_.acceptSelectedAppSuggestion())
                return consume;
            return pass;
        case NavigationKey::other: return pass;
    }
    return pass;
}

// --- Reactions ---

void HistoryNavigation::resultsChanged() {
    // Kept before anything below can change selectedEventId_: resultsReset and rowsShown look up
    // where this clip stood before the change, even when it is gone by now.
    clipBeforeChange_ = selectedEventId_;
    // Rows came or went above the selected clip: the selection goes with the
    // clip, and the list, which keeps its place, needs no scroll.
    if (const std::optional<int> row = rowOfSelectedClip(); row && row != selectedIndex_) moveSelectionTo(row);
    const int count = rowCount();
    if (count != lastCount_) {
        lastCount_ = count;
        if (count == 0) {
            setSelectedIndex(std::nullopt);
        } else if (!searchFieldFocused_ && !(selectedIndex_ && *selectedIndex_ < count)) {
            // Reached when no row in range is selected and the field is not focused. With row 9
            // selected and 8 rows left this gives min(7, 9) = 7; with no selection it picks row 0.
            setSelectedIndex(std::min(count - 1, std::max(selectedIndex_.value_or(0), 0)));
        }
    }
    // The selected clip is gone: the selection stays at its place, on the
    // clip that stands there now.
    rememberSelectedClip();
}

void HistoryNavigation::resultsReset() {
    const qint64 identity = source_.resultsIdentityToken ? source_.resultsIdentityToken() : 0;
    // shownIdentity_ is empty before the first reload, so that one never counts as the same list.
    // The identity is stored before the return below, so reloads in context mode or without rows
    // are remembered too.
    const bool sameList = shownIdentity_ == identity;
    shownIdentity_ = identity;
    if (isShowingContext() || rowCount() == 0) return;
    const std::optional<int> selected = rowOfSelectedClip();
    if (!selected) {
        emit scrollToRowRequested(0, false, false);
        return;
    }
    if (placeListAtReset(*selected, sameList)) return;
    // Out of sight after all: no selection, and the list at its top, where
    // the row that Return and Space then open is.
    emit scrollToRowRequested(0, false, false);
    moveSelectionTo(std::nullopt);
}

void HistoryNavigation::rowsShown() {
    // Needs the clip noted by resultsChanged. A selected row still on screen is left alone, and a
    // clip that was not on screen before the change has no top, so nothing is pulled into view.
    if (isShowingContext() || !clipBeforeChange_ || !viewport_.rowTopBefore) return;
    const std::optional<int> selected = rowOfSelectedClip();
    if (!selected || showsRow(*selected)) return;
    if (const std::optional<int> top = viewport_.rowTopBefore(*clipBeforeChange_))
        emit placeRowRequested(*selected, *top);
}

// Each request below moves the list before it returns, so showsRow measures the new position and
// the result tells resultsReset whether the selection may stay.
bool HistoryNavigation::placeListAtReset(int selected, bool sameList) {
    const bool stoodAtTop = !viewport_.stoodAtTop || viewport_.stoodAtTop();
    // A list refreshed at its top stays there to show what came in.
    if (sameList && stoodAtTop) {
        // If newly arrived rows push the selected clip from row 2 to row 40, the list stays at row
        // 0; when row 40 is out of sight, false comes back and resultsReset drops the selection.
        emit scrollToRowRequested(0, false, false);
        return showsRow(selected);
    }
    // A row the user had in sight stays where it stood (or the one that took
    // its place, when its clip is gone).
    if (clipBeforeChange_ && viewport_.rowTopBefore) {
        if (const std::optional<int> top = viewport_.rowTopBefore(*clipBeforeChange_)) {
            // The lookup uses the old clip and the request uses the current row: if clip 7 stood
            // 120 pixels down and is gone, the clip now at its index is put at 120.
            emit placeRowRequested(selected, *top);
            if (showsRow(selected)) return true;
        }
    }
    emit scrollToRowRequested(0, false, false);
    if (showsRow(selected) || sameList) return showsRow(selected);
    // Another filter, sort or query: the chosen clip is brought into view,
    // as a file manager does.
    emit scrollToRowRequested(selected, true, false);
    return showsRow(selected);
}

bool HistoryNavigation::showsRow(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    return !viewport_.showsRow || viewport_.showsRow(row);
}

void HistoryNavigation::contextScrollTargetChanged() {
    if (!source_.contextScrollTargetId) return;
    const std::optional<qint64> target = source_.contextScrollTargetId();
    // Clearing the target below may itself announce a change; an empty target ends that second run
    // here.
    if (!target) return;
    const QList<ClipListItem>& rows = source_.rows();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const ClipListItem& item) { return item.id == *target; });
    if (found != rows.end()) {
        const int index = static_cast<int>(found - rows.begin());
        // Not setSelectedIndex, because that would request an animated scroll besides the
        // immediate one sent here.
        moveSelectionTo(index);
        emit scrollToRowRequested(index, true, false);
    }
    // Cleared whether or not the row was found, since a target left pending would keep the entry
    // timer from arming.
    if (source_.clearContextScrollTarget) source_.clearContextScrollTarget();
    const qint64 session = currentContextSession();
    // Each timer checks its own session: one that outlives its context does nothing.
    timers_->singleShot(jumpArmDelay, this, [this, session] {
        if (isShowingContext() && currentContextSession() == session) contextEdgeLoadArmed_ = true;
    });
}

void HistoryNavigation::showingContextChanged() {
    // Disarmed on leaving as well as on entering, so the next context starts without permission
    // left over from the last.
    contextEdgeLoadArmed_ = false;
    if (!isShowingContext()) return;
    const qint64 session = currentContextSession();
    timers_->singleShot(entryArmDelay, this, [this, session] {
        // If a target is still pending after 250 ms, arming is left to contextScrollTargetChanged
        // and its own 200 ms wait, counted from the jump.
        const bool targetPending = source_.contextScrollTargetId && source_.contextScrollTargetId().has_value();
        if (isShowingContext() && currentContextSession() == session && !targetPending) contextEdgeLoadArmed_ = true;
    });
}

void HistoryNavigation::unlockedChanged(bool unlocked) {
    // Locking closes the preview. Details still loading are dropped as well, because the callback
    // in presentPreview then finds no preview.
    if (!unlocked) setPreviewItem(std::nullopt);
}

}  // namespace kavra
