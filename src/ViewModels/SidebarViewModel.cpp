// The sidebar's selection model. Signals wait for the end of the outermost
// operation: the list reacts to a changed cursor by reading the whole
// selection, which must not be half-changed at that moment. The selected ids
// carry a change flag, set where the set really changes: copying and comparing
// thousands of ids around every operation cost more than the operation.
#include "ViewModels/SidebarViewModel.h"

#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"

#include <algorithm>
#include <utility>

namespace kavra {

// Scope guard around an operation. Batches nest by depth: the outermost one records the old values
// and, on leaving its scope, publishes the differences. When reconcileSelectionAfterRefresh calls
// resetSelectionOnResultsChange, the depth goes 1, 2, 1, 0 and the signals go out once, at 0.
// Since the destructor does this, early returns publish too.
class SidebarViewModel::ChangeBatch {
public:
    explicit ChangeBatch(SidebarViewModel& model) : model_(model) {
        if (model_.batchDepth_++ == 0) {
            model_.before_ = {.selectedIndex = model_.selectedIndex_,
                              .deleteUnlocked = model_.deleteUnlocked_,
                              .scrollToSelection = model_.scrollToSelection_};
            model_.selectedIdsChangedInBatch_ = false;
        }
    }
    ~ChangeBatch() {
        if (--model_.batchDepth_ == 0) model_.finishChanges();
    }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

private:
    SidebarViewModel& model_;
};

SidebarViewModel::SidebarViewModel(SidebarSelectionHost& host, QObject* parent) : QObject(parent), host_(host) {}

void SidebarViewModel::finishChanges() {
    // The batch's records are moved into locals before the first signal. The depth is already 0
    // here, so a slot that calls an operation opens a new outermost batch, which overwrites
    // before_ and would otherwise post these notifications itself.
    const Published before = std::exchange(before_, {});
    const QStringList notifications = std::exchange(pendingNotifications_, {});
    if (before.deleteUnlocked != deleteUnlocked_) emit deleteUnlockedChanged();
    if (before.scrollToSelection != scrollToSelection_) emit scrollToSelectionChanged();
    if (std::exchange(selectedIdsChangedInBatch_, false)) emit selectedIdsChanged();
    // The cursor's signal comes after the other three, so listeners to the ids and the scroll flag
    // have reacted before the list follows the cursor.
    if (before.selectedIndex != selectedIndex_) emit selectedIndexChanged();
    for (const QString& name : notifications) NotificationCenter::shared().post(name);
}

// Call it with a batch open. Outside one, the name would wait until some later operation ends.
void SidebarViewModel::postAfterChanges(const QString& name) { pendingNotifications_.append(name); }

// --- Published state ---

void SidebarViewModel::setSelectedIndex(int index) {
    ChangeBatch batch(*this);
    // An index outside the rows is accepted here; the operations that use the cursor as a row
    // check or clamp it themselves.
    selectedIndex_ = index;
}

void SidebarViewModel::setSelectedIds(QSet<std::int64_t> ids) {
    ChangeBatch batch(*this);
    replaceSelectedIds(std::move(ids));
}

void SidebarViewModel::setDeleteUnlocked(bool value) {
    ChangeBatch batch(*this);
    deleteUnlocked_ = value;
}

void SidebarViewModel::setScrollToSelection(bool value) {
    ChangeBatch batch(*this);
    scrollToSelection_ = value;
}

// --- Changes of the selected ids ---

void SidebarViewModel::replaceSelectedIds(QSet<std::int64_t> ids) {
    // Sets of different sizes differ without a look at their elements.
    if (ids.size() == selectedIds_.size() && ids == selectedIds_) return;
    selectedIds_ = std::move(ids);
    selectedIdsChangedInBatch_ = true;
}

// Like the other two helpers of this section, it needs an open batch: the outermost batch clears
// the change flag when it starts, so a change made outside one would go unsignalled.
void SidebarViewModel::selectOnly(std::int64_t id) {
    if (selectedIds_.size() == 1 && selectedIds_.contains(id)) return;
    selectedIds_ = {id};
    selectedIdsChangedInBatch_ = true;
}

void SidebarViewModel::clearSelectedIds() {
    if (selectedIds_.isEmpty()) return;
    selectedIds_.clear();
    selectedIdsChangedInBatch_ = true;
}

// --- Helpers ---

std::optional<int> SidebarViewModel::firstRowWithId(std::int64_t id) const {
    const QList<ClipListItem>& rows = host_.rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id) return i;
    }
    return std::nullopt;
}

