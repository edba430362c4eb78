// Capture ingestion: each delivered clipboard change is checked against the
// gates and rules on the main thread, written to the store off it, and
// finished on the main thread (mark, paste queue, sound, lists, recognition).
#include "ViewModels/AppModel.h"

#include "Models/LanguageManager.h"
#include "Platform/FreedMemory.h"
#include "Platform/StallWatch.h"
#include "Services/Security/SensitiveContentDetector.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/PasteQueueState.h"
#include "ViewModels/StoreWorkRunners.h"
#include "ViewModels/TransferErrorDescription.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringView>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace kavra {

Q_LOGGING_CATEGORY(lcCaptureWrite, "kavra.capture")

namespace {

// Texts up to this size are checked for secrets on the main thread; larger
// ones in the pool, so a huge copy never stalls the interface.
constexpr qsizetype kInlineDetectionChars = 64 * 1024;

// The view's trimming copies nothing of a large text (the GUI thread's).
bool isBlank(const QString& text) { return QStringView(text).trimmed().isEmpty(); }

// A copy from this size on leaves its memory to be given back once stored.
constexpr qint64 largeCaptureBytes = 1024 * 1024;
// No large work for this long: a burst's copies and their rows are done.
constexpr std::chrono::milliseconds freedMemoryReleaseDelay{2000};

qint64 captureBytes(const RecordCopyRequest& request) {
    qint64 bytes = request.text ? request.text->size() * qint64(sizeof(QChar)) : 0;
    if (request.imageData) bytes += request.imageData->size();
    if (request.richTypes)
        for (const RichTypeInput& rich : *request.richTypes) bytes += rich.data.size();
    return bytes;
}

// The text as it is stored under the handling: unchanged for `record`; for
// `mask` the detector's masked form when it finds sensitive data; for `skip`
// none when it does. Pure; any thread (the detector may take a while on
// large texts).
std::optional<QString> processTextForStorage(const QString& text, SensitiveContentHandling handling) {
    switch (handling) {
        case SensitiveContentHandling::record: return text;
        case SensitiveContentHandling::mask:
            if (SensitiveContentDetector::containsSensitiveData(text))
                return SensitiveContentDetector::maskSensitiveData(text);
            return text;
        case SensitiveContentHandling::skip:
            if (SensitiveContentDetector::containsSensitiveData(text)) return std::nullopt;
            return text;
    }
    return text;
}

}  // namespace

// One capture between its acceptance and its store task. Accepted captures
// are handed on strictly in arrival order, also when one of them waits for
// the detector in the pool, so paste-queue tickets follow the copy order.
struct AppModel::PendingCapture {
    RecordCopyRequest request;  // its rich types are set when it leaves for the store
    QList<PasteboardRichType> richTypes;
    std::optional<QString> deliveredText;
    SensitiveContentHandling textHandling = SensitiveContentHandling::record;
    std::shared_ptr<ClipStoring> store;
    std::uint64_t storeGeneration = 0;
    bool ready = false;    // the stored text is known
    bool skipped = false;  // the detector refused the text
};

// One accepted capture on its way to the store.
struct AppModel::CaptureWrite {
    std::shared_ptr<ClipStoring> store;
    std::uint64_t storeGeneration = 0;
    RecordCopyRequest request;
    std::optional<PasteQueue::CaptureTicket> ticket;
    bool playSound = false;
    SensitiveContentHandling recognitionHandling = SensitiveContentHandling::record;
};

// Changes the monitor handed on, waiting for the main thread. Any thread.
struct AppModel::DeliveredChanges {
    struct Change {
        std::uint64_t monitorGeneration = 0;
        ClipboardPayload payload;
        QList<PasteboardRichType> richTypes;
    };
    std::mutex mutex;
    std::deque<Change> changes;
};

std::shared_ptr<AppModel::DeliveredChanges> AppModel::makeDeliveredChanges() {
    return std::make_shared<DeliveredChanges>();
}

ClipboardMonitor::Handler AppModel::makeCaptureHandler(std::uint64_t generation) {
    QPointer<AppModel> model(this);
    return [model, generation, delivered = deliveredChanges_](const ClipboardPayload& payload,
                                                              const QList<PasteboardRichType>& richTypes) {
        // Changes come on the monitor's thread. Each is taken in by a turn of
        // the main thread's own, in order, so that a lock or a store swap
        // queued before it still wins; a quit, after which no turn comes any
        // more, takes in those left at once.
        {
            const std::lock_guard lock(delivered->mutex);
            delivered->changes.push_back({.monitorGeneration = generation, .payload = payload, .richTypes = richTypes});
        }
        postToMainThread([model] {
            if (model) model->takeInNextDeliveredChange();
        });
    };
}

