/*
 * Connects the sidebar's selection logic to the model: rows, search and paging come from the
 * sidebar results controller, while the selection flags and ids live in the model. Nothing is
 * cached here, so each read gives the current value. A paste goes to the hook given at
 * construction, or to the model when there is none.
 */
#include "ViewModels/AppModelSidebarSelectionHost.h"

#include "ViewModels/AppModel.h"
#include "ViewModels/PreviewPresenting.h"
#include "ViewModels/ResultsController.h"

#include <utility>

namespace kavra {

AppModelSidebarSelectionHost::AppModelSidebarSelectionHost(AppModel& model,
                                                           std::function<void(SidebarPasteFormat)> paste)
    : model_(model), paste_(std::move(paste)) {}

// This is the controller's own list, not a copy, so a caller that needs the rows to stay fixed
// while results change must copy them.
const QList<ClipListItem>& AppModelSidebarSelectionHost::rows() const {
    return model_.sidebarResults().searchResults();
}

bool AppModelSidebarSelectionHost::canActOnDisplayedResults() const {
    return model_.sidebarResults().canActOnDisplayedResults();
}

qint64 AppModelSidebarSelectionHost::resultsIdentityToken() const {
    return model_.sidebarResults().resultsIdentityToken();
}

QString AppModelSidebarSelectionHost::searchQuery() const { return model_.sidebarResults().searchQuery(); }

bool AppModelSidebarSelectionHost::hasExplicitSelection() const { return model_.sidebarHasExplicitSelection(); }

void AppModelSidebarSelectionHost::setHasExplicitSelection(bool value) { model_.setSidebarHasExplicitSelection(value); }

bool AppModelSidebarSelectionHost::selectionInvalidated() const { return model_.sidebarSelectionInvalidated(); }

void AppModelSidebarSelectionHost::setSelectionInvalidated(bool value) { model_.setSidebarSelectionInvalidated(value); }

bool AppModelSidebarSelectionHost::searchBarFocused() const { return model_.sidebarSearchBarFocused(); }

// The index and ids go in together because the model derives the selected event id from both;
// selectedEventId() gives the new value right after.
void AppModelSidebarSelectionHost::syncSelection(int index, const QSet<std::int64_t>& selectedIds) {
    model_.syncSidebarSelection(index, selectedIds);
}

std::optional<std::int64_t> AppModelSidebarSelectionHost::selectedEventId() const {
    return model_.sidebarSelectedEventId();
}

void AppModelSidebarSelectionHost::loadMoreIfNeeded(const ClipListItem& item) {
    model_.sidebarResults().loadMoreIfNeeded(item);
}

void AppModelSidebarSelectionHost::pasteAtCursor(SidebarPasteFormat format) {
    // A hook replaces the model's paste entirely. The test is needed because calling an empty
    // std::function throws.
    if (paste_)
        paste_(format);
    else
        model_.sidebarPasteAtCursor(format);
}

void AppModelSidebarSelectionHost::togglePreview(const ClipListItem& item) {
    PreviewPresenting::shared().toggle(item, model_, PreviewPresentationOrigin::sidebar);
}

}  // namespace kavra
