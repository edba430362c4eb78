// The sidebar's search focus: focusing, unfocusing, selecting the whole
// query, and the retries that re-apply a wanted selection until the field
// has settled.
#include "Views/SidebarRootView.h"

#include "ViewModels/AppModel.h"
#include "Views/Components/SearchFieldWithModeView.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

#include <utility>

namespace kavra {
namespace {

using namespace std::chrono_literals;

// A line edit's selection as (start, length) in UTF-16 units; without a
// selection, the caret with length 0.
std::pair<qsizetype, qsizetype> selectedRange(const QLineEdit& edit) {
    // QLineEdit reports a selection start of -1 when nothing is selected, hence the caret instead.
    // For "abc" the result is {0, 3} with all selected and {3, 0} with the caret at the end.
    if (!edit.hasSelectedText()) return {edit.cursorPosition(), 0};
    return {edit.selectionStart(), edit.selectionLength()};
}

}  // namespace

QLineEdit* SidebarRootView::searchLineEdit() const { return searchField_->lineEdit(); }

// A zero delay puts the work after the event now being handled, when focus and text changes from
// that event have been applied.
void SidebarRootView::queueOnNextTurn(std::function<void()> work) {
    model_.timerSource().singleShot(0ms, this, std::move(work));
}

void SidebarRootView::focusSearch() {
    // Makes pending selection retries of an earlier request stale, so they cannot move the caret
    // after this one.
    ++searchSelectionAdjustmentGeneration_;
    queueOnNextTurn([this] {
        setSearchFocused(true);
        model_.setSidebarSearchBarFocused(true);
    });
}

void SidebarRootView::focusSearchMoveToEnd() {
    const int generation = ++searchSelectionAdjustmentGeneration_;
    queueOnNextTurn([this, generation] {
        setSearchFocused(true);
        model_.setSidebarSearchBarFocused(true);
        // The adjustment queues itself once more, so its first check comes a turn after the focus
        // was set.
        collapseSearchSelectionToEnd(selectionAdjustmentAttempts, generation, 0);
    });
}

void SidebarRootView::unfocusSearch() {
    // Only the selection retries compare generations; the queued focus steps do not. A focus
    // request followed by an unfocus runs both in order, and the later one wins.
    ++searchSelectionAdjustmentGeneration_;
    queueOnNextTurn([this] {
        setSearchFocused(false);
        model_.setSidebarSearchBarFocused(false);
    });
}

void SidebarRootView::selectAllSearchText() {
    const int generation = ++searchSelectionAdjustmentGeneration_;
    queueOnNextTurn([this, generation] {
        setSearchFocused(true);
        model_.setSidebarSearchBarFocused(true);
        applySelectAllSearchText(selectionAdjustmentAttempts, generation, 0);
    });
}

// Leaves focus and selection as they are; pending checks find a newer generation and stop without
// retrying.
void SidebarRootView::cancelSearchSelectionAdjustments() { ++searchSelectionAdjustmentGeneration_; }

void SidebarRootView::setSearchFocused(bool focused) {
    QLineEdit* edit = searchLineEdit();
    // The focus is given up only if the field holds it, so another widget's focus is not taken
    // away.
    if (focused)
        edit->setFocus(Qt::OtherFocusReason);
    else if (window()->focusWidget() == edit)
        setFocus(Qt::OtherFocusReason);  // the content itself: no field, no caret
    syncSearchFocused();
}

// Reads the window's own focus widget, which is known even while the window is inactive. Several
// triggers may report the same change; comparing with the stored value lets the handler run once,
// and storing before the call keeps a nested sync from repeating it.
void SidebarRootView::syncSearchFocused() {
    const bool focused = window()->focusWidget() == searchLineEdit();
    if (focused == searchFocused_) return;
    searchFocused_ = focused;
    handleSearchFocusedChange(focused);
}

bool SidebarRootView::eventFilter(QObject* watched, QEvent* event) {
    // A click focuses the field without a focus event while the panel is
    // not the active window; read the focus once the click is handled.
    if (watched == searchLineEdit()) {
        // The filter sees the event before the field does, so the focus is read a turn later. The
        // event itself is passed on.
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::MouseButtonPress: queueOnNextTurn([this] { syncSearchFocused(); }); break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarRootView::applySelectAllSearchText(int attempts, int generation, int stableChecks) {
    adjustSearchSelection(SearchSelectionTarget::wholeText, attempts, generation, stableChecks);
}

void SidebarRootView::collapseSearchSelectionToEnd(int attempts, int generation, int stableChecks) {
    adjustSearchSelection(SearchSelectionTarget::caretAtEnd, attempts, generation, stableChecks);
}

void SidebarRootView::adjustSearchSelection(SearchSelectionTarget target, int attempts, int generation,
                                            int stableChecks) {
    // Each retry passes one attempt less, which ends the loop even if the field never settles.
    if (attempts < 1) return;
    queueOnNextTurn([this, target, attempts, generation, stableChecks] {
        checkSearchSelection(target, attempts, generation, stableChecks);
    });
}

void SidebarRootView::checkSearchSelection(SearchSelectionTarget target, int attempts, int generation,
                                           int stableChecks) {
    // A newer focus request or a cancel came in.
    if (generation != searchSelectionAdjustmentGeneration_) return;
    ++searchSelectionChecksRun_;
    QLineEdit* edit = searchLineEdit();
    // Counts matches in a row: a check without focus or with another selection starts again from
    // 0. If two were required, match, miss, match, match would end at the fourth check.
    int stable = 0;
    if (window()->focusWidget() == edit) {
        const qsizetype length = edit->text().size();
        std::pair<qsizetype, qsizetype> wanted;
        if (target == SearchSelectionTarget::wholeText) {
            edit->selectAll();
            wanted = {0, length};
        } else {
            edit->setCursorPosition(static_cast<int>(length));
            wanted = {length, 0};
        }
        // One match is not enough, since a later event may still change the selection; the next
        // check sets it and reads it again.
        if (selectedRange(*edit) == wanted) {
            stable = stableChecks + 1;
            if (stable >= requiredStableSelectionChecks) return;
        }
    } else if (auto* other = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        // Whatever line edit has the focus takes the action instead.
        if (target == SearchSelectionTarget::wholeText)
            other->selectAll();
        else
            other->end(false);
    }
    // Reached after a miss, and after a match that is not yet the last one needed.
    model_.timerSource().singleShot(selectionAdjustmentRetryDelay, this,
                                    [=, this] { adjustSearchSelection(target, attempts - 1, generation, stable); });
}

}  // namespace kavra