bool AppModel::takeInNextDeliveredChange() {
    DeliveredChanges::Change change;
    {
        const std::lock_guard lock(deliveredChanges_->mutex);
        if (deliveredChanges_->changes.empty()) return false;
        change = std::move(deliveredChanges_->changes.front());
        deliveredChanges_->changes.pop_front();
    }
    // Those of an older monitor are dropped.
    if (change.monitorGeneration == clipboardMonitorGeneration_)
        ingestClipboardPayload(change.payload, change.richTypes);
    return true;
}

void AppModel::resumeClipboardMonitoringIfNeeded() {
    if (isUITestMode() || !isUnlocked() || isMigrationImportActive() || !store_ || monitor_) return;
    startClipboardMonitoring();
}

bool AppModel::isCurrentClipboardIngestTarget(const std::shared_ptr<ClipStoring>& store,
                                              std::uint64_t generation) const {
    return isUnlocked() && !isMigrationImportActive() && clipboardStoreGeneration_ == generation && store &&
           store_ == store;
}

std::optional<RecordCopyRequest> AppModel::makeClipboardIngestRequest(const ClipboardPayload& payload) {
    if (payload.isMarkedSensitive && shouldIgnoreMarkedSensitiveClipboard()) return std::nullopt;
    if (shouldIgnoreClipboard(payload.appBundle)) return std::nullopt;
    // Text and files are textOnly, images imageOnly; a capture never records a
    // window title, and an image's text is recognized later.
    RecordCopyRequest request{
        .kind = ClipKind::textOnly,
        .appBundle = payload.appBundle,
        .appName = payload.appName,
        .appIconData = payload.appIconData,
        .createdAt = currentTimeMillis(),
        .markSensitive = payload.isMarkedSensitive || shouldTreatClipboardAsSensitive(payload.appBundle),
    };
    if (payload.text) {
        if (isBlank(*payload.text)) return std::nullopt;
        request.text = payload.text;  // processed for storage before it is final
    } else if (payload.imageData) {
        request.kind = ClipKind::imageOnly;
        request.imageData = payload.imageData;
    } else if (payload.fileURLs && !payload.fileURLs->isEmpty()) {
        QStringList paths;
        for (const QUrl& url : *payload.fileURLs) paths << url.toLocalFile();
        request.text = paths.join(u'\n');
        request.isFile = true;
    } else {
        return std::nullopt;
    }
    return request;
}

SensitiveContentHandling AppModel::captureTextHandling(const std::optional<QString>& bundleId) const {
    return shouldTreatClipboardAsSensitive(bundleId) ? SensitiveContentHandling::record : sensitiveHandling();
}

void AppModel::ingestClipboardPayload(const ClipboardPayload& payload, const QList<PasteboardRichType>& richTypes) {
    if (!isUnlocked() || isMigrationImportActive()) return;
    if (!shouldCaptureClipboard(payload.pasteboardChangeCount)) return;
    if (!store_) return;
    std::optional<RecordCopyRequest> request = makeClipboardIngestRequest(payload);
    if (!request) return;

    auto pending = std::make_shared<PendingCapture>();
    pending->request = std::move(*request);
    pending->richTypes = richTypes;
    pending->deliveredText = payload.text;
    pending->textHandling = captureTextHandling(payload.appBundle);
    pending->store = store_;
    pending->storeGeneration = clipboardStoreGeneration_;
    pendingCaptures_.push_back(pending);

    const bool needsDetector = payload.text && pending->textHandling != SensitiveContentHandling::record;
    if (!needsDetector) {
        pending->ready = true;
    } else if (payload.text->size() <= kInlineDetectionChars || quitting_) {
        // (At a quit no later turn would take the pool's answer in.)
        applyStoredText(*pending, processTextForStorage(*payload.text, pending->textHandling));
    } else {
        storeWorkRunners_->runStoreWork<std::optional<QString>>(
            this, "capture text processing",
            [text = *payload.text, handling = pending->textHandling] {
                const CaptureWork::Step step;
                return processTextForStorage(text, handling);
            },
            [this, pending](std::optional<QString> stored) {
                applyStoredText(*pending, std::move(stored));
                handOnAcceptedCaptures();
            });
        return;
    }
    handOnAcceptedCaptures();
}

