// Copy-back: the model's writes of stored clips to the general pasteboard,
// the events they record, and the one synchronous look-up of a full clip.

#include "Models/LanguageManager.h"
#include "Platform/ImageTranscoder.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardItem.h"
#include "Platform/PasteboardTypeMap.h"
#include "Services/Clipboard/PreparedPasteboardContent.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStoring.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/PasteQueueState.h"

#include <QPointer>
#include <QThreadPool>

#include <iostream>
#include <span>
#include <thread>

namespace kavra {

namespace {

// The caller's cancel, when it gave one.
void tellWriteCancelled(const AppModel::ClipboardWriteCallbacks& callbacks) {
    if (callbacks.onWriteCancelled) callbacks.onWriteCancelled();
}

// Above capture's store writes in the shared pool: the user is waiting.
constexpr int copyPreparationPriority = 1;
constexpr std::int64_t maxCopyPrepareDelayMs = 10'000;

bool needsFullEventFetch(const ClipListItem& item) { return !item.isFullyHydrated || (item.hasImage && !item.ocrText); }

// The fully loaded item, or none when its event is no longer stored. Store queue.
std::optional<ClipListItem> fetchEventItemIfNeeded(const ClipListItem& item, ClipStoring& store) {
    if (!needsFullEventFetch(item)) return item;
    return store.fetchEvent(item.id);
}

// The text one clip gives to a multiple-clip copy.
std::optional<QString> multipleCopyText(const ClipListItem& item) {
    if (item.hasImage && !item.isFile && item.textContent && item.textContent->isEmpty()) return std::nullopt;
    return item.textContent;
}

}  // namespace

// One prepared write, handed from the pool to the main thread.
struct AppModel::PreparedCopy {
    enum class Kind { whole, plainText, multiple };
    Kind kind = Kind::whole;
    std::uint64_t token = 0;
    std::shared_ptr<ClipStoring> store{};
    std::uint64_t generation = 0;
    std::int64_t changeCount = 0;
    CopySound sound = CopySound::silent;
    WriteCapture capture = WriteCapture::suppressed;
    ClipboardWriteCallbacks callbacks{};
    // The loaded clips; empty for a single clip no longer stored.
    QList<ClipListItem> resolved{};
    PreparedPasteboardContent content{};
};

// --- Write requests ---

std::uint64_t AppModel::beginClipboardWriteRequest(std::function<void()> onCancelled) {
    std::function<void()> previous = std::exchange(pendingClipboardWriteCancellation_, std::move(onCancelled));
    const std::uint64_t token = ++clipboardWriteRequestGeneration_;
    if (previous) previous();
    return token;
}

void AppModel::finishClipboardWriteRequest(std::uint64_t token) {
    if (token == clipboardWriteRequestGeneration_) pendingClipboardWriteCancellation_ = nullptr;
}

void AppModel::notifyNothingToWrite(const ClipboardWriteCallbacks& callbacks) {
    if (callbacks.onNothingToWrite) {
        callbacks.onNothingToWrite();
    } else {
        showTransientError(localized(QStringLiteral("Nothing to copy.")));
    }
}

std::chrono::milliseconds AppModel::copyPrepareDelay() const {
    if (!isUITestMode()) return std::chrono::milliseconds(0);
    bool ok = false;
    const qlonglong value = qEnvironmentVariable("UITEST_COPY_PREPARE_DELAY_MS").toLongLong(&ok);
    if (!ok || value <= 0) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::min<std::int64_t>(value, maxCopyPrepareDelayMs));
}

void AppModel::startCopyPreparation(std::function<void()> work) {
    QThreadPool::globalInstance()->start(
        [delay = copyPrepareDelay(), work = std::move(work)] {
            if (delay.count() > 0) std::this_thread::sleep_for(delay);
            work();
        },
        copyPreparationPriority);
}

// --- The three writes ---

