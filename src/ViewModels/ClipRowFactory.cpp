/*
 * Builds what one history row shows and what it can do from the item, the results controller and
 * the model. The configuration is a snapshot of their state at the time of the call, while the
 * actions reach back into the live objects when they are invoked. Both ask whether the list is
 * showing context, so a row's history flag and its history closure agree when they are built in
 * the same state.
 */
#include "ViewModels/ClipRowFactory.h"

#include "ViewModels/AppModel.h"
#include "ViewModels/ResultsController.h"

#include <QPointer>

namespace kavra {

// Scans from the front and returns a 1-based place. With queued events 7, 9, 7, the row of event 7
// gets 1 and the row of event 9 gets 2; an event that is not queued gets none.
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
    // Fields not named here keep the defaults of ClipRowConfiguration, such as alwaysShowCopy
    // being true and alwaysShowPreview being false.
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
    // The closures can outlive the objects they act on. A QPointer turns null when its object is
    // destroyed, so each closure tests it before use, and the item or its id is captured by value
    // rather than by reference.
    QPointer<AppModel> modelRef(&model);
    QPointer<ResultsController> resultsRef(&results);
    std::function<void()> showHistory;
    // Left empty while context is shown, which marks the action as absent. The choice is made now,
    // not at the click, so a row needs new actions after the list enters or leaves context.
    if (!results.isShowingContext()) {
        showHistory = [resultsRef, eventId = item.id] {
            if (resultsRef)
                resultsRef->showHistoryAroundEvent(
                    {.eventId = eventId, .limitBefore = 60, .limitAfter = 60, .scroll = ContextScroll::toCenter});
        };
    }
    return ClipRowActions{
        .onDelete = std::move(callbacks.onDelete),
        // A row copy plays no sound, is not captured again and records one
        // copy event once written.
        .onCopy =
            [modelRef, item] {
                if (!modelRef) return;
                modelRef->copyClip({.item = item,
                                    .sound = AppModel::CopySound::silent,
                                    .capture = AppModel::WriteCapture::suppressed,
                                    .callbacks = {.completion = [modelRef, item] {
                                        // The model is tested again because this runs on
                                        // completion of the copy, by which time it may have been
                                        // destroyed.
                                        if (modelRef) modelRef->recordCopyEventForExistingClip(item);
                                    }}});
            },
        .onAddToQueue =
            [modelRef, item] {
                if (modelRef) modelRef->addToPasteQueue({item});
            },
        .onPreview = std::move(callbacks.onPreview),
        .onShowHistory = std::move(showHistory),
        .onRevealInFinder =
            [modelRef, item] {
                if (modelRef) modelRef->revealClipFile(item);
            },
        .onSelect = std::move(callbacks.onSelect),
        .onRequestSensitiveUnlock =
            [modelRef] {
                if (modelRef) modelRef->unlockSensitiveContentAccess();
            },
        .onConsumeBlinkHighlight =
            [resultsRef, eventId = item.id] {
                if (resultsRef) resultsRef->consumeHighlightBlink(eventId);
            },
        .hydrateItem =
            [modelRef](qint64 eventId, std::function<void(std::optional<ClipListItem>)> done) {
                // With the model gone the callback still runs, with none, so that the row waiting
                // for it gets its one answer. The thumbnail closure below does the same.
                if (!modelRef) return done(std::nullopt);
                modelRef->fetchEventDetails({.eventId = eventId, .useCache = AppModel::DetailsCacheUse::allowed},
                                            std::move(done));
            },
        .backfillImageThumbnail =
            [modelRef](const ClipListItem& shown, std::function<void(std::optional<QUrl>)> done) {
                if (!modelRef) return done(std::nullopt);
                modelRef->backfillImageThumbnail(shown, std::move(done));
            },
        .itemProviderForDrag = [modelRef](const ClipListItem& shown) -> QMimeData* {
            // A null payload tells the caller to drag the clip's plain text instead.
            if (!modelRef) return nullptr;
            return modelRef->itemProviderForDrag(shown);
        },
    };
}

}  // namespace kavra