void AppModel::applyStoredText(PendingCapture& pending, std::optional<QString> stored) {
    pending.ready = true;
    pending.skipped = !stored;
    pending.request.text = std::move(stored);
}

void AppModel::handOnAcceptedCaptures() {
    while (!pendingCaptures_.empty() && pendingCaptures_.front()->ready) {
        const std::shared_ptr<PendingCapture> pending = std::move(pendingCaptures_.front());
        pendingCaptures_.pop_front();
        // A capture that waited for the detector is dropped when the store it
        // was taken for is gone meanwhile, before it reserves anything.
        if (pending->skipped || !isCurrentClipboardIngestTarget(pending->store, pending->storeGeneration)) continue;
        beginCaptureWrite(*pending);
    }
}

void AppModel::beginCaptureWrite(PendingCapture& pending) {
    std::optional<PasteQueue::CaptureTicket> ticket;
    pasteQueueState_->editPasteQueue([&ticket](PasteQueue& queue) {
        ticket = queue.reserveCapture();
        return ticket.has_value();
    });
    // Rich text would still hold what masking removed.
    if (pending.deliveredText && pending.request.text != pending.deliveredText) pending.richTypes.clear();
    const bool playSound = shouldPlayCopySound();
    const SensitiveContentHandling recognitionHandling = captureTextHandling(pending.request.appBundle);

    QList<RichTypeInput> richTypes;
    for (const PasteboardRichType& type : pending.richTypes)
        richTypes.append({.itemIndex = static_cast<int>(type.itemIndex), .typeId = type.typeId, .data = type.data});
    CaptureWrite write{.store = pending.store,
                       .storeGeneration = pending.storeGeneration,
                       .request = pending.request,
                       .ticket = ticket,
                       .playSound = playSound,
                       .recognitionHandling = recognitionHandling};
    // Always given, so the stored rich types are exactly these (none included).
    write.request.richTypes = std::move(richTypes);
    // The write leaves for the pool from a later turn of the event loop, the
    // target checked again there: a lock or store swap queued before it, or
    // made by the caller right after this capture, wins and the capture is
    // dropped instead of reaching a store that is locked or gone.
    writesAwaitingTurn_.push_back(std::make_shared<CaptureWrite>(std::move(write)));
    QMetaObject::invokeMethod(
        this, [this] { startNextCaptureWrite(); }, Qt::QueuedConnection);
}

bool AppModel::startNextCaptureWrite() {
    if (writesAwaitingTurn_.empty()) return false;
    const std::shared_ptr<CaptureWrite> write = std::move(writesAwaitingTurn_.front());
    writesAwaitingTurn_.pop_front();
    if (isCurrentClipboardIngestTarget(write->store, write->storeGeneration)) runCaptureWrite(std::move(*write));
    return true;
}

// Capture writes waiting for the store, taken one at a time by a single
// drain on the runners: two writes in the pool at once would race for the
// store and could land the other way round. Images have a lane of their
// own: decoding and thumbnailing one takes seconds at worst, and a copy
// made meanwhile is listed by its time either way. Any thread.
struct AppModel::CaptureWriteLane {
    std::mutex mutex;
    std::deque<std::function<void()>> writes;
    bool draining = false;
};

// The capture writes handed to a lane and not ended yet, and the quit
// waiting for them. Any thread.
struct AppModel::CaptureWritesInFlight {
    std::mutex mutex;
    std::condition_variable ended;  // a write ended
    int running = 0;
    std::uint64_t endedInAll = 0;
    // Set at the quit.
    std::shared_ptr<CaptureQuitTally> quitTally;
    std::function<void()> quitProgressed;

    void began() {
        const std::lock_guard lock(mutex);
        ++running;
        if (quitTally) ++quitTally->pending;
    }
    void finished(bool stored) {
        std::function<void()> progressed;
        {
            const std::lock_guard lock(mutex);
            --running;
            ++endedInAll;
            if (quitTally) {
                ++(stored ? quitTally->stored : quitTally->failed);
                progressed = quitProgressed;
            }
        }
        ended.notify_all();
        if (progressed) progressed();
    }
};