// What a copy starts from: the clips it checks, and the steps of its own
// between the shared checks.
struct AppModel::PreparedCopyStart {
    PreparedCopy::Kind kind = PreparedCopy::Kind::whole;
    std::span<const ClipListItem> items;
    CopySound sound = CopySound::silent;
    WriteCapture capture = WriteCapture::suppressed;
    ClipboardWriteCallbacks callbacks{};
    // After the unlock check; false ends the copy there (it has answered).
    std::function<bool(const ClipboardWriteCallbacks&)> afterUnlock{};
    // After the sensitive check, before the store check.
    std::function<void()> afterSensitive{};
};

// The checks in their order: unlocked, the copy's own step, no clip still
// locked as sensitive (that asks for the unlock), its second step, a store
// and a pasteboard. Each failed check tells the caller the write was
// cancelled. Past them the write request begins.
std::unique_ptr<AppModel::PreparedCopy> AppModel::startPreparedCopy(PreparedCopyStart start) {
    const ClipboardWriteCallbacks& callbacks = start.callbacks;
    if (!isUnlocked()) {
        tellWriteCancelled(callbacks);
        return nullptr;
    }
    if (start.afterUnlock && !start.afterUnlock(callbacks)) return nullptr;
    for (const ClipListItem& item : start.items) {
        if (!isSensitiveItemLocked(item)) continue;
        unlockSensitiveContentAccess();
        tellWriteCancelled(callbacks);
        return nullptr;
    }
    if (start.afterSensitive) start.afterSensitive();
    if (!store_ || !pasteboard_) {
        tellWriteCancelled(callbacks);
        return nullptr;
    }
    return std::make_unique<PreparedCopy>(PreparedCopy{
        .kind = start.kind,
        .token = beginClipboardWriteRequest(callbacks.onWriteCancelled),
        .store = store_,
        .generation = clipboardStoreGeneration_,
        .changeCount = pasteboard_->changeCount(),
        .sound = start.sound,
        .capture = start.capture,
        .callbacks = std::move(start.callbacks),
    });
}

void AppModel::copyClip(CopyClipRequest request) {
    std::unique_ptr<PreparedCopy> started = startPreparedCopy({
        .kind = PreparedCopy::Kind::whole,
        .items = std::span(&request.item, 1),
        .sound = request.sound,
        .capture = request.capture,
        .callbacks = std::move(request.callbacks),
        .afterSensitive =
            [this, &request] {
                if (request.sound == CopySound::silent && request.capture == WriteCapture::captured)
                    suppressNextCopySound();
            },
    });
    if (!started) return;
    std::shared_ptr<EncryptionManaging> vault = dependencies_.encryptionManager;
    if (!vault) vault = std::make_shared<PlainEncryptionManager>();
    std::shared_ptr<const ImageTranscoder> transcoder = dependencies_.imageTranscoder;
    if (!transcoder) transcoder = makeQtImageTranscoder();
    QPointer<AppModel> model(this);
    startCopyPreparation(
        [model, item = std::move(request.item), prepared = std::move(*started), vault, transcoder]() mutable {
            if (std::optional<ClipListItem> resolved = fetchEventItemIfNeeded(item, *prepared.store)) {
                const QList<RichTypeEntry> types = prepared.store->fetchRichTypes(resolved->contentId);
                prepared.content = PreparedPasteboardContent::forCopy(*resolved, types, *vault, *transcoder);
                prepared.resolved = {std::move(*resolved)};
            }
            postToMainThread([model, prepared = std::move(prepared)] {
                if (model) model->writePreparedCopy(prepared);
            });
        });
}

void AppModel::copyClipAsPlainText(CopyPlainTextRequest request) {
    std::unique_ptr<PreparedCopy> started = startPreparedCopy({
        .kind = PreparedCopy::Kind::plainText,
        .items = std::span(&request.item, 1),
        .capture = request.capture,
        .callbacks = std::move(request.callbacks),
    });
    if (!started) return;
    QPointer<AppModel> model(this);
    startCopyPreparation([model, item = std::move(request.item), prepared = std::move(*started)]() mutable {
        if (std::optional<ClipListItem> resolved = fetchEventItemIfNeeded(item, *prepared.store)) {
            prepared.content = PreparedPasteboardContent::forPlainText(*resolved);
            prepared.resolved = {std::move(*resolved)};
        }
        postToMainThread([model, prepared = std::move(prepared)] {
            if (model) model->writePreparedCopy(prepared);
        });
    });
}

