// Copy and paste events of stored contents, extracted text and sensitivity.
#include "Services/Storage/ClipStore.h"

#include "Services/Search/SearchNormalization.h"
#include "Services/Storage/SQLiteStatement.h"

#include <algorithm>

namespace kavra {
namespace {

// Parameter 1 is the flag and parameter 2 the content id; setContentSensitiveImpl binds them by
// these positions.
constexpr const char* updateSensitiveSQL = "UPDATE contents SET is_sensitive = ? WHERE content_id = ?;";

ClipStoreError contentNotFound() {
    return ClipStoreError(ClipStoreErrorCode::contentNotFound, QStringLiteral("content not found"));
}

}  // namespace

// Returns only the event id, so a caller can't tell a new event from one already stored under the
// same external id.
qint64 ClipStore::recordCopy(const RecordEventRequest& request) {
    return onQueue(
               [&] { return recordEventForExistingContentImpl(ClipEventType::copy, request, TransactionScope::own); })
        .eventId;
}

// Needs no onQueue of its own, since recordPasteForImport already does its work there.
qint64 ClipStore::recordPaste(const RecordEventRequest& request) { return recordPasteForImport(request).eventId; }

// Keeps the whole result, whose second value is true for a newly inserted event and false for a
// repeat.
ClipImportEventWriteResult ClipStore::recordPasteForImport(const RecordEventRequest& request) {
    return onQueue(
        [&] { return recordEventForExistingContentImpl(ClipEventType::paste, request, TransactionScope::own); });
}

// Shared by copies and pastes. It does not enter the queue itself: the callers above wrap it in
// onQueue and choose the transaction scope.
ClipImportEventWriteResult ClipStore::recordEventForExistingContentImpl(ClipEventType type,
                                                                        const RecordEventRequest& request,
                                                                        TransactionScope transaction,
                                                                        const std::optional<QString>* sealedTitle) {
    // Named references rather than a structured binding: clang 14, which
    // builds the fuzzers, cannot capture a binding in the lambda below.
    const qint64 contentId = request.contentId;
    const std::optional<QString>& appBundle = request.appBundle;
    const std::optional<QString>& appName = request.appName;
    const std::optional<QByteArray>& appIconData = request.appIconData;
    const std::optional<QString>& windowTitle = request.windowTitle;
    const qint64 at = request.at;
    // Made once, before the write, so that the duplicate check and the insert use the same id.
    const QString externalId = makeExternalId(request.eventExternalId);
    ClipImportEventWriteResult result;
    const auto write = [&] {
        // A repeated event ends here, before the content is looked up: counts, times and icon stay
        // as they are, and the request's other fields are not compared with the stored event.
        if (const std::optional<EventReference> existing = lookupEvent(externalId)) {
            result = {existing->eventId, false};
            return;
        }
        const std::optional<ContentMeta> meta = lookupContentById(contentId);
        // Thrown before the first write of this lambda, so an unknown content leaves no event or
        // icon behind.
        if (!meta) throw contentNotFound();
        // Times only move forward, while counts rise with each new event. With a last activity of
        // 500, an event at 300 leaves it at 500 but still adds one to its count.
        ContentAggregates values{meta->lastCopiedAt, meta->lastPastedAt, std::max(meta->lastActivity, at),
                                 meta->copyCount,    meta->pasteCount,   std::nullopt,
                                 meta->hasText,      meta->hasImage,     meta->hasFiles};
        if (type == ClipEventType::copy) {
            // A content never copied before counts as 0 here, so its first copy at 300 gives 300.
            values.lastCopiedAt = std::max(meta->lastCopiedAt.value_or(0), at);
            ++values.copyCount;
        } else {
            values.lastPastedAt = std::max(meta->lastPastedAt.value_or(0), at);
            ++values.pasteCount;
        }
        updateContentAggregates(contentId, values);
        // Icon data that comes without an app bundle is ignored.
        if (appBundle) refreshAppIcon(*appBundle, appIconData, at);
        result = {insertEvent(contentId, type, at, appBundle, appName, windowTitle, externalId, sealedTitle), true};
    };
    runRecordingWrite(transaction, write);
    return result;
}

// --- Extracted text ---

bool ClipStore::attachExtractedText(qint64 contentId, const QString& text) {
    return onQueue([&] { return attachExtractedTextImpl(contentId, text); });
}

// Returns false, writing nothing, when the text is only whitespace, the content is not stored or
// it already has text.
bool ClipStore::attachExtractedTextImpl(qint64 contentId, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    const std::optional<ContentMeta> meta = lookupContentById(contentId);
    // The first text wins: a stored text is never replaced or added to.
    if (!meta || meta->hasText) return false;
    const QString normalized = normalizeForSearch(trimmed);
    runTransaction([&] {
        storeContentText(contentId, trimmed);
        indexContentText(contentId, normalized);
        // Sets the has-text flag in the same transaction as the text and its index, which makes
        // later calls return false. Times and counts are carried over, as attaching text is
        // neither a copy nor a paste.
        updateContentAggregates(contentId, {meta->lastCopiedAt, meta->lastPastedAt, meta->lastActivity, meta->copyCount,
                                            meta->pasteCount, std::nullopt, true, meta->hasImage, meta->hasFiles});
        afterCommit([this, contentId] { invalidateNormalizedTextCache(contentId); });
    });
    return true;
}

// --- Sensitivity ---

void ClipStore::setContentSensitive(qint64 contentId, bool isSensitive) {
    onQueue([&] { setContentSensitiveImpl(contentId, isSensitive); });
}

void ClipStore::setContentSensitiveImpl(qint64 contentId, bool isSensitive) {
    // An id that is not stored matches no row, so the update changes nothing.
    prepareAndStep(updateSensitiveSQL, [&](SQLiteStatement& statement) {
        statement.bindInt(1, isSensitive ? 1 : 0);
        statement.bindInt64(2, contentId);
    });
}

}  // namespace kavra
