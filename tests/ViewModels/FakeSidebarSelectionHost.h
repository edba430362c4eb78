/*
 * Stands in for the model behind a sidebar's selection, without a store or windows. A test fills
 * the public fields, the getters hand them back, and syncs, load requests, pastes and preview
 * toggles are appended to vectors in call order. A sync also updates the held selection, from
 * which `selectedEventId` answers, so code under test can read back the effect of its own call.
 */
#pragma once

// A sidebar selection host over a plain list of rows that records every call.

#include "ViewModels/SidebarSelectionHost.h"

#include <QList>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

namespace kavra::test {

// Rows 0 … count-1 with event ids 100, 101, …
inline QList<ClipListItem> numberedRows(int count, qint64 firstId = 100) {
    // A different `firstId` gives lists whose ids don't overlap: `numberedRows(3, 200)` yields
    // 200, 201 and 202, still titled "Clip 0" to "Clip 2".
    QList<ClipListItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ClipListItem item;
        item.id = firstId + i;
        item.contentId = firstId + i;
        item.displayTitle = QStringLiteral("Clip %1").arg(i);
        rows.append(std::move(item));
    }
    return rows;
}

class FakeSidebarSelectionHost final : public SidebarSelectionHost {
public:
    struct Sync {
        int index = 0;
        QSet<std::int64_t> ids;
        friend bool operator==(const Sync&, const Sync&) = default;
    };

    // Replacing the rows leaves `heldEventId` as it was until the next sync.
    QList<ClipListItem> items;
    bool canAct = true;
    qint64 identityToken = 1;
    QString query;
    bool explicitSelection = false;
    bool invalidated = false;
    bool focused = false;

    // What the model held after the last sync (derived as the model derives it).
    int heldIndex = 0;
    QSet<std::int64_t> heldIds;
    std::optional<std::int64_t> heldEventId;

    std::vector<Sync> syncs;
    std::vector<qint64> loadMoreIds;
    std::vector<SidebarPasteFormat> pastes;
    std::vector<qint64> previewToggles;

    // Empties the call records only; the held selection and the flags carry over into a test's
    // next phase.
    void clearRecords() {
        syncs.clear();
        loadMoreIds.clear();
        pastes.clear();
        previewToggles.clear();
    }

    const QList<ClipListItem>& rows() const override { return items; }
    bool canActOnDisplayedResults() const override { return canAct; }
    qint64 resultsIdentityToken() const override { return identityToken; }
    QString searchQuery() const override { return query; }
    bool hasExplicitSelection() const override { return explicitSelection; }
    void setHasExplicitSelection(bool value) override { explicitSelection = value; }
    bool selectionInvalidated() const override { return invalidated; }
    void setSelectionInvalidated(bool value) override { invalidated = value; }
    bool searchBarFocused() const override { return focused; }
    void syncSelection(int index, const QSet<std::int64_t>& selectedIds) override {
        syncs.push_back({index, selectedIds});
        heldIndex = index;
        heldIds = selectedIds;
        // Reads the flag as it stands now, so `setHasExplicitSelection` has to come before the
        // sync. With three default rows, index 1 and no ids, the held event is 101 if the
        // selection is explicit and none if it isn't. An index outside the rows, such as 3, also
        // holds none.
        if (!explicitSelection && selectedIds.isEmpty()) {
            heldEventId.reset();
        } else if (index >= 0 && index < items.size()) {
            heldEventId = items[index].id;
        } else {
            heldEventId.reset();
        }
    }
    std::optional<std::int64_t> selectedEventId() const override { return heldEventId; }
    void loadMoreIfNeeded(const ClipListItem& item) override { loadMoreIds.push_back(item.id); }
    void pasteAtCursor(SidebarPasteFormat format) override { pastes.push_back(format); }
    void togglePreview(const ClipListItem& item) override { previewToggles.push_back(item.id); }
};

}  // namespace kavra::test