void AppModel::copyMultipleClips(CopyMultipleClipsRequest request) {
    std::unique_ptr<PreparedCopy> started = startPreparedCopy({
        .kind = PreparedCopy::Kind::multiple,
        .items = std::span(request.items.constData(), static_cast<std::size_t>(request.items.size())),
        .sound = request.sound,
        .capture = WriteCapture::suppressed,
        .callbacks = std::move(request.callbacks),
        .afterUnlock =
            [this, &request](const ClipboardWriteCallbacks& callbacks) {
                // No request begins, so a write in flight is left alone.
                if (!request.items.isEmpty()) return true;
                notifyNothingToWrite(callbacks);
                return false;
            },
    });
    if (!started) return;
    QPointer<AppModel> model(this);
    startCopyPreparation([model, items = std::move(request.items), prepared = std::move(*started)]() mutable {
        QStringList texts;
        bool allResolved = true;
        for (const ClipListItem& item : std::as_const(items)) {
            std::optional<ClipListItem> resolved = fetchEventItemIfNeeded(item, *prepared.store);
            if (!resolved) {
                allResolved = false;
                continue;
            }
            if (std::optional<QString> text = multipleCopyText(*resolved)) texts.append(*text);
            prepared.resolved.append(std::move(*resolved));
        }
        prepared.content = {PreparedPasteboardContent::Text{allResolved ? texts.join(QLatin1Char('\n')) : QString()}};
        postToMainThread([model, prepared = std::move(prepared)] {
            if (model) model->writePreparedCopy(prepared);
        });
    });
}

// The writer: the tests in order, then one write of every prepared byte.
void AppModel::writePreparedCopy(const PreparedCopy& prepared) {
    if (prepared.token != clipboardWriteRequestGeneration_) return;
    // The request ends before its callback runs, so a callback that starts a
    // new write does not cancel this finished one.
    finishClipboardWriteRequest(prepared.token);
    const ClipboardWriteCallbacks& callbacks = prepared.callbacks;
    const auto cancel = [&callbacks] { tellWriteCancelled(callbacks); };
    const auto cancelAsChanged = [this, &cancel] {
        cancel();
        showTransientError(localized(QStringLiteral("Clipboard changed while preparing this clip. Please try again.")));
    };
    if (callbacks.shouldAbortWrite && callbacks.shouldAbortWrite()) return cancel();
    if (!isCurrentClipboardIngestTarget(prepared.store, prepared.generation)) return cancel();
    if (prepared.kind != PreparedCopy::Kind::multiple && prepared.resolved.isEmpty()) {
        notifyNothingToWrite(callbacks);
        return;
    }
    for (const ClipListItem& item : prepared.resolved) {
        if (!isSensitiveItemLocked(item)) continue;
        unlockSensitiveContentAccess();
        return cancel();
    }
    if (!prepared.content.willWriteToPasteboard()) {
        notifyNothingToWrite(callbacks);
        return;
    }
    Pasteboard& pasteboard = *pasteboard_;
    if (pasteboard.changeCount() != prepared.changeCount) return cancelAsChanged();

    const PasteboardWriteResult written = pasteboard.write(prepared.content.pasteboardItems());
    if (written.ownership != PasteboardOwnership::held) {
        // Another client took the clipboard at once: our write is not what it
        // holds, so nothing is recorded or pasted over its content.
        if (prepared.capture == WriteCapture::suppressed) suppressedPasteboardChangeCounts_.insert(written.changeCount);
        return cancelAsChanged();
    }
    if (prepared.kind == PreparedCopy::Kind::whole) {
        finalizeCopyClip(prepared.resolved.first(), prepared.sound, prepared.capture);
    } else if (prepared.kind == PreparedCopy::Kind::multiple && prepared.sound == CopySound::play) {
        playCopySound();
    }
    markPasteboardWrite(pasteboard);
    if (prepared.capture == WriteCapture::suppressed) suppressNextClipboardCaptureEvent();
    if (callbacks.completion) callbacks.completion();
}

