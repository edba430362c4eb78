#pragma once

#include "Models/ClipModels.h"
#include "Services/Hotkeys/SidebarPasteFormat.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavra {


// What the sidebar's selection model reads and calls of the application:
// the displayed rows of the sidebar's results, the model's two selection
// flags, the search field's focus mirror, and the hand-over, paste and
// preview calls. AppModelSidebarSelectionHost is the live one; tests use a
// fake. Main thread.
class SidebarSelectionHost {
public:
    virtual ~SidebarSelectionHost() = default;

    // The sidebar's displayed rows at this moment, in order.
    virtual const QList<ClipListItem>& rows() const = 0;
    // The displayed rows belong to the current query and may be acted on.
    virtual bool canActOnDisplayedResults() const = 0;
    // Changes whenever the displayed rows stop being the same result set.
    virtual qint64 resultsIdentityToken() const = 0;
    // The query as typed (not trimmed).
    virtual QString searchQuery() const = 0;

    // The cursor row counts as a chosen row.
    virtual bool hasExplicitSelection() const = 0;
    virtual void setHasExplicitSelection(bool value) = 0;
    // The selection no longer refers to displayed rows; paste and preview do nothing.
    virtual bool selectionInvalidated() const = 0;
    virtual void setSelectionInvalidated(bool value) = 0;
    // The sidebar's search field holds the keyboard focus.
    virtual bool searchBarFocused() const = 0;

    // Stores the cursor and the multiple selection with the model.
    virtual void syncSelection(int index, const QSet<std::int64_t>& selectedIds) = 0;
    // The event under the cursor as the model derived it at the last sync.
    virtual std::optional<std::int64_t> selectedEventId() const = 0;

    // Lets the results controller load the next page when `item` is near its end.
    virtual void loadMoreIfNeeded(const ClipListItem& item) = 0;
    // Pastes what the model holds as the sidebar's selection.
    virtual void pasteAtCursor(SidebarPasteFormat format) = 0;
    // Closes a visible preview window, else opens it on `item`.
    virtual void togglePreview(const ClipListItem& item) = 0;
};

}  // namespace kavra
