/*
 * Keeps a record of preview requests: present and dismiss each raise a counter, and toggle chooses
 * between them by isVisible.
 */
#include "ViewModels/PreviewCoordinator.h"

namespace kavra {

PreviewCoordinator& PreviewCoordinator::shared() {
    static PreviewCoordinator coordinator;
    return coordinator;
}

void PreviewCoordinator::present(const ClipListItem& item, AppModel&, PreviewPresentationOrigin origin) {
    ++presentCount_;
    // Only the latest request is kept, by the clip's id and not the whole item.
    lastPresentation_ = Presentation{.itemId = item.id, .origin = origin};
}

void PreviewCoordinator::toggle(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) {
    if (isVisible())
        dismiss();
    else
        present(item, model, origin);
}

void PreviewCoordinator::dismiss() { ++dismissCount_; }

}  // namespace kavra