bool AppModel::copyText(const QString& text) {
    if (!pasteboard_ || text.isEmpty()) return false;
    finishClipboardWriteRequest(beginClipboardWriteRequest({}));
    PasteboardItem item;
    item.add(PasteboardTypeId::utf8PlainText, text.toUtf8());
    const PasteboardWriteResult written = pasteboard_->write({item});
    if (written.ownership != PasteboardOwnership::held) return false;
    markPasteboardWrite(*pasteboard_);
    return true;
}

void AppModel::finalizeCopyClip(const ClipListItem& item, CopySound sound, WriteCapture capture) {
    if (sound == CopySound::play) playCopySound();
    if (capture == WriteCapture::captured && store_) recordEventForExistingClip(item, ClipEventType::copy);
}

void AppModel::markPasteboardWrite(const Pasteboard& pasteboard) {
    pasteQueueState_->advanceLastPasteboardWriteToken();
    lastPasteboardWriteChangeCount_ = pasteboard.changeCount();
}

// --- Events of clips put back ---

void AppModel::recordCopyEventForExistingClip(const ClipListItem& item) {
    recordEventForExistingClip(item, ClipEventType::copy);
}

void AppModel::recordPasteEventForExistingClip(const ClipListItem& item) {
    recordEventForExistingClip(item, ClipEventType::paste);
}

void AppModel::recordEventForExistingClip(const ClipListItem& item, ClipEventType type) {
    if (!isUnlocked() || !store_) return;
    const RecordEventRequest request{.contentId = item.contentId,
                                     .appBundle = item.appBundle,
                                     .appName = item.appName,
                                     .appIconData = item.appIconData,
                                     .at = currentTimeMillis()};
    QPointer<AppModel> model(this);
    postToMainThread([model, store = store_, generation = clipboardStoreGeneration_, request, type] {
        if (!model || !model->isCurrentClipboardIngestTarget(store, generation)) return;
        QThreadPool::globalInstance()->start([model, store, generation, request, type] {
            try {
                if (type == ClipEventType::copy) {
                    store->recordCopy(request);
                } else {
                    store->recordPaste(request);
                }
            } catch (const std::exception& error) {
                std::cout << (type == ClipEventType::copy ? "Failed to record copy event: "
                                                          : "Failed to record paste event: ")
                          << error.what() << std::endl;
                return;
            }
            postToMainThread([model, store, generation] {
                if (model && model->isCurrentClipboardIngestTarget(store, generation))
                    model->refreshRecentResultsForActiveSurfaces();
            });
        });
    });
}

// --- The full clip for the preview, the drag and the queue ---

ClipListItem AppModel::resolveEventItem(const ClipListItem& item) {
    if (!isUnlocked() || !needsFullEventFetch(item) || !store_) return item;
    if (const auto cached = eventDetailsCache_.value(item.id)) return (*cached)->item;
    std::optional<ClipListItem> fetched;
    {
        // The one store read the main thread waits for: a single indexed
        // row, for a drag or a preview that cannot wait for a reply.
        AllowStoreCallOnThisThread allow;
        fetched = store_->fetchEvent(item.id);
    }
    ClipListItem taken = fetched.value_or(item);
    if (taken.id != item.id) return taken;
    const auto cost = static_cast<std::size_t>(std::max<qint64>(1, taken.estimatedCacheCost()));
    eventDetailsCache_.insert(item.id, std::make_shared<const ClipListItemBox>(taken), cost);
    return taken;
}

}  // namespace kavra
