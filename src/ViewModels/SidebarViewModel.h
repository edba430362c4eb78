#pragma once

#include "ViewModels/SidebarSelectionHost.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kavra {

// The modifier of a move or a click. Shift wins when both are held.
enum class SelectionModifier { none, shift, command };

// The modifier for a click or key with these keys held.
inline SelectionModifier selectionModifier(bool shift, bool command) {
    if (shift) return SelectionModifier::shift;
    return command ? SelectionModifier::command : SelectionModifier::none;
}

// The selection of the sidebar's results list: the cursor row (`selectedIndex`,
// where keyboard moves start and what single-clip actions address), the
// multiple selection by event id, and the Shift anchor; and the operations
// that change them. Every operation reads the host's rows at the moment of
// the call and hands its selection over to the host when it is done.
//
// Each `…Changed` signal is emitted once per operation, after the operation
// finished changing state, and only when the value really changed.
// Main thread.
class SidebarViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool deleteUnlocked READ deleteUnlocked WRITE setDeleteUnlocked NOTIFY deleteUnlockedChanged)
    Q_PROPERTY(bool scrollToSelection READ scrollToSelection WRITE setScrollToSelection NOTIFY scrollToSelectionChanged)

public:
    // `host` must outlive the model.
    explicit SidebarViewModel(SidebarSelectionHost& host, QObject* parent = nullptr);

    // --- Published state (the views also write it) ---

    // The cursor row's index in the displayed rows; may lie outside them.
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    // The multiple selection, by event id.
    const QSet<std::int64_t>& selectedIds() const { return selectedIds_; }
    void setSelectedIds(QSet<std::int64_t> ids);
    // Rows offer their delete action. No operation here changes it.
    bool deleteUnlocked() const { return deleteUnlocked_; }
    void setDeleteUnlocked(bool value);
    // One-shot: the list scrolls the cursor row into view at the next change
    // of `selectedIndex` and clears it.
    bool scrollToSelection() const { return scrollToSelection_; }
    void setScrollToSelection(bool value);

    // --- Plain state ---

    // The fixed end of a Shift range.
    const std::optional<std::int64_t>& selectionAnchorEventId() const { return selectionAnchorEventId_; }
    // The event under the cursor as the host recorded it at the last hand-over.
    const std::optional<std::int64_t>& cursorEventId() const { return cursorEventId_; }
    // The host's identity token at the last hand-over or reset.
    const std::optional<qint64>& resultsIdentityToken() const { return resultsIdentityToken_; }

    // --- Operations ---

    // A keyboard move by `delta` rows. Up from row 0 without modifier hands
    // the focus to the search field. Nothing on an empty list.
    void moveSelection(int delta, SelectionModifier modifier);
    // A click (or the select-item command) on row `index`; nothing for an
    // index outside the rows.
    void selectItem(int index, SelectionModifier modifier);
    // Pastes the selection, making row 0 the target when nothing is chosen.
    // Nothing while the selection is invalidated or the rows cannot be acted on.
    void pasteSelected();
    // Pastes the selection as plain text; the host's own guards apply.
    void pasteSelectedPlainText();
    // Opens or closes the preview on the cursor row; nothing while the
    // selection is invalidated, the rows cannot be acted on or the cursor
    // lies outside them.
    void togglePreview();
    // A new result set (query, filter, sort or identity): back to row 0.
    void resetSelectionOnResultsChange();
    // A refresh: keeps the cursor's clip and the surviving selected rows of
    // the same result set; resets for another set.
    void reconcileSelectionAfterRefresh();
    // After the panel showed: back to row 0 and the focus out of the search
    // field. Leaves the invalidated flag alone.
    void resetToNavigationMode();
    // Empties the multiple selection and drops the anchor.
    void clearMultiSelection();

signals:
    void selectedIndexChanged();
    void selectedIdsChanged();
    void deleteUnlockedChanged();
    void scrollToSelectionChanged();

private:
    class ChangeBatch;

    void finishChanges();
    // Each sets `selectedIdsChangedInBatch_` only when the set really changes.
    void replaceSelectedIds(QSet<std::int64_t> ids);
    void selectOnly(std::int64_t id);
    void clearSelectedIds();
    void resetSelection();
    void extendSelectionToIndex(int index);
    std::optional<int> nearestSelectedIndex(int index) const;
    std::optional<int> firstRowWithId(std::int64_t id) const;
    void syncSelectionState();
    bool shouldSelectFirstResultByDefault() const;
    void postAfterChanges(const QString& name);

    SidebarSelectionHost& host_;
    int selectedIndex_ = 0;
    QSet<std::int64_t> selectedIds_;
    bool deleteUnlocked_ = false;
    bool scrollToSelection_ = false;
    std::optional<std::int64_t> selectionAnchorEventId_;
    std::optional<std::int64_t> cursorEventId_;
    std::optional<qint64> resultsIdentityToken_;

    int batchDepth_ = 0;
    // The scalars before the outermost operation began; the ids' change is a flag.
    struct Published {
        int selectedIndex = 0;
        bool deleteUnlocked = false;
        bool scrollToSelection = false;
    };
    Published before_;
    bool selectedIdsChangedInBatch_ = false;
    QStringList pendingNotifications_;
};

}  // namespace kavra
