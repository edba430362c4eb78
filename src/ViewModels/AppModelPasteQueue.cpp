// The paste queue's operations: using the next queued clip (copy, or paste
// through the sidebar), adding recent copies, the sidebar's selection or
// given rows, and changing the queue in place.
#include "Models/LanguageManager.h"
#include "Platform/Workspace.h"
#include "Services/Hotkeys/SidebarPasting.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/PasteQueueState.h"
#include "ViewModels/StoreWorkRunners.h"

#include <QPointer>

#include <algorithm>
#include <iostream>

namespace kavra {

// What one use of the next clip holds between its steps.
struct AppModel::QueuedClipOperation {
    // Identifies this use. The operation is current only while the model's queueOperationToken_
    // equals it.
    QUuid token;
    // A copy of the head entry as it was at the start; its id is compared with the live head
    // before each later step.
    PasteQueue::Entry entry;
    std::optional<RunningApplication> destination;
    std::uint64_t storeGeneration = 0;
    // The write request the operation may follow; moves once its own copy started.
    std::uint64_t writeGeneration = 0;
    QueuedClipUse use = QueuedClipUse::copy;
};

// The common gate for starting work on the queue. A running operation closes it, so uses and
// additions cannot overlap.
bool AppModel::pasteQueueGatesHold() const {
    return isUnlocked() && !isMigrationImportActive() && !isQueueOperationInFlight();
}

// Adapts a change without a result to editPasteQueue, whose callback returns a bool. It answers
// true even when the change left the queue as it was.
void AppModel::modifyPasteQueue(const std::function<void(PasteQueue&)>& change) {
    pasteQueueState_->editPasteQueue([&change](PasteQueue& queue) {
        change(queue);
        return true;
    });
}

// --- Using the next clip ---

void AppModel::useNextQueuedClip(QueuedClipUse use) {
    if (!pasteQueueGatesHold() || isSidebarPasteInFlight()) return;
    const PasteQueue& queue = pasteQueue();
    // Nothing starts while captures are still pending. The empty test also protects the first()
    // call below.
    if (queue.pendingCaptures != 0 || queue.entries.isEmpty()) return;

    auto operation = std::make_shared<QueuedClipOperation>(QueuedClipOperation{
        .token = QUuid::createUuid(),
        .entry = queue.entries.first(),
        // Taken now, before anything can change which window is in front.
        .destination = sidebarPasting().capturePasteDestination(),
        .storeGeneration = clipboardStoreGeneration_,
        .writeGeneration = clipboardWriteRequestGeneration_,
        .use = use,
    });
    // A copy resets this token, so only a running paste has one.
    queuePasteOperationToken_ = use == QueuedClipUse::paste ? std::optional(operation->token) : std::nullopt;
    // Set before the work is posted, so a second key press finds the gate closed although the
    // first has not run yet.
    setQueueOperation(operation->token);

    QPointer<AppModel> model(this);
    postToMainThread([model, operation] {
        if (model) model->runQueuedClipOperation(operation);
    });
    // Never cancelled: an operation that ended meanwhile leaves it without effect.
    timerSource_->singleShot(queuedClipTimeout, this,
                             [this, token = operation->token] { expireQueuedClipOperation(token); });
}

void AppModel::runQueuedClipOperation(const std::shared_ptr<QueuedClipOperation>& operation) {
    QPointer<AppModel> model(this);
    // Read past the cache, since a cached row could hide that the clip has left the history.
    fetchEventDetails({.eventId = operation->entry.eventId, .useCache = DetailsCacheUse::bypass},
                      [model, operation](std::optional<ClipListItem> clip) {
                          if (!model) return;
                          const bool aborted = model->shouldAbortQueuedClip(*operation);
                          // An aborted operation ends without a message; the text about a missing
                          // clip is for one that was still valid.
                          if (!clip || aborted) {
                              if (!aborted)
                                  model->showTransientError(localized(QStringLiteral(
                                      "This queued clip is no longer in history. Remove it to continue.")));
                              model->finishQueuedClipOperation(operation->token);
                              return;
                          }
                          // Asks for the reveal and ends here rather than waiting for the answer.
                          // The entry stays at the head, so the user can use it again once
                          // revealed.
                          if (model->isSensitiveItemLocked(*clip)) {
                              model->unlockSensitiveContentAccess();
                              model->finishQueuedClipOperation(operation->token);
                              return;
                          }
                          model->writeQueuedClip(operation, *clip);
                      });
}

// Hands the clip to copyClip and ends the operation from its callbacks. The write counter keeps
// out foreign copies: if this copy raises it from 11 to 12, 12 is stored, and a later copy that
// makes it 13 aborts the operation.
void AppModel::writeQueuedClip(const std::shared_ptr<QueuedClipOperation>& operation, const ClipListItem& clip) {
    QPointer<AppModel> model(this);
    const QUuid token = operation->token;
    const auto finish = [model, token] {
        if (model) model->finishQueuedClipOperation(token);
    };
    copyClip({.item = clip,
              .sound = CopySound::silent,
              .capture = WriteCapture::suppressed,
              .callbacks = {
                  .shouldAbortWrite = [model, operation] { return !model || model->shouldAbortQueuedClip(*operation); },
                  .onWriteCancelled = finish,
                  .onNothingToWrite =
                      [model, finish] {
                          if (model)
                              model->showTransientError(localized(QStringLiteral("Nothing to paste for this item.")));
                          finish();
                      },
                  .completion =
                      [model, operation, clip] {
                          if (model) model->completeQueuedClipWrite(operation, clip);
                      },
              }});
    // The copy raised the counter for its own request; only a newer one aborts now.
    operation->writeGeneration = clipboardWriteRequestGeneration_;
}

void AppModel::completeQueuedClipWrite(const std::shared_ptr<QueuedClipOperation>& operation,
                                       const ClipListItem& clip) {
    if (shouldAbortQueuedClip(*operation)) {
        finishQueuedClipOperation(operation->token);
        return;
    }
    recordCopyEventForExistingClip(clip);
    // A copy is done once the pasteboard is written, so its entry completes here. A paste
    // completes its entry only after the paste went through, so a failed one leaves it queued.
    if (operation->use == QueuedClipUse::copy) {
        modifyPasteQueue([&](PasteQueue& queue) { queue.complete(operation->entry.id); });
        finishQueuedClipOperation(operation->token);
        return;
    }
    QPointer<AppModel> model(this);
    const QUuid token = operation->token;
    const auto shouldAbort = [model, operation] { return !model || model->shouldAbortQueuedClip(*operation); };
    // The paste calls exactly one of the two; each ends the operation.
    sidebarPasting().pasteAndHide({
        .destination = operation->destination,
        .shouldAbort = shouldAbort,
        .onFailure =
            [model, token] {
                if (model) model->finishQueuedClipOperation(token);
            },
        .completion =
            [model, operation, clip, shouldAbort] {
                if (!model) return;
                // Tested once more because the state may have changed during the paste. If so, no
                // paste is recorded and the entry is not completed, but the operation still ends.
                if (!shouldAbort()) {
                    model->recordPasteEventForExistingClip(clip);
                    model->modifyPasteQueue([&](PasteQueue& queue) { queue.complete(operation->entry.id); });
                }
                model->finishQueuedClipOperation(operation->token);
            },
    });
}

// Void as soon as the token, the lock, the store, the head entry or the write counter no longer
// matches the start. The head is compared by entry id, so putting another entry first aborts as
// well.
bool AppModel::shouldAbortQueuedClip(const QueuedClipOperation& operation) const {
    if (queueOperationToken_ != operation.token) return true;
    if (!isUnlocked()) return true;
    if (clipboardStoreGeneration_ != operation.storeGeneration) return true;
    const PasteQueue& queue = pasteQueue();
    if (queue.entries.isEmpty() || queue.entries.first().id != operation.entry.id) return true;
    return clipboardWriteRequestGeneration_ != operation.writeGeneration;
}

// The token test makes a repeated call harmless and keeps a late callback of an old operation from
// ending a newer one.
void AppModel::finishQueuedClipOperation(const QUuid& token) {
    if (queueOperationToken_ != token) return;
    queuePasteOperationToken_.reset();
    setQueueOperation(std::nullopt);
}

// Finishing clears the token, so a fetch or write that answers after the timeout sees itself
// aborted.
void AppModel::expireQueuedClipOperation(const QUuid& token) {
    if (queueOperationToken_ != token) return;
    showTransientError(localized(QStringLiteral("Could not prepare clipboard content in time.")));
    finishQueuedClipOperation(token);
}

// --- Adding clips ---

void AppModel::addRecentCopiesToPasteQueue(int count) {
    if (!pasteQueueGatesHold() || !store_) return;
    const std::uint64_t generation = clipboardStoreGeneration_;
    const QUuid token = QUuid::createUuid();
    // Takes the same slot as a queue use, which keeps both uses and other additions out while the
    // list loads.
    setQueueOperation(token);
    std::shared_ptr<ClipStoring> store = store_;
    storeWorkRunners_->runStoreWork<QList<ClipListItem>>(
        this, "paste queue",
        [store, count]() -> QList<ClipListItem> {
            try {
                return store->fetchRecentEvents(count, 0, ClipSortMode::lastCopy, ClipFilterMode::all);
            } catch (const std::exception& error) {
                std::cout << "Failed to list recent copies: " << error.what() << std::endl;
                // A failed read counts as no recent copies, so the completion below still runs and
                // frees the slot.
                return {};
            }
        },
        [this, token, generation](QList<ClipListItem> newestFirst) {
            if (queueOperationToken_ != token) return;
            // Must come before addToPasteQueue, whose gate refuses everything while an operation
            // is in flight.
            setQueueOperation(std::nullopt);
            if (clipboardStoreGeneration_ != generation) return;
            // The store lists newest first, but the queue is used from the front. C, B, A becomes
            // A, B, C, the order in which they were copied.
            std::reverse(newestFirst.begin(), newestFirst.end());
            addToPasteQueue(newestFirst);
        });
}

void AppModel::addSidebarSelectionToPasteQueue() {
    if (!sidebarResults_->canActOnDisplayedResults()) return;
    const QList<ClipListItem>& shown = sidebarResults_->searchResults();
    QList<ClipListItem> taken;
    for (const ClipListItem& row : shown) {
        // Only rows on display are taken; a selected id that the current results do not show is
        // skipped.
        if (sidebarSelectedIds_.contains(row.id)) taken.append(row);
    }
    // The cursor row counts only when no selected row is on display.
    if (taken.isEmpty() && sidebarSelectedEventId_) {
        const auto cursor = std::find_if(
            shown.begin(), shown.end(), [this](const ClipListItem& row) { return row.id == *sidebarSelectedEventId_; });
        if (cursor != shown.end()) {
            addToPasteQueue({*cursor});
            return;
        }
    }
    // Oldest first, as with recent copies. Rows with the same time are ordered by id, so the
    // result does not depend on how the list was sorted.
    std::sort(taken.begin(), taken.end(), [](const ClipListItem& a, const ClipListItem& b) {
        return a.eventTime != b.eventTime ? a.eventTime < b.eventTime : a.id < b.id;
    });
    addToPasteQueue(taken);
}

void AppModel::addToPasteQueue(const QList<ClipListItem>& items) {
    if (!pasteQueueGatesHold()) return;
    for (const ClipListItem& item : items) {
        // Judged when the clip is added and handed to the queue along with it.
        const bool isSensitive = isSensitiveItem(item);
        modifyPasteQueue([&](PasteQueue& queue) { queue.append(item, isSensitive, std::nullopt); });
    }
    // Runs for an empty list too, so the queue opens even when nothing was added.
    setPasteQueueExpanded(true);
}

}  // namespace kavra
