// Export and import: the history export stream and its operations, and the
// settings file.
#include "ViewModels/AppModel.h"

#include "Models/ClipboardStreamCrypto.h"
#include "Models/ClipboardStreamError.h"
#include "Models/LanguageManager.h"
#include "Platform/Crypto.h"
#include "Platform/PrivateFile.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/Security/EncryptionError.h"
#include "Services/Storage/ClipStoreError.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/TransferErrorDescription.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace kavra {
namespace {

Q_LOGGING_CATEGORY(lcDataTransfer, "kavra.datatransfer")

// The user sees the failure in their words; the log keeps all of it.
QString reportedTransferError(const char* what, const std::exception& error) {
    // The log gets the full text from describeError, while the caller gets the wording meant for
    // the user. It therefore has to run inside the catch block that holds the error.
    qCWarning(lcDataTransfer, "%s failed: %s", what, qUtf8Printable(describeError(error)));
    return describeTransferError(error);
}

using StreamCode = ClipboardStreamError::Code;

// Both files are read strictly; anything larger than this is not ours.
constexpr qint64 kSettingsFileLimit = 1024 * 1024;
constexpr qsizetype kHeaderScanLimit = 1024 * 1024;

// Made absolute first, then turned into the bytes that the native file calls take.
QByteArray nativePath(const QString& path) { return QFile::encodeName(QFileInfo(path).absoluteFilePath()); }

// The password as UTF-8 bytes without white space and line breaks at either
// end; the only copy that outlives this call is wiped with the key's derivation.
SecureBytes trimmedPasswordBytes(const std::optional<QString>& password) {
    // No password and one of white space alone both give empty bytes, which lets the export refuse
    // the two with one test.
    if (!password) return {};
    QByteArray utf8 = password->trimmed().toUtf8();
    SecureBytes bytes = SecureBytes::fromByteArray(utf8);
    // The bytes were copied into the SecureBytes above; this clears the plain array before it is
    // freed.
    secureWipe(utf8);
    return bytes;
}

// The source keeps a reference to the file, so the reader must outlive every line reader built on
// it. Read failures become exceptions here, since the stream classes have no other way to hear of
// them.
StreamChunkSource chunksOf(RegularFileReader& file) {
    return [&file](qsizetype count, QByteArray& out) {
        if (const auto failure = file.read(count, out)) throw FileTransferError(failure->message());
    };
}

void openForReading(RegularFileReader& file) {
    if (const auto failure = file.open()) throw FileTransferError(failure->message());
}

// About what a decoded clip holds in memory.
qsizetype clipBytes(const MigratableClip& clip) {
    // An estimate that bounds the read-ahead, not an exact size. A clip with 1000 characters of
    // text, no image and one event with a 20 character title and no icon counts 512 + 2000 + 256 +
    // 40 = 2808 bytes.
    qsizetype bytes = 512 + clip.text.value_or(QString()).size() * qsizetype(sizeof(QChar)) +
                      clip.imageData.value_or(QByteArray()).size();
    for (const MigratableEvent& event : clip.events)
        bytes += 256 + event.appIconData.value_or(QByteArray()).size() +
                 event.windowTitle.value_or(QString()).size() * qsizetype(sizeof(QChar));
    for (const MigratableRichType& type : clip.richTypes) bytes += 128 + type.data.size();
    return bytes;
}

// One stage of an import on a thread of its own, ahead of the store's writes:
// reading, opening and parsing the file's lines, or working out what the store
// needs of each clip (hashes, sealing). Together they take about half of an
// import. A few MiB of clips wait at most; the stage's error comes after the
// clips made before it, as if made in turn.
class ClipReadAhead {
public:
    using Read = std::function<std::optional<ImportRecord>()>;
    // Starts reading at once; read runs on the new thread only.
    explicit ClipReadAhead(Read read) : read_(std::move(read)), thread_([this] { run(); }) {}
    // A std::thread destroyed while still joinable ends the program, so every way out has to pass
    // through stop().
    ~ClipReadAhead() { stop(); }
    // The running thread holds this object's address, so it can be neither copied nor moved.
    ClipReadAhead(const ClipReadAhead&) = delete;
    ClipReadAhead& operator=(const ClipReadAhead&) = delete;