void SidebarViewModel::syncSelectionState() {
    // The order matters: the host must receive the cursor before it is asked which event lies
    // under it. The token and the event id stored here are what reconcileSelectionAfterRefresh
    // later compares with the refreshed rows.
    resultsIdentityToken_ = host_.resultsIdentityToken();
    host_.syncSelection(selectedIndex_, selectedIds_);
    cursorEventId_ = host_.selectedEventId();
}

bool SidebarViewModel::shouldSelectFirstResultByDefault() const {
    if (host_.searchBarFocused()) return false;
    // The query is untrimmed, so a single space already counts as a search and leaves row 0
    // unchosen.
    if (!host_.searchQuery().isEmpty()) return false;
    return host_.canActOnDisplayedResults();
}

void SidebarViewModel::clearMultiSelection() {
    ChangeBatch batch(*this);
    clearSelectedIds();
    selectionAnchorEventId_.reset();
}

// Replaces the selection with the rows between anchor and index, whichever comes first. The anchor
// stays put, so a range can shrink as well as grow: with the anchor on row 5, a move to row 8
// selects 5 to 8, and a move back to 7 selects 5 to 7.
void SidebarViewModel::extendSelectionToIndex(int index) {
    if (!selectionAnchorEventId_) return;
    const std::optional<int> anchorIndex = firstRowWithId(*selectionAnchorEventId_);
    if (!anchorIndex) return;
    const QList<ClipListItem>& rows = host_.rows();
    const int first = std::max(0, std::min(*anchorIndex, index));
    const int last = std::min(int(rows.size()) - 1, std::max(*anchorIndex, index));
    QSet<std::int64_t> ids;
    ids.reserve(std::max(0, last - first + 1));
    for (int i = first; i <= last; ++i) ids.insert(rows[i].id);
    replaceSelectedIds(std::move(ids));
    selectedIndex_ = index;
}

// Searches outward one row at a time on both sides and prefers the upper row on a tie: from row 4
// with rows 2 and 6 selected it returns 2. The row at index itself is not examined, so a caller
// that accepts it must test it first.
std::optional<int> SidebarViewModel::nearestSelectedIndex(int index) const {
    if (selectedIds_.isEmpty()) return std::nullopt;
    const QList<ClipListItem>& rows = host_.rows();
    const int count = int(rows.size());
    for (int d = 1; d < count; ++d) {
        const int above = index - d;
        if (above >= 0 && above < count && selectedIds_.contains(rows[above].id)) return above;
        const int below = index + d;
        if (below >= 0 && below < count && selectedIds_.contains(rows[below].id)) return below;
    }
    return std::nullopt;
}

// --- Resets ---

void SidebarViewModel::resetSelection() {
    // Expects an open batch from its caller, so that the cursor, the ids and the scroll flag are
    // published together.
    selectedIndex_ = 0;
    clearSelectedIds();
    selectionAnchorEventId_.reset();
    resultsIdentityToken_ = host_.resultsIdentityToken();
    scrollToSelection_ = false;
    // Set before the hand-over below, so the host already has the flag when it receives the
    // selection.
    host_.setHasExplicitSelection(shouldSelectFirstResultByDefault());
    syncSelectionState();
}

void SidebarViewModel::resetSelectionOnResultsChange() {
    ChangeBatch batch(*this);
    // The cursor is about to point into the new rows, so an earlier invalidation no longer
    // applies.
    host_.setSelectionInvalidated(false);
    resetSelection();
}

void SidebarViewModel::resetToNavigationMode() {
    ChangeBatch batch(*this);
    resetSelection();
    postAfterChanges(sidebarCommand::sidebarUnfocusSearch);
}

