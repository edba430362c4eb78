// Batch import of export records and the replay of one record.
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QCryptographicHash>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace kavra {

// --- Replay ---

namespace {

// An image-only content keeps the identity of its image alone; its
// recognized text is stored as its text.
std::optional<QString> replayedText(const MigratableClip& clip) {
    // Withholding the text here affects only the text field: replayMigratableClip still passes
    // clip.text on as extractedText, so recognized words are not lost.
    return clip.kind == ClipKind::imageOnly ? std::nullopt : clip.text;
}

// Each field is written with its UTF-8 byte count in front, so neighbours cannot run together: "a"
// and "bc" give "1:a2:bc", while "ab" and "c" give "2:ab1:c". A missing text gives "-" and an
// empty one "0:", so those two stay apart as well.
void appendField(QByteArray& out, const std::optional<QString>& text) {
    if (!text) {
        out += '-';
        return;
    }
    const QByteArray bytes = text->toUtf8();
    out += QByteArray::number(bytes.size()) + ':' + bytes;
}

// An event that came without an id is known again by what it is: the same
// event of the same record gets the same id at each import, so a file
// imported twice does not add its events twice.
class DerivedEventIds {
public:
    explicit DerivedEventIds(const MigratableClip& clip) : clip_(clip) {}

    // The id is a version 5 UUID: a namespace made from the record's kind, text and image, and a
    // name made from the event's type, time, application and window title. Two events of one
    // record that agree in all of these get one id and count as the same event. The application
    // arguments come in after the record's own values have filled the gaps, so an event that
    // leaves its application out matches one that spells out the same one.
    QString operator()(const MigratableEvent& event, const std::optional<QString>& appBundle,
                       const std::optional<QString>& appName) {
        // The namespace is worked out once for each record, since hashing a large image again for
        // each event would be costly.
        if (!recordSpace_) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            QByteArray fields = QByteArray::number(int(clip_.kind)) + ' ';
            appendField(fields, clip_.text);
            hash.addData(fields);
            hash.addData(clip_.imageData.value_or(QByteArray()));
            recordSpace_ = QUuid::fromRfc4122(hash.result().first(16));
        }
        // The ids depend on the exact bytes built here. Changing the order, the separators or the
        // numbers of the event types would give known events new ids, and importing an old file
        // again would then add them a second time.
        QByteArray fields = QByteArray::number(int(event.type)) + ' ' + QByteArray::number(event.time) + ' ';
        appendField(fields, appBundle);
        appendField(fields, appName);
        appendField(fields, event.windowTitle);
        return QUuid::createUuidV5(*recordSpace_, fields).toString(QUuid::WithoutBraces);
    }

private:
    // Only a reference is held, so the clip must outlive this object.
    const MigratableClip& clip_;
    // Stays empty, and nothing is hashed, for a record whose events all bring usable ids.
    std::optional<QUuid> recordSpace_;
};

}  // namespace

