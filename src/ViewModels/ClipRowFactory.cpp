#include "ViewModels/ClipRowFactory.h"

#include "ViewModels/AppModel.h"
#include "ViewModels/ResultsController.h"

#include <QPointer>

namespace kavra {

std::optional<int> ClipRowFactory::queuePosition(const ClipListItem& item, const AppModel& model) {
    // Queue entries name their event; the first entry of this row's event counts.
    const QList<PasteQueue::Entry>& entries = model.pasteQueue().entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).eventId == item.id) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

bool ClipRowFactory::isSensitiveItemLocked(const ClipListItem& item, AppModel& model) {
    return model.isSensitiveItemLocked(item);
}

ClipRowConfiguration ClipRowFactory::standardConfiguration(const ClipListItem& item, ResultsController& results,
                                                           AppModel& model, const RowRequest& request) {
    return ClipRowConfiguration{
        .item = item,
        .isSelected = request.isSelected,
        .isCursor = request.isCursor,
        .hasAddToQueue = true,
        .queuePosition = queuePosition(item, model),
        .hasShowHistory = !results.isShowingContext(),
        .hasRevealInFinder = true,
        .hasSelect = true,
        .showDelete = request.showDelete,
        .searchQuery = results.committedSearchQuery(),
        .searchMode = model.searchExperienceMode(),
        .accessibilityPrefix = request.accessibilityPrefix,
        .isUITestMode = model.isUITestMode(),
        .isSensitiveLocked = isSensitiveItemLocked(item, model),
        .highlightBlinkItemId = results.highlightBlinkItemId(),
        .storeGeneration = results.storeGeneration(),
    };
}

ClipRowActions ClipRowFactory::standardActions(const ClipListItem& item, ResultsController& results, AppModel& model,
                                               RowCallbacks callbacks) {
    QPointer<AppModel> modelRef(&model);
    Q_UNUSED(results);
    return ClipRowActions{
        .onDelete = std::move(callbacks.onDelete),
        // Copy-back, the sensitive unlock, the history around a clip, the
        // details read and the thumbnail backfill are model operations still
        // to come; until they land these rows offer the buttons and do nothing.
        .onCopy = [] {},
        .onAddToQueue =
            [modelRef, item] {
                if (modelRef) modelRef->addToPasteQueue({item});
            },
        .onPreview = std::move(callbacks.onPreview),
        .onShowHistory = [] {},
        .onRevealInFinder =
            [modelRef, item] {
                if (modelRef) modelRef->revealClipFile(item);
            },
        .onSelect = std::move(callbacks.onSelect),
        .onRequestSensitiveUnlock = [] {},
        // The controller's blink request is published read-only; consuming
        // it comes with the history around a clip.
        .onConsumeBlinkHighlight = [] {},
        .hydrateItem = {},
        .backfillImageThumbnail = {},
        .itemProviderForDrag = {},
    };
}

}  // namespace kavra