void SidebarViewModel::reconcileSelectionAfterRefresh() {
    ChangeBatch batch(*this);
    // No token means nothing was handed over yet, which is treated like a different result set.
    if (!resultsIdentityToken_ || *resultsIdentityToken_ != host_.resultsIdentityToken()) {
        resetSelectionOnResultsChange();
        return;
    }
    // An invalidated selection survives refreshes of the same set. Resetting here could make row 0
    // a chosen row and let a paste take a clip the user did not pick.
    if (host_.selectionInvalidated()) return;
    // With no chosen row or no known event there is no clip to follow, so the default choice is
    // worked out again.
    if (!host_.hasExplicitSelection() || !cursorEventId_) {
        resetSelectionOnResultsChange();
        return;
    }

    // The selected rows still displayed, and whether the anchor is, in one
    // pass over the rows; the set changes only when some selected row left.
    const QList<ClipListItem>& rows = host_.rows();
    QSet<std::int64_t> displayedSelected;
    displayedSelected.reserve(selectedIds_.size());
    bool anchorDisplayed = false;
    for (const ClipListItem& row : rows) {
        if (selectionAnchorEventId_ && row.id == *selectionAnchorEventId_) anchorDisplayed = true;
        if (selectedIds_.contains(row.id)) displayedSelected.insert(row.id);
    }
    // The new set is a subset of the old one, so equal sizes mean equal sets and the comparison of
    // ids can be skipped.
    if (displayedSelected.size() != selectedIds_.size()) replaceSelectedIds(std::move(displayedSelected));

    // The cursor follows its clip, not its row number: with the cursor on row 3 and two new clips
    // arriving on top, it moves to row 5.
    std::optional<int> cursor = firstRowWithId(*cursorEventId_);
    // The cursor's clip is gone. The ids were already reduced to displayed rows, so the first
    // selected row from the top takes over.
    if (!cursor && !selectedIds_.isEmpty()) {
        for (int i = 0; i < rows.size() && !cursor; ++i) {
            if (selectedIds_.contains(rows[i].id)) cursor = i;
        }
    }
    if (cursor) {
        selectedIndex_ = *cursor;
    } else {
        // Neither the cursor's clip nor a selected row is left. The cursor rests on row 0, and the
        // invalidated flag keeps paste and preview from acting on the unrelated clip there.
        selectedIndex_ = 0;
        host_.setHasExplicitSelection(false);
        host_.setSelectionInvalidated(true);
    }
    if (!anchorDisplayed) selectionAnchorEventId_.reset();
    // The cursor's index may just have changed, and a scroll flag left set would make the list
    // jump during a refresh.
    scrollToSelection_ = false;
    syncSelectionState();
}

// --- Moves and clicks ---

void SidebarViewModel::moveSelection(int delta, SelectionModifier modifier) {
    const QList<ClipListItem>& rows = host_.rows();
    const int count = int(rows.size());
    if (count == 0) return;
    ChangeBatch batch(*this);
    host_.setSelectionInvalidated(false);

    // With Shift or Command held, the same key falls through to the clamp below and the cursor
    // stays on row 0.
    if (delta < 0 && selectedIndex_ == 0 && modifier == SelectionModifier::none) {
        host_.setHasExplicitSelection(false);
        clearMultiSelection();
        syncSelectionState();
        postAfterChanges(sidebarCommand::sidebarFocusSearch);
        return;
    }

    // Large steps stop at the ends: with 10 rows, the cursor on 8 and a delta of 5, the target is
    // 9. This also brings a cursor from outside the rows back into them.
    const int target = std::clamp(selectedIndex_ + delta, 0, count - 1);
    switch (modifier) {
        case SelectionModifier::shift: {
            // An anchor that is no longer displayed counts as none, as for a
            // Shift-click: the history around a clip replaces the rows without a
            // reconcile, and the range must still grow from the cursor.
            const bool anchorDisplayed = selectionAnchorEventId_ && firstRowWithId(*selectionAnchorEventId_);
            if (!anchorDisplayed) {
                if (selectedIndex_ < 0 || selectedIndex_ >= count) return;
                selectionAnchorEventId_ = rows[selectedIndex_].id;
            }
            extendSelectionToIndex(target);
            break;
        }
        // Moves the cursor alone; the selected ids and the anchor stay as they were.
        case SelectionModifier::command: selectedIndex_ = target; break;
        case SelectionModifier::none:
            selectedIndex_ = target;
            selectOnly(rows[target].id);
            // A later Shift move then takes its anchor from wherever the cursor is at that time.
            selectionAnchorEventId_.reset();
            break;
    }

    host_.setHasExplicitSelection(true);
    // Set within the same batch as the cursor, so the flag is already up when the list hears of
    // the new index.
    scrollToSelection_ = true;
    if (delta >= 1) host_.loadMoreIfNeeded(host_.rows()[target]);
    syncSelectionState();
}

