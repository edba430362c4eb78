// Recording captured copies, and the row readers and writers that every
// recording operation shares.
#include "Services/Storage/ClipStore.h"

#include "Platform/PayloadBuffer.h"
#include "Services/Search/SearchNormalization.h"
#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QUuid>

#include <algorithm>

namespace kavra {
namespace {

// LIMIT 1 because lookupEvent reads a single row: an external id names at most one event as far as
// recording is concerned.
constexpr const char* selectEventByExternalIdSQL =
    "SELECT event_id, content_id FROM events WHERE external_id = ? LIMIT 1;";
// The column order is a contract with lookupContent, which reads by position, and
// selectContentByHashSQL must list the same nine columns. The last one is the file flag: has_files
// decides whenever it is not null, and has_rich stands in only for rows where it is null, because
// replaceRichTypesImpl gives has_rich a different meaning.
constexpr const char* selectContentByIdSQL =
    "SELECT content_id, last_copied_at, last_pasted_at, last_activity_at, copy_count, paste_count, has_text, "
    "has_image, COALESCE(has_files, has_rich) FROM contents WHERE content_id = ? LIMIT 1;";
constexpr const char* selectContentByHashSQL =
    "SELECT content_id, last_copied_at, last_pasted_at, last_activity_at, copy_count, paste_count, has_text, "
    "has_image, COALESCE(has_files, has_rich) FROM contents WHERE hash = ? LIMIT 1;";
constexpr const char* upgradeContentHashSQL = "UPDATE contents SET hash = ? WHERE content_id = ?;";
constexpr const char* insertContentSQL =
    "INSERT INTO contents (kind, hash, created_at, last_copied_at, last_pasted_at, last_activity_at, copy_count, "
    "paste_count, preview_text, has_text, has_image, has_rich, has_files)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// A null preview keeps the one already stored, through COALESCE, while every other listed column
// is overwritten. The values passed must therefore already be merged with the stored row. Ten
// aggregates come first, so the content id is parameter 11.
constexpr const char* updateContentAggregatesSQL =
    "UPDATE contents\n"
    "SET last_copied_at = ?, last_pasted_at = ?, last_activity_at = ?, copy_count = ?, paste_count = ?, "
    "preview_text = COALESCE(?, preview_text), has_text = ?, has_image = ?, has_rich = ?, has_files = ?\n"
    "WHERE content_id = ?;";
constexpr const char* storeContentTextSQL = "INSERT OR REPLACE INTO content_texts (content_id, data) VALUES (?, ?);";
constexpr const char* insertEventSQL =
    "INSERT INTO events (content_id, event_type, event_time, app_bundle, app_name, window_title, external_id, "
    "app_key)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* selectAppIconUpdatedAtSQL = "SELECT updated_at FROM app_icons WHERE bundle_id = ?;";
constexpr const char* upsertAppIconSQL =
    "INSERT INTO app_icons (bundle_id, icon_data, updated_at)\n"
    "VALUES (?, ?, ?)\n"
    "ON CONFLICT(bundle_id) DO UPDATE SET\n"
    "    icon_data = excluded.icon_data,\n"
    "    updated_at = excluded.updated_at;";

constexpr qint64 appIconRefreshInterval = 86'400'000;  // 24 hours
constexpr int appIconPixelSize = 64;

// A stored icon this recent is kept; one stored "in the future" counts as recent.
bool isRecentIcon(qint64 storedAt, qint64 now) {
    // Returning here also means the subtraction below only runs with storedAt less than now, so a
    // result that does not overflow is positive.
    if (storedAt >= now) return true;
    qint64 age = 0;
    // The difference overflows only when storedAt is so far below zero that the age exceeds the
    // qint64 range, which is certainly older than a day. The comparison below is strict: with
    // storedAt 1,000 and now 86,401,000 the age is exactly 86,400,000 and the icon counts as
    // stale.
    if (__builtin_sub_overflow(now, storedAt, &age)) return false;
    return age < appIconRefreshInterval;
}

}  // namespace

// --- Public forms ---

RecordCopyResult ClipStore::recordCopy(const RecordCopyRequest& request) {
    RecordCopyImplResult result;
    if (request.imageData) {
        // A new image is decoded, thumbnailed and sealed before the queue is
        // entered for the write, so no other store call waits for it.
        CopyContentValues values =
            copyContentValues(request.text, request.extractedText, request.imageData, request.isFile, false);
        // First of two visits to the queue: it only asks whether the copy is already known,
        // because a known event or content needs no image work. Both results are dropped, since
        // the store may change before the second visit and recordCopyImpl looks everything up
        // again.
        const bool stored = onQueueWithoutFullText([&] {
            std::optional<EventReference> event;
            std::optional<ExactContentMatch> match;
            lookUpCopy(request, values, event, match);
            return event || match;
        });
        // Runs between the two visits, on the calling thread. If a match found above has vanished
        // by the second visit, recordCopyImpl finds no prepared image and makes one itself; if a
        // match has appeared meanwhile, the prepared image simply goes unused.
        if (!stored) values.preparedImage = prepareImageBlob(*request.imageData, *encryptionManager_);
        result = onQueueWithoutFullText([&] { return recordCopyImpl(request, TransactionScope::own, &values); });
    } else {
        result = onQueueWithoutFullText([&] { return recordCopyImpl(request, TransactionScope::own); });
    }
    return {result.contentId, result.eventId, result.contentInserted, result.hasExtractedText};
}

// Fills at most one of the two results. A known event settles the matter, so the content is only
// searched when no event was found; this is what keeps a copy delivered twice under one external
// id from being counted twice.
void ClipStore::lookUpCopy(const RecordCopyRequest& input, const CopyContentValues& values,
                           std::optional<EventReference>& event, std::optional<ExactContentMatch>& match) {
    // An id generated just now (a random UUID) names no stored event.
    if (ContentIdentity::normalizedExternalId(input.eventExternalId).has_value())
        event = lookupEvent(makeExternalId(input.eventExternalId));
    if (!event)
        match = lookupExactContent(values.contentHash, values.legacyHashes, values.hashText, values.hasImage,
                                   input.isFile, values.imageOnly);
}

// Does everything in one visit to the queue, image work included, unlike recordCopy. The result
// carries eventInserted, so the importer can tell a new event from one that was already stored.
ClipImportCopyWriteResult ClipStore::recordCopyForImport(const RecordCopyRequest& request) {
    const RecordCopyImplResult result = onQueue([&] { return recordCopyImpl(request, TransactionScope::own); });
    return {result.contentId, result.eventId, result.eventInserted};
}

// --- The copy ---

ClipStore::RecordCopyImplResult ClipStore::recordCopyImpl(const RecordCopyRequest& input, TransactionScope transaction,
                                                          const CopyContentValues* content,
                                                          const std::optional<QString>* sealedTitle) {
    // With TransactionScope::caller a transaction is already open and nothing here may begin
    // another. A null content means the values are derived here; otherwise the caller made them
    // from this same input, and they must stay alive until this returns.
    const bool inTransaction = transaction == TransactionScope::caller;
    const std::optional<QList<RichTypeInput>>& richTypes = input.richTypes;
    // Holds the values only when the caller passed none. The reference below points at one or the
    // other, and the lambdas further down capture that reference.
    const CopyContentValues made =
        content ? CopyContentValues{}
                : copyContentValues(input.text, input.extractedText, input.imageData, input.isFile, false);
    const CopyContentValues& values = content ? *content : made;
    const bool hasText = values.hasText;
    const bool hasImage = values.hasImage;
    // Made once and used for the inserted event. Without a usable id in the input, a second call
    // to makeExternalId would give a different random value.
    const QString externalId = makeExternalId(input.eventExternalId);

    // Look-ups run once: before our own BEGIN, or inside the caller's transaction.
    const auto lookUp = [&](std::optional<EventReference>& event, std::optional<ExactContentMatch>& match) {
        lookUpCopy(input, values, event, match);
    };

    std::optional<EventReference> existingEvent;
    std::optional<ExactContentMatch> match;
    // A local copy, so that an image prepared here does not touch the caller's constant values.
    std::optional<PreparedImageBlob> preparedImage = values.preparedImage;
    if (!inTransaction) {
        lookUp(existingEvent, match);
        // The image work is done before the write lock is taken.
        if (!existingEvent && !match && hasImage && !preparedImage)
            preparedImage = prepareImageBlob(*input.imageData, *encryptionManager_);
    }

    const auto storeText = [&](qint64 contentId, bool newContent) {
        // Values made ahead have had searchTextUtf8 emptied and carry storedText instead. The
        // other branch thus only sees values that still hold their bytes, provided storeText is
        // called only when hasText is true, as both calls below ensure.
        if (values.storedText) {
            storeSealedContentText(contentId, *values.storedText);
        } else {
            storeSealedContentText(contentId, encryptionManager_->encryptData(values.searchTextUtf8));
        }
        // The full text of new content is held back only when this call owns the transaction and
        // the store is in plain mode. Text added to existing content, writes inside a caller's
        // transaction and encrypted mode all index at once.
        if (newContent && !inTransaction && !encryptionManager_->isEncryptedMode()) {
            holdBackFullText(contentId, values.normalizedText);
        } else {
            indexContentText(contentId, values.normalizedText);
        }
    };

    RecordCopyImplResult result;
    const auto write = [&] {
        // Inside a caller's transaction the look-up happens here, so it sees rows written earlier
        // in that same transaction: two equal copies in one batch end as one content with two
        // events, provided their external ids differ.
        if (inTransaction) lookUp(existingEvent, match);
        if (existingEvent) {
            // A repeated event writes nothing: counts, times and icon stay as they are and both
            // inserted flags are false. Only the text flag is read from the content row, and it is
            // false if that row is not found.
            const std::optional<ContentMeta> meta = lookupContentById(existingEvent->contentId);
            result = {existingEvent->contentId, existingEvent->eventId, false, false, meta && meta->hasText};
            return;
        }
        if (match) {
            const ContentMeta& meta = match->meta;
            result.contentId = meta.contentId;
            // The row was found under an older hash. Storing the current one lets the next look-up
            // succeed on its first query, without trying legacy hashes or comparing text.
            if (match->needsHashUpgrade) {
                prepareAndStep(upgradeContentHashSQL, [&](SQLiteStatement& statement) {
                    statement.bindBlob(1, values.contentHash);
                    statement.bindInt64(2, meta.contentId);
                });
            }
            // Merges the copy into the stored row. Times never move back and flags are never
            // cleared: with a last copy at 5,000 and a count of 2, importing a copy made at 3,000
            // leaves the time at 5,000 and raises the count to 3.
            const ContentAggregates aggregates{std::max(meta.lastCopiedAt.value_or(0), input.createdAt),
                                               meta.lastPastedAt,
                                               std::max(meta.lastActivity, input.createdAt),
                                               meta.copyCount + 1,
                                               meta.pasteCount,
                                               values.storedPreview,
                                               meta.hasText || hasText,
                                               meta.hasImage || hasImage,
                                               meta.hasFiles || input.isFile};
            updateContentAggregates(meta.contentId, aggregates);
            // Content can gain text later. An image first copied without text and then again with
            // extracted text has the same hash, because image-only hashing ignores that text, so
            // it lands here with hasText true and meta.hasText false. Text already stored is not
            // replaced.
            if (hasText && !meta.hasText) {
                storeText(meta.contentId, false);
                const qint64 contentId = meta.contentId;
                // Registered rather than called directly, so that the cache is not touched before
                // the new text is committed. The id is captured by value because the callback can
                // outlive match.
                afterCommit([this, contentId] { invalidateNormalizedTextCache(contentId); });
            }
            result.hasExtractedText = aggregates.hasText;
        } else {
            // A first copy starts with a count of 1, no pastes and no paste time; null rather than
            // zero marks the missing time.
            const ContentAggregates aggregates{input.createdAt,      std::nullopt, input.createdAt, 1,           0,
                                               values.storedPreview, hasText,      hasImage,        input.isFile};
            result.contentId = insertContent(input.kind, values.contentHash, input.createdAt, aggregates);
            if (hasText) storeText(result.contentId, true);
            if (hasImage) {
                // Reached without a prepared image only inside a caller's transaction, where the
                // look-up could not run early. With our own transaction the image was prepared
                // before the write began.
                if (!preparedImage) preparedImage = prepareImageBlob(*input.imageData, *encryptionManager_);
                storePreparedImage(result.contentId, *preparedImage);
            }
            result.contentInserted = true;
            result.hasExtractedText = hasText;
        }
        // Must follow the aggregate write, which puts the file flag into has_rich;
        // replaceRichTypesImpl then sets that column from the list. An absent list leaves the
        // stored representations alone, while an empty one deletes them.
        if (richTypes) replaceRichTypesImpl(result.contentId, *richTypes);
        // Only ever sets the mark here: a later copy without markSensitive does not clear it.
        if (input.markSensitive) setContentSensitiveImpl(result.contentId, true);
        if (input.appBundle) refreshAppIcon(*input.appBundle, input.appIconData, input.createdAt);
        // Comes last because the event row needs the content id, which a new content has only
        // after its insert.
        result.eventId = insertEvent(result.contentId, ClipEventType::copy, input.createdAt, input.appBundle,
                                     input.appName, input.windowTitle, externalId, sealedTitle);
        result.eventInserted = true;
    };

    runRecordingWrite(transaction, write);
    return result;
}

CopyContentValues ClipStore::copyContentValues(const std::optional<QString>& text,
                                               const std::optional<QString>& extractedText,
                                               const std::optional<QByteArray>& imageData, bool isFile,
                                               bool ahead) const {
    CopyContentValues values;
    // A supplied text wins even when it is empty; extracted text is used only when there is no
    // text at all.
    values.searchText = text ? *text : extractedText.value_or(QString());
    values.normalizedText = normalizeForSearch(values.searchText);
    values.hasText = !values.searchText.isEmpty();
    values.hasImage = imageData.has_value();
    // Image-only means that no text was supplied, not that none is known. An image with extracted
    // text "abc" has hasText true and imageOnly true: "abc" is stored and searchable but stays out
    // of the hash, so a different extraction result does not make the same image a new content.
    values.imageOnly = values.hasImage && !text;
    // Made from the supplied text alone; extracted text never reaches the preview.
    const std::optional<QString> preview =
        ContentIdentity::makePreviewText(text.value_or(QString()), values.hasImage, isFile);
    values.storedPreview = ahead ? sealTextColumn(preview) : encodePreviewTextForStorage(preview);
    values.hashText = values.imageOnly ? QString() : values.searchText;
    // Each conversion of a large text is megabytes of fresh memory: made once.
    values.searchTextUtf8 = utf8OfText(values.searchText);
    // Uses the UTF-8 bytes made just above, so that conversion has to come first. The image-only
    // case hashes empty text together with the image, matching the empty hashText.
    values.contentHash =
        ContentIdentity::hashForContentUtf8(values.imageOnly ? QByteArray() : values.searchTextUtf8, imageData, isFile);
    // Candidates for finding rows stored under older hashes. The second form takes the normalized
    // text already at hand, which saves lowering a large text again.
    values.legacyHashes = values.imageOnly
                              ? ContentIdentity::legacyHashesForContent(values.hashText, imageData, isFile)
                              : ContentIdentity::legacyHashesForLowered(values.normalizedText, imageData, isFile);
    // Values made ahead are sealed now, while the text bytes still exist: storedText has to be
    // filled before searchTextUtf8 is emptied on the next line, since storeText has no other
    // source for it.
    if (ahead) {
        if (values.hasText) values.storedText = encryptionManager_->encryptData(values.searchTextUtf8);
        values.searchTextUtf8 = QByteArray();  // values made ahead wait in numbers
        if (imageData) values.preparedImage = prepareImageBlob(*imageData, *encryptionManager_);
    }
    return values;
}

// Runs the body in a new transaction or within the caller's. In the second case an exception is
// passed on, because only the caller can undo what was written.
void ClipStore::runRecordingWrite(TransactionScope transaction, const std::function<void()>& body) {
    const bool inTransaction = transaction == TransactionScope::caller;
    if (!inTransaction) {
        runTransaction(body);
        return;
    }
    try {
        body();
    } catch (...) {
        // insertEvent raises the cached count as soon as its row is in. If 10 became 11 and the
        // row is then rolled back, 11 would stay; an empty cache is left empty by later inserts.
        cachedEventCount_.reset();  // the caller rolls back what was counted
        throw;
    }
}

// --- Look-ups ---

std::optional<ClipStore::EventReference> ClipStore::lookupEvent(const QString& externalId) {
    std::optional<SQLiteStatement> statement =
        prepareOrLog(selectEventByExternalIdSQL, "prepare lookupEventByExternalId");
    if (!statement) return std::nullopt;
    statement->bindText(1, externalId);
    if (!nextRow(*statement, "step lookupEventByExternalId")) return std::nullopt;
    return EventReference{statement->columnInt64(0), statement->columnInt64(1)};
}

std::optional<ClipStore::ContentMeta> ClipStore::lookupContent(const char* selectSQL, const char* operation,
                                                               const std::function<void(SQLiteStatement&)>& bind) {
    std::optional<SQLiteStatement> statement = prepareOrLog(selectSQL, operation);
    if (!statement) return std::nullopt;
    bind(*statement);
    // A row that cannot be read is no absent row: recording on would store a second copy.
    if (!nextRow(*statement, operation)) return std::nullopt;
    // Keeps a null time apart from a stored 0, so that a content never pasted is written back with
    // a null paste time.
    const auto optionalTime = [&](int column) {
        return statement->isNull(column) ? std::nullopt : std::optional(statement->columnInt64(column));
    };
    return ContentMeta{statement->columnInt64(0),
                       optionalTime(1),
                       optionalTime(2),
                       statement->columnInt64(3),
                       statement->columnInt(4),
                       statement->columnInt(5),
                       statement->columnInt64(6) != 0,
                       statement->columnInt64(7) != 0,
                       statement->columnInt64(8) != 0};
}

std::optional<ClipStore::ContentMeta> ClipStore::lookupContentById(qint64 contentId) {
    return lookupContent(selectContentByIdSQL, "prepare lookupContentById",
                         [&](SQLiteStatement& statement) { statement.bindInt64(1, contentId); });
}

std::optional<ClipStore::ContentMeta> ClipStore::lookupContentByHash(const QByteArray& hash) {
    return lookupContent(selectContentByHashSQL, "prepare lookupContentByHash",
                         [&](SQLiteStatement& statement) { statement.bindBlob(1, hash); });
}

std::optional<ClipStore::ExactContentMatch> ClipStore::lookupExactContent(const QByteArray& hash,
                                                                          const std::vector<QByteArray>& legacyHashes,
                                                                          const QString& text, bool hasImage,
                                                                          bool isFile, bool imageOnly) {
    // A hit on the current hash is accepted without further checks and needs no upgrade.
    if (std::optional<ContentMeta> meta = lookupContentByHash(hash)) return ExactContentMatch{*meta, false};
    // Each legacy hash is only a hint. "Hello" and "hello" share one, so a candidate must also
    // agree on the file flag, the image flag and the exact text; one that fails is skipped and the
    // next hash is tried.
    for (const QByteArray& legacyHash : legacyHashes) {
        const std::optional<ContentMeta> meta = lookupContentByHash(legacyHash);
        if (!meta || meta->hasFiles != isFile || meta->hasImage != hasImage) continue;
        // The legacy hash lower-cased the text: only the same text byte for byte is the same content.
        if (!imageOnly && getContentTextImpl(meta->contentId).value_or(QString()) != text) continue;
        return ExactContentMatch{*meta, true};
    }
    return std::nullopt;
}

// --- Writers ---

qint64 ClipStore::insertContent(ClipKind kind, const QByteArray& hash, qint64 createdAt,
                                const ContentAggregates& values) {
    // The activity time passed in is ignored and derived again as the later of copy and paste,
    // with a missing time counting as 0: a copy at 500 and no paste give 500.
    ContentAggregates inserted = values;
    inserted.lastActivityAt = std::max(values.lastCopiedAt.value_or(0), values.lastPastedAt.value_or(0));
    prepareAndStep(insertContentSQL, [&](SQLiteStatement& statement) {
        statement.bindInt64(1, rawValue(kind));
        statement.bindBlob(2, hash);
        statement.bindInt64(3, createdAt);
        // Starting at 4, the ten aggregates fill parameters 4 to 13, the last of the statement.
        bindContentAggregates(statement, 4, inserted);
    });
    // Has to be read before anything else is inserted through this connection, because SQLite
    // keeps only the latest row id.
    return sqlite3_last_insert_rowid(db_);
}

void ClipStore::updateContentAggregates(qint64 contentId, const ContentAggregates& values) {
    prepareAndStep(updateContentAggregatesSQL, [&](SQLiteStatement& statement) {
        bindContentAggregates(statement, 1, values);
        statement.bindInt64(11, contentId);
    });
}

// Both statements list the columns in this order: times, counts, preview,
// then the text, image and file flags, the file flag twice (has_rich, has_files).
void ClipStore::bindContentAggregates(SQLiteStatement& statement, int first, const ContentAggregates& values) {
    const auto bindTime = [&](int index, const std::optional<qint64>& time) {
        if (time) {
            statement.bindInt64(index, *time);
        } else {
            statement.bindNull(index);
        }
    };
    // The offsets follow the column lists of insertContentSQL and updateContentAggregatesSQL. A
    // column added to one must be added to the other at the same place, and the fixed index 11 of
    // the content id moves with it.
    bindTime(first, values.lastCopiedAt);
    bindTime(first + 1, values.lastPastedAt);
    statement.bindInt64(first + 2, values.lastActivityAt);
    statement.bindInt(first + 3, values.copyCount);
    statement.bindInt(first + 4, values.pasteCount);
    statement.bindText(first + 5, values.previewText);
    statement.bindInt(first + 6, values.hasText ? 1 : 0);
    statement.bindInt(first + 7, values.hasImage ? 1 : 0);
    statement.bindInt(first + 8, values.hasFiles ? 1 : 0);
    statement.bindInt(first + 9, values.hasFiles ? 1 : 0);
}

void ClipStore::storeContentText(qint64 contentId, const QString& text) {
    storeSealedContentText(contentId, encryptionManager_->encryptData(utf8OfText(text)));
}

// Takes bytes that are already sealed and must not be sealed again; storeContentText is the entry
// for plain text.
void ClipStore::storeSealedContentText(qint64 contentId, const QByteArray& stored) {
    prepareAndStep(storeContentTextSQL, [&](SQLiteStatement& statement) {
        statement.bindInt64(1, contentId);
        statement.bindBlobInPlace(2, stored);
    });
}

qint64 ClipStore::insertEvent(qint64 contentId, ClipEventType type, qint64 time,
                              const std::optional<QString>& appBundle, const std::optional<QString>& appName,
                              const std::optional<QString>& windowTitle, const QString& externalId,
                              const std::optional<QString>* sealedTitle) {
    // Without an identity the event is stored with a null app_key and no suggestion record is
    // written.
    const std::optional<AppSuggestionIdentity> identity = appSuggestionIdentity(appBundle, appName);
    // A null pointer means the title is encoded here. A pointer to an empty optional is different:
    // the caller has already decided that there is no title, and windowTitle is not consulted.
    const std::optional<QString> storedTitle = sealedTitle ? *sealedTitle : encodePreviewTextForStorage(windowTitle);
    prepareAndStep(insertEventSQL, [&](SQLiteStatement& statement) {
        statement.bindInt64(1, contentId);
        statement.bindInt(2, rawValue(type));
        statement.bindInt64(3, time);
        statement.bindText(4, appBundle);
        statement.bindText(5, appName);
        statement.bindText(6, storedTitle);
        statement.bindText(7, externalId);
        statement.bindText(8, identity ? std::optional(identity->appKey) : std::nullopt);
    });
    // Read before the suggestion record is written, since an insert there could replace the latest
    // row id.
    const qint64 eventId = sqlite3_last_insert_rowid(db_);
    // Counts along only when a count is cached; an empty cache stays empty rather than starting
    // from 1.
    if (cachedEventCount_) ++*cachedEventCount_;
    if (identity) upsertAppSuggestionRecord(appSuggestionRecord(*identity, time));
    return eventId;
}

// Returns the normalized id if there is one, else a fresh random UUID in lower case without
// braces. Each call without an id gives a new value, so a caller that needs it twice must keep it.
QString ClipStore::makeExternalId(const std::optional<QString>& eventExternalId) {
    if (std::optional<QString> id = ContentIdentity::normalizedExternalId(eventExternalId)) return *id;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// --- Application icons ---

void ClipStore::refreshAppIcon(const QString& bundleId, const std::optional<QByteArray>& importedIconData,
                               qint64 updatedAt) {
    // Checked first so that a recent icon spares the application look-up.
    const std::optional<qint64> storedAt = appIconUpdatedAt(bundleId);
    // updatedAt is the time of the copy, not the clock, so importing an old copy does not replace
    // an icon stored later than that copy was made.
    if (storedAt && isRecentIcon(*storedAt, updatedAt)) return;
    const std::optional<QByteArray> icon = resolveAppIconData(bundleId, importedIconData);
    // When no icon can be found, the stored one is kept, however old it is.
    if (icon) upsertAppIcon(bundleId, *icon, updatedAt);
}

std::optional<QByteArray> ClipStore::resolveAppIconData(const QString& bundleId,
                                                        const std::optional<QByteArray>& importedIconData) {
    // Icon data that comes with the copy is preferred, but an empty array counts as none and falls
    // through to the provider.
    if (importedIconData && !importedIconData->isEmpty()) return importedIconData;
    // The id comes from the recorded copy, so it must pass isLookupSafeAppId before the provider
    // sees it; without a provider or a passing id there is simply no icon.
    if (!appIconProvider_ || !AppIconProviding::isLookupSafeAppId(bundleId)) return std::nullopt;
    return appIconProvider_->iconPNGData(bundleId, appIconPixelSize);
}

std::optional<qint64> ClipStore::appIconUpdatedAt(const QString& bundleId) {
    SQLiteStatement statement =
        prepare(selectAppIconUpdatedAtSQL, ClipStoreErrorCode::prepare, "prepare appIconUpdatedAt");
    statement.bindText(1, bundleId);
    if (!nextRow(statement, "step appIconUpdatedAt")) return std::nullopt;
    return statement.columnInt64(0);
}

void ClipStore::upsertAppIcon(const QString& bundleId, const QByteArray& iconData, qint64 updatedAt) {
    // Repeats the age check of refreshAppIcon, so the 24-hour rule also holds for a direct call.
    const std::optional<qint64> storedAt = appIconUpdatedAt(bundleId);
    if (storedAt && isRecentIcon(*storedAt, updatedAt)) return;
    const QByteArray stored = encryptionManager_->encryptData(iconData);
    prepareAndStep(upsertAppIconSQL, [&](SQLiteStatement& statement) {
        statement.bindText(1, bundleId);
        statement.bindBlob(2, stored);
        statement.bindInt64(3, updatedAt);
    });
}

}  // namespace kavra