// Replays the record's events in order, first those in clip.events and then the slices of
// moreEvents, and leaves all storing to the writer. The content id returned for a copy is kept,
// and the pastes after it are attached to that content. The result counts new events and those
// already known.
ImportClipResult replayMigratableClip(const MigratableClip& clip, qint64 fallbackTime,
                                      const MigratableClipReplayWriter& writer, MigratableEventSource* moreEvents) {
    const std::optional<QString> text = replayedText(clip);
    const std::optional<QString>& extractedText = clip.text;
    DerivedEventIds derivedId(clip);

    ImportClipResult result;
    // Empty until a copy has been written. Each later copy replaces it, so a paste belongs to the
    // copy nearest before it.
    std::optional<qint64> contentId;
    bool sensitiveMarkApplied = false;
    // Call only once contentId is set, since it is dereferenced here. The mark is written at most
    // once for each record, however many copies it has.
    const auto applySensitiveMark = [&] {
        if (!clip.isSensitive || sensitiveMarkApplied) return;
        writer.setContentSensitive(*contentId, true);
        sensitiveMarkApplied = true;
    };

    // madeUp: the copy made up for a record without events, new at each import.
    const auto replay = [&](const MigratableEvent& event, qsizetype index, bool madeUp) {
        // The event's own application wins; the record's fills the gap.
        const std::optional<QString> appBundle = event.appBundle ? event.appBundle : clip.appBundle;
        const std::optional<QString> appName = event.appName ? event.appName : clip.appName;
        std::optional<QString> externalId = ContentIdentity::normalizedExternalId(event.id);
        if (!externalId && !madeUp) externalId = derivedId(event, appBundle, appName);
        // The id and the time are parameters of their own because the copy made up for a paste
        // must not take the paste's id: the paste needs it for itself a moment later.
        const auto recordCopy = [&](const std::optional<QString>& id, qint64 time) {
            return writer.recordCopy({.kind = clip.kind,
                                      .appBundle = appBundle,
                                      .appName = appName,
                                      .eventExternalId = id,
                                      .appIconData = event.appIconData,
                                      .windowTitle = event.windowTitle,
                                      .text = text,
                                      .extractedText = extractedText,
                                      .imageData = clip.imageData,
                                      .createdAt = time,
                                      .isFile = clip.isFile},
                                     index);
        };

        if (event.type == ClipEventType::copy) {
            const ClipImportCopyWriteResult copy = recordCopy(externalId, event.time);
            // Taken even when the copy was already stored, so that new pastes after a known copy
            // still find their content.
            contentId = copy.contentId;
            applySensitiveMark();
            // The conditional picks the counter itself, not its value, so the increment lands in
            // the result.
            ++(copy.inserted ? result.importedEvents : result.skippedExistingEvents);
            return;
        }
        if (!contentId) {
            // Looked up before a copy is made up, or each repeated import would leave another copy
            // behind for a paste that is then skipped. A record with two pastes and no copy first
            // stores one made-up copy and counts two imported events; the next time both are
            // skipped and contentId stays empty.
            if (externalId && writer.eventExists(*externalId)) {
                ++result.skippedExistingEvents;
                return;
            }
            // A paste needs its content: a copy made up for it, not counted.
            contentId = recordCopy(std::nullopt, event.time).contentId;
            applySensitiveMark();
        }
        const ClipImportEventWriteResult paste = writer.recordPaste({.contentId = *contentId,
                                                                     .appBundle = appBundle,
                                                                     .appName = appName,
                                                                     .eventExternalId = externalId,
                                                                     .appIconData = event.appIconData,
                                                                     .windowTitle = event.windowTitle,
                                                                     .at = event.time},
                                                                    index);
        ++(paste.inserted ? result.importedEvents : result.skippedExistingEvents);
    };

    // One running index spans both sources: three events in clip.events and a slice of two get 0
    // to 4. Within clip.events it equals the position in the list, which the lookup of prepared
    // titles in importClipImpl relies on.
    qsizetype index = 0;
    for (const MigratableEvent& event : clip.events) replay(event, index++, false);
    if (moreEvents) {
        QList<MigratableEvent> slice;
        while (moreEvents->next(slice))
            for (const MigratableEvent& event : slice) replay(event, index++, false);
    }
    // Still zero only if neither source gave an event. The made-up copy uses index 0, where
    // prepareImportRecord has put an empty title for it.
    if (index == 0) {
        MigratableEvent made;
        made.type = ClipEventType::copy;
        made.time = fallbackTime;
        replay(made, 0, true);
    }

    // There is no content id if the record held nothing but pastes that were already known; its
    // rich types are then left alone.
    if (contentId && !clip.richTypes.isEmpty()) {
        QList<RichTypeInput> types;
        types.reserve(clip.richTypes.size());
        for (const MigratableRichType& type : clip.richTypes) types.append({type.itemIndex, type.typeId, type.data});
        writer.storeRichTypes(*contentId, types);
    }
    return result;
}

// --- Batch ---

QList<ImportClipResult> ClipStore::importBatch(const QList<MigratableClip>& clips, qint64 fallbackTime) {
    // The whole batch is one transaction, so an error in one clip ends the call for all of them
    // and no partial list is returned. On success the results stand in the order of the clips.
    return onQueue([&] {
        QList<ImportClipResult> results;
        results.reserve(clips.size());
        runImportTransaction([&] {
            for (const MigratableClip& clip : clips) results.append(importClipImpl(clip, fallbackTime));
        });
        return results;
    });
}