std::shared_ptr<AppModel::CaptureWritesInFlight> AppModel::makeCaptureWritesInFlight() {
    return std::make_shared<CaptureWritesInFlight>();
}

void AppModel::runCaptureWrite(CaptureWrite write) {
    struct Outcome {
        std::optional<RecordCopyResult> result;
        std::optional<ClipListItem> item;
        bool recognize = false;
        QString failure;
        bool failureLasts = false;
    };
    const bool image = write.request.imageData.has_value();
    auto shared = std::make_shared<CaptureWrite>(std::move(write));
    QPointer<AppModel> model(this);
    captureWritesInFlight_->began();
    auto run = [model, shared, inFlight = captureWritesInFlight_] {
        const CaptureWork::Step step;
        const CaptureWrite& w = *shared;
        Outcome outcome;
        try {
            outcome.result = w.store->recordCopy(w.request);
            outcome.recognize = w.request.imageData && (outcome.result->inserted || !outcome.result->hasExtractedText);
            if (w.ticket) outcome.item = w.store->fetchEvent(outcome.result->eventId);
        } catch (const std::exception& error) {
            outcome.result.reset();
            qCWarning(lcCaptureWrite, "Failed to store a copy: %s", qUtf8Printable(describeError(error)));
            outcome.failure = describeErrorForUser(error);
            outcome.failureLasts = writeFailureSpan(error) != WriteFailureSpan::once;
        }
        inFlight->finished(outcome.result.has_value());
        postToMainThread([model, shared, outcome = std::move(outcome)] {
            if (!model) return;
            if (!outcome.result) {
                model->failCaptureWrite(*shared, outcome.failure, outcome.failureLasts);
                return;
            }
            model->completeCaptureWrite(*shared, *outcome.result, outcome.item, outcome.recognize);
        });
    };
    std::shared_ptr<CaptureWriteLane>& laneOfWrite = image ? imageCaptureWriteLane_ : captureWriteLane_;
    if (!laneOfWrite) laneOfWrite = std::make_shared<CaptureWriteLane>();
    const std::shared_ptr<CaptureWriteLane> lane = laneOfWrite;
    {
        std::lock_guard lock(lane->mutex);
        lane->writes.push_back(std::move(run));
        if (std::exchange(lane->draining, true)) return;  // the running drain takes it
    }
    storeWorkRunners_->runStoreWork<bool>(
        this, "capture",
        [lane] {
            for (;;) {
                std::function<void()> next;
                {
                    std::lock_guard lock(lane->mutex);
                    if (lane->writes.empty()) {
                        lane->draining = false;
                        return true;
                    }
                    next = std::move(lane->writes.front());
                    lane->writes.pop_front();
                }
                next();
            }
        },
        [](bool) {});
}

bool AppModel::waitForCaptureWrites(const CaptureQuitPacing& pacing) {
    CaptureWritesInFlight& inFlight = *captureWritesInFlight_;
    StallWatch watch(pacing.stallAfter, pacing.latest, pacing.progressed);
    std::unique_lock lock(inFlight.mutex);
    std::uint64_t endedBefore = inFlight.endedInAll;
    while (inFlight.running > 0) {
        if (inFlight.endedInAll != endedBefore) {
            endedBefore = inFlight.endedInAll;
            watch.moved();
        }
        if (watch.stalled()) {
            qCWarning(lcCaptureWrite, "Capture writes at the quit %s; %d still running",
                      watch.pastLatest() ? "reached the ceiling" : "stopped progressing", inFlight.running);
            return false;
        }
        inFlight.ended.wait_until(lock, watch.nextCheck());
    }
    return true;
}