    // The next clip, once read; none after the last; rethrows the reader's error.
    std::optional<ImportRecord> next() {
        // Meant for one taking thread, as takerWaiting_ is a single flag. It must not be called
        // after stop() once the queue is empty: a stopped reader does not set ended_, and the wait
        // would not finish.
        std::unique_lock lock(mutex_);
        if (ready_.empty() && !ended_) {
            takerWaiting_ = true;
            changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
            takerWaiting_ = false;
        }
        if (ready_.empty()) {
            // Reached once the queue is drained, so clips read before the error are still handed
            // out. The error is kept, and a further call throws it again.
            if (error_) std::rethrow_exception(error_);
            return std::nullopt;
        }
        auto [record, bytes] = std::move(ready_.front());
        ready_.pop_front();
        // Subtracts the size noted when the clip was queued. Measuring again could give another
        // number and let the total drift.
        readyBytes_ -= bytes;
        // The reader waits for half the room, so that each side wakes the
        // other once per many clips, not once per clip.
        if (readerWaiting_ && halfEmpty()) changed_.notify_all();
        return std::move(record);
    }

    // Ends the reading after the clip being read, and waits for the thread.
    void stop() {
        {
            // The flag is set under the lock; otherwise the reader could test it, miss the wake-up
            // and then sleep for good.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        // A second stop(), such as the destructor's after an explicit one, finds nothing left to
        // join. A read already under way is not interrupted, so this can last as long as one read_
        // call.
        if (thread_.joinable()) thread_.join();
    }

private:
    // Whichever limit is reached first makes the reader wait: the count for many small clips, the
    // bytes for large images.
    static constexpr qsizetype maxReadyClips = 256;
    static constexpr qsizetype maxReadyBytes = 4 * 1024 * 1024;

    // Both measures must be at half or below. After filling up with 256 small clips the reader
    // sleeps until 128 are left; with four clips counted at 1 MiB each, until two are left.
    bool halfEmpty() const { return qsizetype(ready_.size()) <= maxReadyClips / 2 && readyBytes_ <= maxReadyBytes / 2; }

    void run() {
        try {
            for (;;) {
                {
                    std::unique_lock lock(mutex_);
                    // Tested before a clip is read, so the last one may take the total past the
                    // limit. A single clip larger than 4 MiB thus still gets through: it is
                    // queued, and the reader then waits until it is taken.
                    if (qsizetype(ready_.size()) >= maxReadyClips || readyBytes_ >= maxReadyBytes) {
                        readerWaiting_ = true;
                        changed_.wait(lock, [&] { return stopping_ || halfEmpty(); });
                        readerWaiting_ = false;
                    }
                    // Leaves without setting ended_, because the input is not at its end. Clips
                    // still queued are simply destroyed with the object.
                    if (stopping_) return;
                }
                // Runs without the lock, so the taker can empty the queue while the next clip is
                // being read.
                std::optional<ImportRecord> record = read_();
                const std::lock_guard lock(mutex_);
                if (!record) {
                    ended_ = true;
                } else {
                    // Measured before the record is moved into the queue. It adds what preparation
                    // produced and the events held by the clip's separate source, which clipBytes
                    // does not see.
                    const qsizetype bytes = clipBytes(record->clip) + record->preparationBytes +
                                            (record->moreEvents ? record->moreEvents->heldBytes() : 0);
                    readyBytes_ += bytes;
                    ready_.emplace_back(std::move(*record), bytes);
                }
                // Both sides wait on the same condition variable. The flag saves a wake-up per
                // clip when nobody waits; the end is announced in any case.
                if (takerWaiting_ || ended_) changed_.notify_all();
                if (ended_) return;
            }
        } catch (...) {
            // An exception that left the thread function would end the program, so any type is
            // caught and kept for next(). The lock taken inside the loop is already released here,
            // and taking it again cannot deadlock.
            const std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            ended_ = true;
            changed_.notify_all();
        }
    }

    Read read_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Each record waits with the size it was counted at. The mutex guards this queue, its byte
    // total, the flags and the error.
    std::deque<std::pair<ImportRecord, qsizetype>> ready_;
    qsizetype readyBytes_ = 0;
    bool ended_ = false;
    bool stopping_ = false;
    bool readerWaiting_ = false;
    bool takerWaiting_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

// --- Data-transfer state ---

void AppModel::beginDataTransfer(const QString& title, const QString& detail) {
    // Clears the message and error mark of the previous transfer, so that they do not show beside
    // the new one. One of the two update functions below must end what starts here, or later
    // transfers are turned away as still in progress.
    setDataTransferInProgress(true);
    setDataTransferTitle(title);
    setDataTransferDetail(detail);
    setDataTransferProgress(0);
    clearDataTransferMessage();
    setDataTransferMessageIsError(false);
}

void AppModel::updateDataTransferSuccess(const QString& message) {
    setDataTransferInProgress(false);
    setDataTransferMessage(message);
    setDataTransferMessageIsError(false);
}

// Also serves refusals made before beginDataTransfer. It clears the in-progress flag, so callers
// must first make sure that no other transfer is running. Title, detail and progress stay as they
// were.
void AppModel::updateDataTransferFailure(const QString& message) {
    setDataTransferInProgress(false);
    setDataTransferMessage(message);
    setDataTransferMessageIsError(true);
}

// Returns true when it refused, with the message already shown. A pending source store counts as a
// migration even while none is running.
bool AppModel::refusesDataTransferForMigration(const QString& message) {
    if (!isMigrating() && !pendingMigrationSourceStore_) return false;
    updateDataTransferFailure(message);
    return true;
}

// Decides without changing any state; the caller shows the answer. Migration is named first, then
// the lock, then a missing store, so the user reads one reason at a time. An empty result allows
// the transfer.
std::optional<QString> AppModel::refusalOfHistoryTransfer(bool exporting) const {
    if (isMigrating() || pendingMigrationSourceStore_)
        return exporting ? QStringLiteral("Finish migration before exporting.")
                         : QStringLiteral("Finish migration before importing.");
    if (!isUnlocked())
        return exporting ? QStringLiteral("Unlock the vault before exporting.")
                         : QStringLiteral("Unlock the vault before importing.");
    if (!store_) return QStringLiteral("Clipboard store unavailable.");
    return std::nullopt;
}

// --- History operations ---

void AppModel::exportClipboardHistory(const QString& target, ClipboardExportMode mode,
                                      const std::optional<QString>& password) {
    // Comes before every other check, because showing a refusal clears the in-progress flag and
    // would make a running transfer look finished.
    if (isDataTransferInProgress()) return;
    if (const auto refusal = refusalOfHistoryTransfer(true)) {
        updateDataTransferFailure(*refusal);
        return;
    }
    SecureBytes passwordUtf8 = trimmedPasswordBytes(password);
    // Checked here so that a missing password is reported before a file is created.
    // performStreamedExport tests it again for callers that reach it directly.
    if (isEncrypted(mode) && passwordUtf8.empty()) {
        updateDataTransferFailure(ClipboardStreamError(StreamCode::passwordRequired).message());
        return;
    }
    beginDataTransfer(QStringLiteral("Exporting History"), QStringLiteral("Preparing streamed export..."));
    // Shared, so that the pool's copyable function can carry it. The worker moves the contents
    // out, password included, and the lambda is left with an emptied request.
    auto request = std::make_shared<HistoryExportRequest>(HistoryExportRequest{
        .target = target,
        .store = store_,
        .mode = mode,
        .passwordUtf8 = std::move(passwordUtf8),
        .exportedAt = QDateTime::currentMSecsSinceEpoch(),
    });
    QPointer<AppModel> model(this);
    QThreadPool::globalInstance()->start([model, request] {
        if (!model) return;
        // Copied first: the next step moves the request away, and the reply still needs the
        // target's name.
        const QString target = request->target;
        std::optional<HistoryExportResult> result;
        QString failure;
        try {
            result = performStreamedExport(std::move(*request));
        } catch (const std::exception& error) {
            failure = reportedTransferError("History export", error);
        }
        postToMainThread([model, target, result, failure] {
            if (!model) return;
            // An empty result is the sign of failure; the failure text alone does not decide.
            if (!result) {
                model->updateDataTransferFailure(QStringLiteral("Export failed: ") + failure);
                return;
            }
            model->finishHistoryExport(target, *result);
        });
    });
}

void AppModel::finishHistoryExport(const QString& target, const HistoryExportResult& result) {
    // With 120 clips written and 3 unreadable the user reads that 120 were exported and 3 left
    // out. It is shown as an error, and the progress is not set to complete.
    if (result.requiredPayloadFailures > 0) {
        // The file is kept, but it is not the whole history.
        updateDataTransferFailure(
            localizedCount(QStringLiteral("Exported %n clips; %@"), result.count,
                           {localizedCount(QStringLiteral("%n could not be read and were left out."),
                                           result.requiredPayloadFailures)}));
        return;
    }
    setDataTransferDetail(localizedCount(QStringLiteral("Exported %n clips."), result.count));
    setDataTransferProgress(1.0);
    updateDataTransferSuccess(QStringLiteral("Exported history to %1.").arg(QFileInfo(target).fileName()));
}

void AppModel::importClipboardHistory(const QString& file, const std::optional<QString>& password) {
    if (isDataTransferInProgress()) return;
    if (const auto refusal = refusalOfHistoryTransfer(false)) {
        updateDataTransferFailure(*refusal);
        return;
    }
    beginDataTransfer(QStringLiteral("Importing History"), QStringLiteral("Reading streamed export file..."));
    // An empty password is not refused here as it is for the export: whether one is needed is
    // known only after the file's header has been read on the worker.
    auto request = std::make_shared<HistoryImportRequest>(HistoryImportRequest{
        .file = file,
        .store = store_,
        .passwordUtf8 = trimmedPasswordBytes(password),
        .fallbackTime = QDateTime::currentMSecsSinceEpoch(),
    });
    QPointer<AppModel> model(this);
    QThreadPool::globalInstance()->start([model, request] {
        if (!model) return;
        QString summary;
        std::optional<QString> failure;
        try {
            const StreamedImportSummary result = performStreamedImport(std::move(*request));
            // Looked up here, in the display language of the moment.
            summary = localizedCount(QStringLiteral("Imported %n clips. Skipped %@ already existing."),
                                     result.importedCount, {QString::number(result.skippedCount)});
        } catch (const std::exception& error) {
            // A set failure decides the reply. The store may have taken clips before the error
            // came, so a failed import does not mean an unchanged history.
            failure = reportedTransferError("History import", error);
        }
        postToMainThread([model, summary, failure] {
            if (!model) return;
            if (failure) {
                model->updateDataTransferFailure(QStringLiteral("Import failed: ") + *failure);
                return;
            }
            model->finishHistoryImport(summary);
        });
    });
}

void AppModel::finishHistoryImport(const QString& summary) {
    setDataTransferProgress(1.0);
    setDataTransferDetail(summary);
    updateDataTransferSuccess(summary);
    // Both result lists search again, since the clips were added behind their present results.
    mainResults().performSearch();
    sidebarResults().performSearch();
}

// The three known types are tried first, as they carry their own message functions; anything else
// gives its what() text. The fallback is used just when that text is empty.
QString describeError(const std::exception& error, const QString& emptyFallback) {
    if (const auto* stream = dynamic_cast<const ClipboardStreamError*>(&error)) return stream->message();
    if (const auto* store = dynamic_cast<const ClipStoreError*>(&error)) return store->description();
    if (const auto* vault = dynamic_cast<const EncryptionError*>(&error)) return vault->errorDescription();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? emptyFallback : text;
}

// The type of a stored exception can be seen only by throwing it again. The pointer must not be
// null, as rethrowing a null one is undefined.
QString describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return describeError(failure);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The transfer's own message is left alone while a transfer is running, because
// updateDataTransferFailure would mark that one as ended.
void AppModel::reportUnreadableImportFile(const std::exception& error) {
    const QString message = QStringLiteral("Import failed: ") + reportedTransferError("Reading the import file", error);
    messages().setErrorMessage(message);
    // Also where the user chose the file: the main window may be hidden
    // behind the settings for as long as its banner shows.
    if (!isDataTransferInProgress()) updateDataTransferFailure(message);
}

// Read and format errors are passed on as exceptions, so the caller has to be ready to catch them.
ClipboardExportMode AppModel::inspectClipboardExportMode(const QString& file) const {
    return readStreamHeader(file).mode;
}

ClipboardStreamHeaderRecord AppModel::readStreamHeader(const QString& file) {
    RegularFileReader reader(nativePath(file));
    openForReading(reader);
    // Counts the bytes delivered across all reads. If each request were 64 KiB and filled, sixteen
    // would use up the 1 MiB and the seventeenth would throw.
    qsizetype consumed = 0;
    ClipboardStreamLineReader lines([&](qsizetype count, QByteArray& out) {
        // The header is read on the main thread: a file of blank lines or
        // one endless line must not hold it.
        if (consumed >= kHeaderScanLimit) throw ClipboardStreamError(StreamCode::malformedRecord);
        // The reader appends to the buffer, so the growth, not the size, is what this read
        // delivered. The request is cut to the room left, which keeps the count from passing the
        // limit.
        const qsizetype before = out.size();
        if (const auto failure = reader.read(std::min(count, kHeaderScanLimit - consumed), out))
            throw FileTransferError(failure->message());
        consumed += out.size() - before;
    });
    // The namespace must be spelled out: inside this member the plain name finds the member
    // itself, not the free function.
    return kavra::readStreamHeader(lines);
}

// --- Stream procedures ---

AppModel::HistoryExportResult AppModel::performStreamedExport(HistoryExportRequest request) {
    // Writes to a temporary file and commits it as the last step, so an error on the way leaves by
    // exception before the commit. Runs on a pool thread when called through
    // exportClipboardHistory.
    const QFileInfo targetInfo(request.target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    if (const int error = createPrivateFolders(folder))
        throw FileTransferError(
            QStringLiteral("Could not create the folder: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    // Placed in the target's own folder with a fresh UUID, so two exports to one target do not
    // share a file. For history.txt the name is .history.txt.UUID.tmp.
    const QByteArray temporary = folder + "/." + QFile::encodeName(targetInfo.fileName()) + "." +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() + ".tmp";
    PrivateFileStreamWriter file(nativePath(request.target), temporary);
    if (const auto failure = file.open()) throw FileTransferError(failure->message());

    // The key derives on a thread of its own while the header is written and
    // the store's pass starts; the first clip waits for it. The future's
    // destructor waits too, so the password outlives the derivation on every
    // way out.
    std::future<SecureBytes> key;
    std::optional<ClipboardStreamEncryptionMetadata> encryption;
    if (isEncrypted(request.mode)) {
        if (request.passwordUtf8.empty()) throw ClipboardStreamError(StreamCode::passwordRequired);
        // The caller may supply the bytes instead of the random generator. The same salt goes into
        // the key and the header; a difference between the two would make the file impossible to
        // open.
        const QByteArray salt = request.randomBytes
                                    ? request.randomBytes(ClipboardStreamCrypto::saltSize)
                                    : ClipboardStreamCrypto::randomData(ClipboardStreamCrypto::saltSize);
        // The password is taken by reference, so the request's copy must not be moved or wiped
        // until takeKey has fetched the result. Salt and iterations are copied.
        key = std::async(std::launch::async, [&password = request.passwordUtf8, salt, iterations = request.iterations] {
            return ClipboardStreamCrypto::deriveKey(password, salt, iterations);
        });
        // Holds what an import needs, besides the password, to derive the same key. None of it
        // depends on the finished key, which is why the header can be written early. Plain exports
        // leave it empty.
        encryption = ClipboardStreamEncryptionMetadata{
            .kdf = ClipboardStreamEncryptionMetadata::pbkdf2Name,
            .iterations = request.iterations,
            .saltBase64 = QString::fromLatin1(salt.toBase64()),
            .cipher = ClipboardStreamEncryptionMetadata::aesGcmName,
        };
    }
    const auto toFile = [&file](QByteArrayView line) {
        if (const auto failure = file.write(line)) throw FileTransferError(failure->message());
    };
    ClipboardStreamWriter writer(toFile, {.header = ClipboardStreamHeaderRecord::make({
                                              .mode = request.mode,
                                              .encryption = encryption,
                                              .exportedAt = request.exportedAt,
                                              .appVersion = request.appVersion,
                                              .bundleIdentifier = request.bundleIdentifier,
                                          }),
                                          .seal = request.seal});
    writer.writeHeader();
    const auto takeKey = [&] {
        // get() leaves the future invalid, so the key is set at the first call and later calls
        // return here. A plain export never has a valid future and passes straight through.
        if (!key.valid()) return;
        std::optional<SecureBytes> derived;
        try {
            derived = key.get();
        } catch (...) {
            // The password is wiped on the failing path too. This is possible now because get()
            // has returned or thrown, so the derivation no longer reads it.
            request.passwordUtf8.wipe();
            throw;
        }
        request.passwordUtf8.wipe();
        writer.setKey(std::move(*derived));
    };

    request.store->prepareMigrationExportUsingCurrentEncryptionState();
    request.store->streamMigrationClips([&](const MigratableClip& clip) {
        takeKey();
        writer.writeClip(clip);
        // The count already includes this clip, so the hook gets an index from zero: 0 after the
        // first clip.
        if (request.afterClip) request.afterClip(writer.count() - 1, file.temporaryPath());
    });
    takeKey();  // an empty export still checks its key
    // Clips whose text or image could not be opened are not in the file.
    const HistoryExportResult result{
        .count = writer.count(),
        .requiredPayloadFailures = request.store->migrationExportRequiredPayloadFailureCount()};

    // The result above is taken after the whole pass, when both counts are final. The trailer has
    // to be in the file before the commit closes the work.
    writer.writeTrailer();
    if (const auto failure = file.commit()) throw FileTransferError(failure->message());
    return result;
}

AppModel::StreamedImportSummary AppModel::performStreamedImport(HistoryImportRequest request) {
    RegularFileReader file(nativePath(request.file));
    openForReading(file);
    // The chain of references runs from clips to lines to file, so they are declared in the order
    // that destroys the file last.
    ClipboardStreamLineReader lines(chunksOf(file));
    ClipboardStreamHeaderRecord header = kavra::readStreamHeader(lines);
    // Must come before the header is moved into the clip reader below, since the derivation reads
    // it.
    std::optional<SecureBytes> key = ClipboardStreamClipReader::deriveFileKey(header, request.passwordUtf8);
    // The key is all that is needed from here on, so the password does not stay in memory during
    // the long read.
    request.passwordUtf8.wipe();
    ClipboardStreamClipReader clips(lines, std::move(header));
    clips.setKey(std::move(key));

    // A file without clips never reaches the store.
    // A clip with very many events hands them over in slices as it is written.
    std::shared_ptr<MigratableEventSource> firstEvents;
    // Read on this thread before the stages start. An error in the first clip, as from a wrong
    // key, is therefore thrown before importStream is called.
    std::optional<MigratableClip> firstClip = clips.nextClip(&firstEvents);
    StreamedImportSummary summary;
    if (!firstClip) return summary;
    const ClipStoring& store = *request.store;
    std::optional<ImportRecord> first = store.prepareImportRecord(std::move(*firstClip));
    // Preparation takes just the clip, so the source of its remaining events is attached
    // afterwards. Left out, those events would be lost. The second stage does the same for later
    // clips.
    first->moreEvents = std::move(firstEvents);
    // Two stages, so that the writer waits for neither.
    ClipReadAhead decoded([&]() -> std::optional<ImportRecord> {
        std::shared_ptr<MigratableEventSource> moreEvents;
        // From here until both stages are stopped, the clip reader belongs to this stage's thread;
        // other threads must not touch it.
        std::optional<MigratableClip> clip = clips.nextClip(&moreEvents);
        if (!clip) return std::nullopt;
        return ImportRecord{.clip = std::move(*clip), .moreEvents = std::move(moreEvents)};
    });
    // Declared after decoded, so it is destroyed first. Its thread may be waiting in
    // decoded.next(), which needs the first stage still running to wake it.
    ClipReadAhead prepared([&]() -> std::optional<ImportRecord> {
        std::optional<ImportRecord> record = decoded.next();
        if (!record) return std::nullopt;
        ImportRecord preparedRecord = store.prepareImportRecord(std::move(record->clip));
        preparedRecord.moreEvents = std::move(record->moreEvents);
        return preparedRecord;
    });
    const QList<ImportClipResult> results = request.store->importStream(
        [&]() -> std::optional<ImportRecord> {
            // Hands out the clip read ahead of the stages once and leaves first empty, so later
            // calls go on to the prepared queue.
            if (first) return std::exchange(first, std::nullopt);
            return prepared.next();
        },
        request.fallbackTime);
    prepared.stop();  // they have read the whole file; the count is settled
    // Stopped second for the same reason as the order of declaration. Once this thread is joined,
    // the clip count below can be read without a lock.
    decoded.stop();
    summary.clipCount = clips.clipCount();
    // A clip with 3 new and 2 known events counts as imported, one with 0 new and 5 known as
    // skipped. One with neither counts in no group, so the two sums can be below clipCount.
    for (const ImportClipResult& result : results) {
        if (result.importedEvents > 0)
            ++summary.importedCount;
        else if (result.skippedExistingEvents > 0)
            ++summary.skippedCount;
    }
    return summary;
}

// --- Settings file ---

SidebarManager& AppModel::sidebarManager() const { return *sidebarManager_; }

// The counterpart of applyImportedSettings: a setting added here needs its line there. Launch at
// login comes from the login item's status, and without a hotkey manager the shortcut stays empty,
// which the import reads as no change.
AppSettingsSnapshot AppModel::currentSettingsSnapshot() const {
    const SidebarManager& sidebar = sidebarManager();
    return AppSettingsSnapshot{
        .themeMode = rawValue(themeMode()),
        .searchExperienceMode = rawValue(searchExperienceMode()),
        .appLanguage = rawValue(appLanguage()),
        .copySoundEnabled = copySoundEnabled(),
        .copySoundName = copySoundName(),
        .historyRetentionPolicy = rawValue(historyRetentionPolicy()),
        .sensitiveHandling = rawValue(sensitiveHandling()),
        .sensitiveMarkerHandling = rawValue(sensitiveMarkerHandling()),
        .sensitiveRevealRequiresAuth = sensitiveRevealRequiresAuth(),
        .appCapturePolicies = appCapturePolicies(),
        .autoCheckUpdatesEnabled = autoCheckUpdatesEnabled(),
        .launchAtLoginEnabled = isEnabled(loginItemStatus()),
        .showMenuBarIcon = showMenuBarIcon(),
        .hideDockIcon = hideDockIcon(),
        .isCapturePaused = isCapturePaused(),
        .idleTimeoutEnabled = idleTimeoutEnabled(),
        .idleTimeoutMinutes = idleTimeoutMinutes(),
        .sidebarAutoHide = sidebarAutoHide(),
        .sidebarPreferredWidth = sidebar.preferredWidthValue(),
        .sidebarEdge = rawValue(sidebar.preferredEdgeValue()),
        .sidebarEdgePadding = sidebar.preferredEdgePaddingValue(),
        .onboardingCompleted = UserDefaults::standard().boolValue(onboardingCompletedKey).value_or(false),
        .sidebarShortcut =
            dependencies_.hotkeyManager ? std::optional(dependencies_.hotkeyManager->currentShortcut()) : std::nullopt,
    };
}

// Runs wholly on the calling thread. It asks for neither an unlocked vault nor a store, as it
// takes nothing from the history.
void AppModel::exportAppSettings(const QString& target) {
    if (isDataTransferInProgress()) return;
    if (refusesDataTransferForMigration(QStringLiteral("Finish migration before exporting."))) return;
    beginDataTransfer(QStringLiteral("Exporting Settings"), QStringLiteral("Writing settings file..."));
    const SettingsExportPayload payload = SettingsExportPayload::make({
        .settings = currentSettingsSnapshot(),
        .exportedAt = QDateTime::currentMSecsSinceEpoch(),
        .bundleIdentifier = exportBundleIdentifier(),
    });
    const QFileInfo info(target);
    if (const int error = createPrivateFolders(QFile::encodeName(info.absolutePath()))) {
        updateDataTransferFailure(QStringLiteral("Export failed: Could not create the folder: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    if (const auto failure = writePrivateFileAtomically(nativePath(target), payload.toFileBytes())) {
        updateDataTransferFailure(QStringLiteral("Export failed: ") + failure->message());
        return;
    }
    setDataTransferProgress(1.0);
    setDataTransferDetail(QStringLiteral("Export complete."));
    updateDataTransferSuccess(QStringLiteral("Exported settings to %1.").arg(info.fileName()));
}

void AppModel::importAppSettings(const QString& file) {
    // As for the history, this must precede the migration check, whose refusal would clear the
    // flag of a running transfer.
    if (isDataTransferInProgress()) return;
    if (refusesDataTransferForMigration(QStringLiteral("Finish migration before importing."))) return;
    beginDataTransfer(QStringLiteral("Importing Settings"), QStringLiteral("Reading settings file..."));
    SettingsExportPayload payload;
    try {
        RegularFileReader reader(nativePath(file));
        openForReading(reader);
        // Read on the main thread: refuse a size no settings file has before reading it.
        if (reader.size() > kSettingsFileLimit) throw SettingsExportError(SettingsExportError::Code::malformedPayload);
        QByteArray bytes;
        for (;;) {
            const qsizetype before = bytes.size();
            if (const auto failure = reader.read(64 * 1024, bytes)) throw FileTransferError(failure->message());
            // A read that adds nothing marks the end of the file.
            if (bytes.size() == before) break;
            // Tested again because the file may have grown since its size was asked. Exactly 1 MiB
            // still passes: sixteen full reads of 64 KiB reach the limit, and one byte more is
            // refused.
            if (bytes.size() > kSettingsFileLimit)
                throw SettingsExportError(SettingsExportError::Code::malformedPayload);
        }
        // The whole file is decoded before the first setting is applied, so an unreadable or
        // malformed one changes nothing.
        payload = decodeSettingsExportFile(bytes);
    } catch (const std::exception& error) {
        updateDataTransferFailure(QStringLiteral("Import failed: ") + reportedTransferError("Settings import", error));
        return;
    }
    applyImportedSettings(payload.settings);
    setDataTransferProgress(1.0);
    setDataTransferDetail(QStringLiteral("Import complete."));
    updateDataTransferSuccess(QStringLiteral("Imported settings from %1.").arg(QFileInfo(file).fileName()));
}

// The raw values are interpreted first, against the copy sounds this system offers, and the
// setters then get typed values.
void AppModel::applyImportedSettings(const AppSettingsSnapshot& snapshot) {
    const ImportedSettings s = ImportedSettings::interpret(snapshot, availableCopySounds());
    setThemeMode(s.themeMode);
    requestSearchModeChangeFromUI(s.searchExperienceMode);
    // The same language again would still rebuild every window.
    if (s.appLanguage != appLanguage()) setAppLanguage(s.appLanguage);
    setCopySoundEnabled(s.copySoundEnabled);
    setCopySoundName(s.copySoundName);
    updateHistoryRetentionPolicy(s.historyRetentionPolicy);
    setSensitiveHandling(s.sensitiveHandling);
    setSensitiveMarkerHandling(s.sensitiveMarkerHandling);
    setSensitiveRevealRequiresAuth(s.sensitiveRevealRequiresAuth);
    // An unlock made before the import does not carry over when the imported settings ask for
    // authentication.
    if (s.sensitiveRevealRequiresAuth) relockSensitiveContentAccess();
    // The rules come from a file, so they are brought into normal form before they replace the
    // present list. Nothing is merged.
    setAppCapturePolicies(normalizedAppCapturePolicies(s.appCapturePolicies));
    setAutoCheckUpdatesEnabled(s.autoCheckUpdatesEnabled);
    // A failure shows in the banner and does not stop the import.
    setLaunchAtLogin(s.launchAtLoginEnabled);
    setShowMenuBarIcon(s.showMenuBarIcon);
    setHideDockIcon(s.hideDockIcon);
    setCapturePaused(s.isCapturePaused);
    setIdleTimeoutEnabled(s.idleTimeoutEnabled);
    setIdleTimeoutMinutes(s.idleTimeoutMinutes);
    setSidebarAutoHide(s.sidebarAutoHide);
    SidebarManager& sidebar = sidebarManager();
    sidebar.setPreferredLayout(s.sidebarPreferredWidth,
                               s.sidebarOnLeftEdge ? SidebarPlacementEdge::left : SidebarPlacementEdge::right,
                               s.sidebarEdgePadding);
    // Follows setSidebarAutoHide and the new layout, so that the sidebar reacts to the imported
    // values.
    sidebar.handleAutoHideModeChanged();
    UserDefaults::standard().setBool(onboardingCompletedKey, s.onboardingCompleted);
    // A refused shortcut keeps the current one; the import goes on.
    if (s.sidebarShortcut && dependencies_.hotkeyManager)
        dependencies_.hotkeyManager->updateShortcut(*s.sidebarShortcut);
}

}  // namespace kavra