// Does the costly work of a record ahead of its write: the content values and the sealed window
// titles, along with an estimate of the memory they hold. The outcome is optional, since
// importClipImpl also accepts a record without it.
ImportRecord ClipStore::prepareImportRecord(MigratableClip clip) const {
    ImportRecord record{.clip = std::move(clip)};
    try {
        // Refers to the clip inside the record, because the parameter has been moved from by now.
        const MigratableClip& source = record.clip;
        auto preparation = std::make_shared<ClipImportPreparation>();
        CopyContentValues& content = preparation->content;
        // The text goes through replayedText and the raw text is passed beside it, just as the
        // replay does, so that the prepared values fit the content written later.
        content = copyContentValues(replayedText(source), source.text, source.imageData, source.isFile, true);
        // An estimate with a flat 256 bytes on top. Search text of 1000 characters, normalized
        // text of 900 and 700 stored bytes give 256 + 1900 * 2 + 700 = 4756.
        qsizetype bytes = 256 + (content.searchText.size() + content.normalizedText.size()) * qsizetype(sizeof(QChar)) +
                          content.storedText.value_or(QByteArray()).size();
        if (content.preparedImage)
            bytes += content.preparedImage->imageData.size() +
                     content.preparedImage->thumbnailData.value_or(QByteArray()).size();
        // A record without events is replayed as one copy without a title.
        if (source.events.isEmpty()) preparation->sealedTitles.emplace_back();
        for (const MigratableEvent& event : source.events) {
            // One entry for each event, in order and even without a title, since the titles are
            // later found by event index.
            std::optional<QString>& title = preparation->sealedTitles.emplace_back(sealTextColumn(event.windowTitle));
            bytes += 64 + title.value_or(QString()).size() * qsizetype(sizeof(QChar));
        }
        // Handed over only when complete: after an error above, the record has no preparation at
        // all rather than half of one.
        record.preparation = std::move(preparation);
        record.preparationBytes = bytes;
    } catch (...) {
        // Worked out as the record is written, where the error is reported.
    }
    return record;
}

// The records are pulled through next() while the transaction is open, so a slow source keeps it
// open longer. An empty optional ends the stream.
QList<ImportClipResult> ClipStore::importStream(const std::function<std::optional<ImportRecord>()>& next,
                                                qint64 fallbackTime) {
    return onQueue([&] {
        QList<ImportClipResult> results;
        runImportTransaction([&] {
            while (const std::optional<ImportRecord> record = next()) {
                // The progress handler only sees running SQL statements; this check covers the
                // time spent getting the next record.
                throwIfStopped();
                // Both pointers are borrowed from the record, which lives until the end of this
                // turn of the loop.
                results.append(importClipImpl(record->clip, fallbackTime, record->preparation.get(),
                                              record->moreEvents.get()));
            }
        });
        return results;
    });
}