void SidebarViewModel::selectItem(int index, SelectionModifier modifier) {
    const QList<ClipListItem>& rows = host_.rows();
    const int count = int(rows.size());
    if (index < 0 || index >= count) return;
    ChangeBatch batch(*this);
    host_.setSelectionInvalidated(false);
    const std::int64_t itemId = rows[index].id;
    // The clicked row is already in view, so the list must not scroll to it.
    scrollToSelection_ = false;

    switch (modifier) {
        case SelectionModifier::shift: {
            std::optional<int> anchorIndex;
            if (selectionAnchorEventId_) anchorIndex = firstRowWithId(*selectionAnchorEventId_);
            // Without a displayed anchor the range starts at the cursor row, which must itself lie
            // inside the rows.
            if (!anchorIndex) anchorIndex = selectedIndex_;
            if (*anchorIndex < 0 || *anchorIndex >= count) return;
            // Kept so that further Shift-clicks pivot on the same row: with the anchor on 2, a
            // click on 6 selects 2 to 6, and a click on 0 then selects 0 to 2.
            selectionAnchorEventId_ = rows[*anchorIndex].id;
            const int first = std::min(*anchorIndex, index);
            const int last = std::max(*anchorIndex, index);
            QSet<std::int64_t> ids;
            ids.reserve(last - first + 1);
            for (int i = first; i <= last; ++i) ids.insert(rows[i].id);
            replaceSelectedIds(std::move(ids));
            selectedIndex_ = index;
            host_.setHasExplicitSelection(true);
            break;
        }
        case SelectionModifier::command:
            if (!selectedIds_.contains(itemId)) {
                selectedIds_.insert(itemId);
                selectedIdsChangedInBatch_ = true;
                selectedIndex_ = index;
                selectionAnchorEventId_ = itemId;
                host_.setHasExplicitSelection(true);
                break;
            }
            selectedIds_.remove(itemId);
            selectedIdsChangedInBatch_ = true;
            // Deselecting the cursor row moves the cursor to the nearest row still selected: with
            // 2, 4 and 7 selected, removing 4 moves it to 2. If no selected row is displayed, it
            // stays.
            if (selectedIndex_ == index) {
                if (const std::optional<int> nearest = nearestSelectedIndex(index)) selectedIndex_ = *nearest;
            }
            if (selectedIds_.isEmpty()) {
                selectionAnchorEventId_.reset();
                host_.setHasExplicitSelection(false);
                break;
            }
            if (selectedIndex_ >= 0 && selectedIndex_ < count) {
                selectionAnchorEventId_ = rows[selectedIndex_].id;
            } else {
                // The cursor lies outside the rows (they changed without a
                // reconcile): anchor on the selected row nearest to where it
                // would be clamped, never on a row that is not there.
                const int clamped = std::clamp(selectedIndex_, 0, count - 1);
                std::optional<int> nearest;
                // The clamped row is tested separately because nearestSelectedIndex starts one row
                // away from it.
                if (selectedIds_.contains(rows[clamped].id)) {
                    nearest = clamped;
                } else {
                    nearest = nearestSelectedIndex(clamped);
                }
                if (nearest) {
                    selectionAnchorEventId_ = rows[*nearest].id;
                } else {
                    // The remaining ids belong to no displayed row, so there is nothing to anchor
                    // on.
                    selectionAnchorEventId_.reset();
                }
            }
            host_.setHasExplicitSelection(true);
            break;
        case SelectionModifier::none:
            selectOnly(itemId);
            selectedIndex_ = index;
            selectionAnchorEventId_ = itemId;
            host_.setHasExplicitSelection(true);
            break;
    }
    syncSelectionState();
}

// --- Paste and preview ---

void SidebarViewModel::pasteSelected() {
    if (host_.rows().isEmpty()) return;
    if (host_.selectionInvalidated() || !host_.canActOnDisplayedResults()) return;
    {
        // The inner scope closes the batch before the paste, so the signals are out and the host
        // holds the current selection when it pastes.
        ChangeBatch batch(*this);
        // A multiple selection without a chosen cursor row is left as it is; row 0 is taken when
        // both are missing.
        if (!host_.hasExplicitSelection() && selectedIds_.isEmpty()) {
            selectedIndex_ = 0;
            host_.setHasExplicitSelection(true);
        }
        syncSelectionState();
    }
    host_.pasteAtCursor(SidebarPasteFormat::original);
}

void SidebarViewModel::pasteSelectedPlainText() {
    {
        ChangeBatch batch(*this);
        // Hands over the selection as it stands, without falling back to row 0 as pasteSelected
        // does.
        syncSelectionState();
    }
    host_.pasteAtCursor(SidebarPasteFormat::plainText);
}

void SidebarViewModel::togglePreview() {
    if (host_.selectionInvalidated() || !host_.canActOnDisplayedResults()) return;
    const QList<ClipListItem>& rows = host_.rows();
    if (selectedIndex_ < 0 || selectedIndex_ >= rows.size()) return;
    // Passes the row itself, so no hand-over of the selection is needed first.
    host_.togglePreview(rows[selectedIndex_]);
}

}  // namespace kavra
