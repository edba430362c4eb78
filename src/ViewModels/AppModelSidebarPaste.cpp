/*
 * Turns the sidebar's selection, or its single current row, into a clipboard write followed by a
 * paste into the destination captured at the start. sidebarPasteAtCursor checks the model's state
 * and picks the items, writeSidebarPaste chooses the kind of write, and makeSidebarPasteAttempt
 * builds the callbacks through which the writer reports back. An attempt runs only while the
 * model's operation token equals its own, so replacing or clearing that token ends it. The attempt
 * must be made before the writer is called, because the request carries its callbacks.
 */
#include "ViewModels/AppModel.h"

#include "Models/LanguageManager.h"
#include "Services/Hotkeys/SidebarPasting.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/SidebarPasteWriting.h"

#include <QLoggingCategory>
#include <QPointer>

#include <functional>
#include <memory>

namespace kavra {

Q_LOGGING_CATEGORY(lcPasteAttempt, "app.kavra.ClipboardManager.Paste")

void AppModel::sidebarPasteAtCursor(SidebarPasteFormat format, SidebarPasteRepeatGuard repeatGuard) {
    const ResultsController& results = *sidebarResults_;
    // These refusals come before the clock is read, so they leave the repeat guard's last time
    // untouched.
    if (!isUnlocked() || isSidebarPasteInFlight() || isQueueOperationInFlight() || sidebarSelectionInvalidated_ ||
        !results.canActOnDisplayedResults() || results.searchResults().isEmpty())
        return;
    const std::int64_t now = timerSource_->monotonicMillis();
    // The bound is inclusive: with an interval of 300 ms and a last paste at 1000, a call at 1300
    // is dropped and one at 1301 passes. A dropped repeat does not move the last time, so a held
    // key cannot push the interval ahead of itself.
    if (repeatGuard == SidebarPasteRepeatGuard::apply && lastSidebarPasteTime_ &&
        now - *lastSidebarPasteTime_ <= sidebarPasteRepeatInterval.count())
        return;
    // A paste refused below still counts for the repeat guard.
    lastSidebarPasteTime_ = now;

    // The items are gathered in the order shown, not the order they were selected in, and selected
    // ids that are no longer shown drop out.
    const QList<ClipListItem> shown = results.searchResults();
    QList<ClipListItem> selected;
    for (const ClipListItem& item : shown)
        if (sidebarSelectedIds_.contains(item.id)) selected << item;

    // Also reached when ids are selected but none of them is shown. sidebarSinglePasteTarget then
    // gives nothing, because the id set is not empty, so no other row is pasted in their place.
    if (selected.isEmpty()) {
        const std::optional<ClipListItem> target = sidebarSinglePasteTarget(shown);
        if (!target) return;
        if (isSensitiveItemLocked(*target)) {
            unlockSensitiveContentAccess();  // the user pastes again once revealed
            return;
        }
        writeSidebarPaste({*target}, format);
        return;
    }
    // One locked item stops the whole paste before anything is written, so a selection never goes
    // out in part.
    for (const ClipListItem& item : selected) {
        if (isSensitiveItemLocked(item)) {
            unlockSensitiveContentAccess();
            return;
        }
    }
    writeSidebarPaste(selected, format);
}

// One item as copied goes whole; plain text or several go as joined text.
void AppModel::writeSidebarPaste(const QList<ClipListItem>& items, SidebarPasteFormat format) {
    ClipboardWriteCallbacks callbacks = makeSidebarPasteAttempt(items);
    if (items.size() == 1 && format == SidebarPasteFormat::original) {
        CopyClipRequest request{.item = items.first(),
                                .sound = CopySound::silent,
                                .capture = WriteCapture::suppressed,
                                .callbacks = std::move(callbacks)};
        sidebarPasteWriter_->copyClip(std::move(request));
    } else if (items.size() == 1) {
        CopyPlainTextRequest request{
            .item = items.first(), .capture = WriteCapture::suppressed, .callbacks = std::move(callbacks)};
        sidebarPasteWriter_->copyClipAsPlainText(std::move(request));
    } else {
        CopyMultipleClipsRequest request{.items = items, .sound = CopySound::silent, .callbacks = std::move(callbacks)};
        sidebarPasteWriter_->copyMultipleClips(std::move(request));
    }
}

std::optional<ClipListItem> AppModel::sidebarSinglePasteTarget(const QList<ClipListItem>& shown) {
    if (!sidebarSelectedIds_.isEmpty() || !sidebarHasExplicitSelection_ || shown.isEmpty()) return std::nullopt;
    // A held id wins over the index, since rows can shift: if id 42 was at index 2 and a new row
    // arrives above it, it is found at 3 and the index follows. If the id is gone there is no
    // target, rather than the neighbour now at its place.
    if (sidebarSelectedEventId_) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i].id != *sidebarSelectedEventId_) continue;
            sidebarSelectedIndex_ = i;
            return shown[i];
        }
        return std::nullopt;
    }
    // No id is held, so the index decides, clamped to the rows: with 5 rows, 7 becomes 4 and -1
    // becomes 0. The list is known not to be empty here, which keeps the upper bound valid.
    // Storing the id makes the next call follow this row.
    const qsizetype index = std::clamp<qsizetype>(sidebarSelectedIndex_, 0, shown.size() - 1);
    sidebarSelectedIndex_ = index;
    sidebarSelectedEventId_ = shown[index].id;
    return shown[index];
}

