// The model's copy of the sidebar's selection, which the sidebar's paste reads.
#include "ViewModels/AppModel.h"

#include "ViewModels/ResultsController.h"

namespace kavra {

void AppModel::syncSidebarSelection(qint64 index, const QSet<std::int64_t>& selectedIds) {
    sidebarSelectedIndex_ = index;
    sidebarSelectedIds_ = selectedIds;
    if (!sidebarHasExplicitSelection_ && selectedIds.isEmpty()) {
        sidebarSelectedEventId_.reset();
        return;
    }
    const QList<ClipListItem>& rows = sidebarResults_->searchResults();
    if (index >= 0 && index < rows.size()) {
        sidebarSelectedEventId_ = rows[index].id;
    } else {
        sidebarSelectedEventId_.reset();
    }
}

}  // namespace kavra