void AppModel::prepareForQuit(const CaptureQuitPacing& pacing) {
    quitting_ = true;
    // A recognition's text would reach the store through turns of the event
    // loop that no longer come: the process does not wait for it.
    advanceRecognitionEpoch();
    ocrQueue_.stopWaitingForRunningItem();
    // First, so that no copy's write waits in the store's queue behind an import.
    if (store_) store_->stopLongWork();
    if (pendingMigrationSourceStore_) pendingMigrationSourceStore_->stopLongWork();
    // From here every write the quit waits for is counted, and each one
    // ending moves the quit's bound on.
    bool writesPending = false;
    {
        const std::lock_guard lock(captureWritesInFlight_->mutex);
        captureWritesInFlight_->quitTally = pacing.tally;
        captureWritesInFlight_->quitProgressed = pacing.progressed;
        pacing.tally->pending += captureWritesInFlight_->running;
        writesPending = captureWritesInFlight_->running > 0;
    }
    if (writesPending && pacing.progressed) pacing.progressed();
    // The event loop takes no more turns: what capture's hops would have
    // done in later turns is done here, in the same order.
    const auto takeInEverything = [this] {
        // The main thread's part of the capture: a large text's check, the writes' start.
        const CaptureWork::Step step;
        while (takeInNextDeliveredChange()) {
        }
        // A large text still with the detector in the pool, whose answer
        // would come in a later turn.
        for (const std::shared_ptr<PendingCapture>& pending : pendingCaptures_)
            if (!pending->ready && pending->deliveredText)
                applyStoredText(*pending, processTextForStorage(*pending->deliveredText, pending->textHandling));
        handOnAcceptedCaptures();
        while (startNextCaptureWrite()) {
        }
    };
    // The changes read or still being read are handed on, and their writes
    // begin, as they come.
    if (monitor_)
        monitor_->stopAfterDeliveringCountedChanges({.stallAfter = pacing.stallAfter,
                                                     .latest = pacing.latest,
                                                     .began = pacing.began,
                                                     .handedOn = takeInEverything,
                                                     .progressed = pacing.progressed,
                                                     .leftAtStop = [tally = pacing.tally](std::int64_t changes) {
                                                         tally->notRecordedAfterStop += static_cast<int>(changes);
                                                     }});
    takeInEverything();
    waitForCaptureWrites(pacing);
}

void AppModel::completeCaptureWrite(const CaptureWrite& write, const RecordCopyResult& result,
                                    const std::optional<ClipListItem>& item, bool recognize) {
    if (!isCurrentClipboardIngestTarget(write.store, write.storeGeneration)) return;
    if (write.request.markSensitive)
        setContentSensitiveMark(result.contentId, true, SensitiveMarkWrite::alreadyStored);
    if (write.ticket) {
        const bool isSensitive = item && isSensitiveItem(*item);
        pasteQueueState_->editPasteQueue([&](PasteQueue& queue) {
            queue.finishCapture(*write.ticket, item, isSensitive);
            return true;
        });
    }
    // Copies are saved again.
    if (captureFailureBanner_ && errorMessage() == captureFailureBanner_) setErrorMessage(std::nullopt);
    captureFailureBanner_.reset();
    if (write.playSound) playCopySound();
    refreshRecentResultsForActiveSurfaces();
    if (write.request.imageData && recognize)
        enqueueImageOCR(*write.request.imageData, result.contentId, write.store, write.recognitionHandling,
                        write.storeGeneration);
    if (captureBytes(write.request) >= largeCaptureBytes) releaseFreedMemorySoon();
}

void AppModel::releaseFreedMemorySoon() {
    freedMemoryRelease_.cancel();
    freedMemoryRelease_ = timerSource_->singleShot(freedMemoryReleaseDelay, this, [] {
        // It takes each heap's lock in turn: never on the GUI thread.
        QThreadPool::globalInstance()->start([] {
            const double took = releaseFreedMemory();
            qCDebug(lcCaptureWrite, "Freed memory given back to the system in %.1f ms", took);
        });
    });
}

void AppModel::failCaptureWrite(const CaptureWrite& write, const QString& description, bool lasting) {
    if (write.ticket) {
        pasteQueueState_->editPasteQueue([&](PasteQueue& queue) {
            queue.finishCapture(*write.ticket, std::nullopt, false);
            return true;
        });
    }
    showTransientError(localized("Failed to store clip: %@", {description}));
    // The toast passes; a history that keeps refusing copies says so until that ends.
    if (lasting && isCurrentClipboardIngestTarget(write.store, write.storeGeneration)) {
        captureFailureBanner_ = localized(QStringLiteral("Copies are not being saved: %@"), {description});
        messages().setLastingErrorMessage(*captureFailureBanner_);
    }
}

void AppModel::enqueueImageOCR(const QByteArray& data, std::int64_t contentId,
                               const std::shared_ptr<ClipStoring>& store, SensitiveContentHandling handling,
                               std::uint64_t storeGeneration) {
    recognizeCapturedImage(ImageRecognitionRequest{.data = data,
                                                   .contentId = contentId,
                                                   .store = store,
                                                   .sensitiveHandling = handling,
                                                   .storeGeneration = storeGeneration});
}

}  // namespace kavra