// The attempt's four callbacks share its token: once the model's token moved
// on (a newer paste, a lock, a store change, the timeout) each does nothing
// but release what is still its own.
AppModel::ClipboardWriteCallbacks AppModel::makeSidebarPasteAttempt(QList<ClipListItem> pastedItems) {
    // Shared by the callbacks and the timer, so it lives as long as any of them. It watches the
    // model without owning it, and a callback that arrives after the model's end finds a null
    // pointer.
    struct Attempt {
        QUuid token;
        std::optional<RunningApplication> destination;
        std::uint64_t storeGeneration = 0;
        QList<ClipListItem> items;
        QPointer<AppModel> model;

        // The null test must stay first, as the other tests read through the pointer.
        bool aborted() const {
            return !model || model->sidebarPasteOperationToken_ != token || !model->isUnlocked() ||
                   model->isMigrationImportActive() || model->clipboardStoreGeneration_ != storeGeneration;
        }
        // The token is compared before it is cleared, so a late callback of an old attempt cannot
        // end a newer one.
        void release() const {
            if (model && model->sidebarPasteOperationToken_ == token) model->setSidebarPasteOperation(std::nullopt);
        }
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->token = QUuid::createUuid();
    // Taken at the start, not when the write completes: the paste keeps the destination of the
    // moment it was asked for, and a store change in between shows as a different generation and
    // aborts.
    attempt->destination = sidebarPasting().capturePasteDestination();
    attempt->storeGeneration = clipboardStoreGeneration_;
    attempt->items = std::move(pastedItems);
    attempt->model = this;
    setSidebarPasteOperation(attempt->token);

    // Never cancelled: after a finished paste it finds the token gone and stays
    // silent. While the desktop asks the user for consent to our keys, the
    // time is the user's: the sidebar's own bound for that answer holds.
    auto giveUp = std::make_shared<std::function<void()>>();
    *giveUp = [attempt, weakGiveUp = std::weak_ptr<std::function<void()>>(giveUp)] {
        // The function holds itself only weakly, as a strong pointer would be a cycle that never
        // frees the attempt. The pending timer holds the strong one. Each check during the wait
        // adds a full period: if the answer comes after 2.5 periods, the third check is the first
        // that can give up.
        if (!attempt->aborted() && attempt->model->sidebarPasting().isWaitingForConsent()) {
            if (const auto again = weakGiveUp.lock())
                attempt->model->timerSource_->singleShot(sidebarPastePrepareTimeout, attempt->model.data(),
                                                          [again] { (*again)(); });
            return;
        }
        // Read before the release, which clears the token and would make aborted() true, so the
        // warning and the message would never appear.
        const bool running = !attempt->aborted();
        attempt->release();
        if (running) {
            // Also ends a paste whose clip was written but not yet pasted.
            qCWarning(lcPasteAttempt) << "Paste given up: not done within"
                                      << qint64(sidebarPastePrepareTimeout.count()) << "ms of its start";
            attempt->model->showTransientError(
                localized(QStringLiteral("Could not prepare clipboard content in time.")));
        }
    };
    timerSource_->singleShot(sidebarPastePrepareTimeout, this, [giveUp] { (*giveUp)(); });

    return ClipboardWriteCallbacks{
        .shouldAbortWrite = [attempt] { return attempt->aborted(); },
        .onWriteCancelled = [attempt] { attempt->release(); },
        .onNothingToWrite =
            [attempt] {
                // Same order as in the timeout: the state is read first, then released. An attempt
                // already ended by a lock or a newer paste shows no message.
                const bool running = !attempt->aborted();
                attempt->release();
                if (running)
                    attempt->model->showTransientError(localized(QStringLiteral("Nothing to paste for this item.")));
            },
        .completion =
            [attempt] {
                // The write can finish after the attempt has ended; then neither events are
                // recorded nor keys sent.
                if (attempt->aborted()) return attempt->release();
                AppModel& model = *attempt->model;
                // The clipboard holds the clip: copy events now, paste events
                // only once the keystroke was posted.
                for (const ClipListItem& item : attempt->items) model.recordCopyEventForExistingClip(item);
                // The token stays held through this step, so a lock or the timeout can still stop
                // the paste between the write and the keystroke. On failure the copy events remain
                // and no paste event is added.
                model.sidebarPasting().pasteAndHide(SidebarPasteRequest{
                    .destination = attempt->destination,
                    .shouldAbort = [attempt] { return attempt->aborted(); },
                    .onFailure = [attempt] { attempt->release(); },
                    .completion =
                        [attempt] {
                            // Recorded before the release, after which the attempt would count as
                            // aborted.
                            if (!attempt->aborted())
                                for (const ClipListItem& item : attempt->items)
                                    attempt->model->recordPasteEventForExistingClip(item);
                            attempt->release();
                        },
                });
            },
    };
}

}  // namespace kavra
