#pragma once

#include "Models/ClipModels.h"
#include "Platform/SidebarKeyEvent.h"
#include "Platform/TimerSource.h"
#include "ViewModels/ClipRowConfiguration.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class AppModel;
class ResultsController;

// The keys the main window's navigation handles.
enum class NavigationKey { returnKey, enter, space, escape, down, up, tab, other };

// Where a key press arrives.
enum class KeyWindow {
    main,           // the main window is the active window
    previewSheet,   // the preview sheet (a window of its own) is active
    floatingPanel,  // the sidebar panel is active
    other,          // any other window of ours (settings, a message box, the inspector)
};

// One key press as the navigation sees it: Ctrl stands for Command.
struct NavigationKeyPress {
    NavigationKey key = NavigationKey::other;
    bool hasCommandOrOptionOrControl = false;  // Ctrl, Alt or Meta held
    KeyWindow window = KeyWindow::main;
};


// The main window's list state: the keyboard selection, the preview being
// shown, whether the search field has focus, and context paging's arming;
// and the key handler that moves them. It reacts to the results
// controller's published counters (bind) and drives its list through the
// source's functions. The selection is a row index that stays on its clip:
// when the rows change it moves to where that clip now is, and when the clip
// is gone it stays at its place (clamped by the row-count rule), on whatever
// clip now stands there. After a reload the selected row is on screen or
// there is none, so that Return and Space never act on a row out of sight.
// Main thread.
class HistoryNavigation : public QObject {
    Q_OBJECT
public:
    // What the navigation reads and calls of its list. Empty functions act
    // as nothing / false.
    struct Source {
        std::function<const QList<ClipListItem>&()> rows{};
        std::function<QString()> searchQuery{};
        std::function<bool()> isShowingContext{};
        std::function<qint64()> contextSessionToken{};
        std::function<std::optional<qint64>()> contextScrollTargetId{};
        // Moves on when the rows shown are of another query, mode, sort or filter.
        std::function<qint64()> resultsIdentityToken{};
        std::function<void()> clearContextScrollTarget{};
        std::function<void()> exitContextHistory{};
        std::function<bool()> acceptSelectedAppSuggestion{};
        std::function<bool(int delta)> moveAppSuggestionSelection{};
        std::function<void(const ClipListItem&)> loadMoreIfNeeded{};
        std::function<bool()> isUnlocked{};
        // Loads the full record of a previewed clip; calls back once on the main thread.
        std::function<void(qint64 eventId, std::function<void(std::optional<ClipListItem>)>)> fetchEventDetails{};
    };

    // The list on screen, as a reload places it. Without it every row counts
    // as on screen.
    struct Viewport {
        // Where the list stood just before its rows last changed: at its top,
        // and the top of a clip's row when it was on screen.
        std::function<bool()> stoodAtTop{};
        std::function<std::optional<int>(qint64 eventId)> rowTopBefore{};
        // Whether the row is on screen where the list stands now.
        std::function<bool(int row)> showsRow{};
    };

    HistoryNavigation(Source source, std::shared_ptr<TimerSource> timers, QObject* parent = nullptr);
    void setViewport(Viewport viewport) { viewport_ = std::move(viewport); }

    // The source of the main window's list: the controller and the model;
    // connects their signals to the reactions below.
    static Source sourceFor(ResultsController& results, AppModel& model);
    void bind(ResultsController& results, AppModel& model);

    // --- State ---
    std::optional<int> selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::optional<int> index);
    // The event of the selected row; none without a selection or while it
    // lies past the rows.
    std::optional<qint64> selectedEventId() const { return selectedEventId_; }
    const std::optional<ClipListItem>& previewItem() const { return previewItem_; }
    void setPreviewItem(std::optional<ClipListItem> item);
    bool searchFieldFocused() const { return searchFieldFocused_; }
    void setSearchFieldFocused(bool focused);
    bool contextEdgeLoadArmed() const { return contextEdgeLoadArmed_; }
    // The highlight of the row at `index`: the field is not focused, no
    // context mode, and the row is the selection.
    bool isRowHighlighted(int index) const;

    // --- Operations ---
    void presentPreview(const ClipListItem& item);
    void previewSelected();
    void clearSelectionWhileEditingSearch();
    void moveSelection(int delta);
    void enterNavigationModeAtFirstResult();
    // Focuses the field one turn of the event loop later.
    void focusSearchField();
    void togglePreviewSelected();
    // The field's own Return handling.
    void submitSearch();
    // A row click: selects, takes focus from the field, and without
    // modifiers opens the preview.
    void selectRow(int index, ClickModifiers modifiers);
    // A row came into view: pages unless context paging waits for arming.
    void rowAppeared(const ClipListItem& item);
    // Opens the preview of an event asked for by an automated run.
    void openPreviewForUITest(qint64 eventId, const QList<ClipListItem>& unfilteredResults);

    KeyDisposition handleKey(const NavigationKeyPress& press);

    // --- Reactions to the controller (bind connects them) ---
    // The rows changed: the selection follows its clip, then the row-count
    // rule applies when the count changed.
    void resultsChanged();
    void resultsReset();
    // The list shows the changed rows (after resultsChanged): a selected row
    // that rows coming or going around it pushed out of sight goes back to
    // where it stood.
    void rowsShown();
    void contextScrollTargetChanged();
    void showingContextChanged();
    void unlockedChanged(bool unlocked);

signals:
    void selectedIndexChanged();
    void previewItemChanged();
    void searchFieldFocusedChanged();
    // The list should bring the row into view: centred, or at the top; or
    // put the row's top `top` pixels below its visible top. The list moves
    // before these return.
    void scrollToRowRequested(int index, bool centred, bool animated);
    void placeRowRequested(int index, int top);

private:
    int rowCount() const;
    bool queryIsEmpty() const;
    bool isShowingContext() const;
    qint64 currentContextSession() const;
    std::optional<int> rowOfSelectedClip() const;
    // Sets the index without asking the list to scroll; notifies a change.
    void moveSelectionTo(std::optional<int> index);
    void rememberSelectedClip();
    bool showsRow(int row) const;
    // Places the list after a reload; true when it shows the selected row.
    bool placeListAtReset(int selected, bool sameList);

    Source source_;
    Viewport viewport_;
    std::shared_ptr<TimerSource> timers_;
    std::optional<int> selectedIndex_;
    std::optional<qint64> selectedEventId_;
    std::optional<ClipListItem> previewItem_;
    bool searchFieldFocused_ = false;
    bool contextEdgeLoadArmed_ = false;
    int lastCount_ = 0;
    std::optional<qint64> clipBeforeChange_;  // the selected clip before the rows last changed
    std::optional<qint64> shownIdentity_;     // the results identity of the last reload
    TimerHandle focusTimer_;
};

}  // namespace kavra