namespace {

// SQLite's progress handler for the length of an import's writes: a
// statement running when stopLongWork() is called fails with SQLITE_INTERRUPT.
class StopCheck {
public:
    // SQLite calls the handler about every 1000 virtual machine steps, and a nonzero answer
    // interrupts the statement. The cast only satisfies the void pointer of the C interface; the
    // flag is just read, and it must outlive this object.
    StopCheck(sqlite3* db, const std::atomic<bool>& stopRequested) : db_(db) {
        sqlite3_progress_handler(
            db_, 1000, [](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(&stopRequested));
    }
    // A connection has a single progress handler, so two of these objects must not overlap on one
    // connection: the first to go would remove the handler of the other.
    ~StopCheck() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    StopCheck(const StopCheck&) = delete;
    StopCheck& operator=(const StopCheck&) = delete;

private:
    sqlite3* db_;
};

}  // namespace

// Only raises the flag. The work in progress notices it through the progress handler or at its
// next throwIfStopped() and unwinds by itself.
void ClipStore::stopLongWork() { stopRequested_ = true; }

void ClipStore::setOnPutOffIndexingDone(std::function<void()> searchable) {
    const std::lock_guard lock(onPutOffIndexingDoneLock_);
    onPutOffIndexingDone_ = std::move(searchable);
}

void ClipStore::throwIfStopped() const {
    if (stopRequested_) throw ClipStoreError(ClipStoreErrorCode::stopped, QStringLiteral("Stopped at quit"));
}

// Runs the body in one transaction while full-text and application suggestion work is collected,
// then writes the collected work before the commit. The collections exist only for the length of
// this call and are dropped on success and on error.
void ClipStore::runImportTransaction(const std::function<void()>& body) {
    const LargePageCache cache(*this);
    deferredFullText_.emplace();
    deferredFullTextBytes_ = 0;
    deferredAppSuggestions_.emplace();
    const auto stopDeferring = [this] {
        deferredFullText_.reset();
        deferredAppSuggestions_.reset();
    };
    try {
        runTransaction([&] {
            {
                // A quit interrupts the statement running; gone before the ROLLBACK.
                const StopCheck check(db_, stopRequested_);
                body();
                // Checked before the flushes, which would be wasted work after a stop.
                throwIfStopped();
                // Flushed inside the transaction, so the collected entries are committed or rolled
                // back together with the events they belong to.
                flushDeferredFullText();
                flushDeferredAppSuggestions();
            }
            // Catches a stop that came during the flushes without interrupting a statement.
            // Throwing here, still inside the transaction's body, keeps it from being committed.
            throwIfStopped();
        });
    } catch (...) {
        stopDeferring();
        // An interrupted statement's error says no more than that.
        if (stopRequested_) throwIfStopped();
        // Reached only if no stop was requested; the caller then gets the original error.
        throw;
    }
    stopDeferring();
}

// Connects the replay to the store by filling the writer with functions that call the store's own
// implementations. They are told that the transaction belongs to the caller, so this must run
// inside one, as it does under runImportTransaction.
ImportClipResult ClipStore::importClipImpl(const MigratableClip& clip, qint64 fallbackTime,
                                           const ClipImportPreparation* preparation,
                                           MigratableEventSource* moreEvents) {
    const CopyContentValues* content = preparation ? &preparation->content : nullptr;
    // The preparation's titles are those of clip.events alone.
    const auto sealedTitle = [preparation, moreEvents](qsizetype eventIndex) -> const std::optional<QString>* {
        // A null pointer means that no title was prepared, while a pointer to an empty optional
        // means that the event has none. With moreEvents nothing is taken from the preparation: if
        // clip.events is empty, its only entry is the empty title of a made-up copy, which would
        // wrongly go to the first streamed event at index 0.
        if (!preparation || moreEvents || eventIndex >= qsizetype(preparation->sealedTitles.size())) return nullptr;
        return &preparation->sealedTitles[size_t(eventIndex)];
    };
    MigratableClipReplayWriter writer;
    // Uses lookupEvent directly, because the public eventExists turns an error into false, and the
    // import has to fail instead.
    writer.eventExists = [this](const QString& externalId) { return lookupEvent(externalId).has_value(); };
    writer.recordCopy = [&](const RecordCopyRequest& request, qsizetype eventIndex) {
        const RecordCopyImplResult copy =
            recordCopyImpl(request, TransactionScope::caller, content, sealedTitle(eventIndex));
        return ClipImportCopyWriteResult{copy.contentId, copy.eventId, copy.eventInserted};
    };
    writer.recordPaste = [&](const RecordEventRequest& request, qsizetype eventIndex) {
        return recordEventForExistingContentImpl(ClipEventType::paste, request, TransactionScope::caller,
                                                 sealedTitle(eventIndex));
    };
    writer.storeRichTypes = [this](qint64 contentId, const QList<RichTypeInput>& types) {
        storeRichTypesImpl(contentId, types, TransactionScope::caller);
    };
    writer.setContentSensitive = [this](qint64 contentId, bool isSensitive) {
        setContentSensitiveImpl(contentId, isSensitive);
    };
    return replayMigratableClip(clip, fallbackTime, writer, moreEvents);
}

// The id is normalized as in the replay, so both look for the same form. A failed lookup is logged
// and answered with false, so false does not prove that the event is absent.
bool ClipStore::eventExists(const QString& externalId) {
    const std::optional<QString> id = ContentIdentity::normalizedExternalId(externalId);
    if (!id) return false;
    return onQueue([&] {
        try {
            return lookupEvent(*id).has_value();
        } catch (const ClipStoreError& error) {
            qCWarning(lcClipStore, "%s", qUtf8Printable(error.description()));
            return false;
        }
    });
}

}  // namespace kavra
