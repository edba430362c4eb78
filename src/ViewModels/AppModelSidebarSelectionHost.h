#pragma once

#include "ViewModels/SidebarSelectionHost.h"

#include <functional>

namespace kavra {

class AppModel;

// The sidebar selection model's host over the application model and its
// sidebar results controller. Main thread; `model` must outlive it.
class AppModelSidebarSelectionHost final : public SidebarSelectionHost {
public:
    // `paste` carries out a sidebar paste of the model's held selection.
    // Empty: the model's own sidebarPasteAtCursor.
    AppModelSidebarSelectionHost(AppModel& model, std::function<void(SidebarPasteFormat)> paste = {});

    const QList<ClipListItem>& rows() const override;
    bool canActOnDisplayedResults() const override;
    qint64 resultsIdentityToken() const override;
    QString searchQuery() const override;
    bool hasExplicitSelection() const override;
    void setHasExplicitSelection(bool value) override;
    bool selectionInvalidated() const override;
    void setSelectionInvalidated(bool value) override;
    bool searchBarFocused() const override;
    void syncSelection(int index, const QSet<std::int64_t>& selectedIds) override;
    std::optional<std::int64_t> selectedEventId() const override;
    void loadMoreIfNeeded(const ClipListItem& item) override;
    // Through the hook given at construction.
    void pasteAtCursor(SidebarPasteFormat format) override;
    // Through the shared preview coordinator, origin sidebar.
    void togglePreview(const ClipListItem& item) override;

private:
    AppModel& model_;
    std::function<void(SidebarPasteFormat)> paste_;
};

}  // namespace kavra
