#pragma once

// The history store as the rest of the system holds it, and the values its
// operations exchange: search cursors, pages and contexts, and the result and
// writer types of replaying export records.

#include "Models/ClipModels.h"
#include "Services/Search/SearchQuery.h"
#include "Services/Storage/ClipStoreError.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kavra {

// Marks the last row of a page so that the next page continues after it: the
// next page holds the rows strictly older in the order (event time
// descending, event id descending).
struct SearchEventCursor {
    qint64 eventTime = 0;  // ms since 1970 of the last row returned
    qint64 eventId = 0;    // its event id

    SearchEventCursor() = default;
    SearchEventCursor(qint64 time, qint64 id) : eventTime(time), eventId(id) {}
    // The item's eventTime and its event id.
    explicit SearchEventCursor(const ClipListItem& item) : eventTime(item.eventTime), eventId(item.id) {}

    friend bool operator==(const SearchEventCursor&, const SearchEventCursor&) = default;

    // {"eventTime":…,"eventId":…}, in that order.
    QByteArray toJson() const;
    // Both keys required, both integers. Throws RecordDecodeError otherwise.
    static SearchEventCursor fromJson(const QJsonObject& object);
    static SearchEventCursor fromJson(const QByteArray& json);
};
// Combines eventTime, then eventId.
size_t qHash(const SearchEventCursor& cursor, size_t seed = 0) noexcept;

// How a search step ended. A cancelled or failed step carries no rows, so
// that "no matches" (completed and empty) is never confused with either.
enum class SearchOutcome {
    completed,
    cancelled,  // its execution was cancelled before it finished
    failed,     // a statement could not be prepared or run, or a text could not be read
};

// One page of search results; hasMore is true when more rows follow it.
struct SearchEventsPage {
    QList<ClipListItem> items;
    bool hasMore = false;
    SearchOutcome outcome = SearchOutcome::completed;
    std::optional<ClipStoreError> error;  // the first failure, when outcome is failed
};

// One running search, shared between the searching task and the store. Any
// thread may cancel it; the store's progress handler reads isCancelled() on
// the store queue and interrupts the running statement. Never reset.
class SearchExecutionContext {
public:
    bool isCancelled() const {
        std::lock_guard guard(lock_);
        return cancelled_;
    }
    void cancel() {
        std::lock_guard guard(lock_);
        cancelled_ = true;
    }

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
};

// A preparation that stopped once its first page was settled. Its verified
// contents are the first of those the whole preparation finds, and every
// content after them sorts at or below sortKeyAbove, so none has a row newer
// than that: a page whose rows are all newer is the whole preparation's page.
struct SearchSettledPrefix {
    qint64 sortKeyAbove = 0;
    int verificationLimit = 0;  // of the whole preparation
    // The store's count of changed rows when it stopped: a page past it
    // goes on from it only while the history is as it was.
    qint64 storeChanges = 0;

    friend bool operator==(const SearchSettledPrefix&, const SearchSettledPrefix&) = default;
};

// What prepareSearchContext found, handed back unchanged to the later page
// requests of the same search (with the same plan: clause positions count
// the plan's alternatives with repeated ones left out).
struct SearchPreparedContext {
    std::vector<qint64> verifiedContentIds;  // in the order found
    QHash<qint64, QSet<int>> matchingTextClauseIndexesByContentId;
    QSet<int> preparedTextClauseIndexes;
    // A page asked with a context that did not complete ends the same way.
    SearchOutcome outcome = SearchOutcome::completed;
    std::optional<ClipStoreError> error;  // the first failure, when outcome is failed
    // Set when the preparation stopped early (prepareSearchContext with
    // firstPageRows). A page call that reaches past it prepares the whole
    // search again on its own, so its rows are those of the whole context.
    std::optional<SearchSettledPrefix> settledPrefix;

    friend bool operator==(const SearchPreparedContext&, const SearchPreparedContext&) = default;
};

// One extra pasteboard representation handed to the store: the index of the
// pasteboard item that carried it, its type identifier and its bytes.
struct RichTypeInput {
    int itemIndex = 0;
    QString typeId;
    QByteArray data;

    friend bool operator==(const RichTypeInput&, const RichTypeInput&) = default;
};

// One stored representation as read back: the unsealed bytes and the size
// recorded when it was written.
struct RichTypeEntry {
    int itemIndex = 0;
    QString typeId;
    QByteArray data;
    qint64 dataSize = 0;

    friend bool operator==(const RichTypeEntry&, const RichTypeEntry&) = default;
};

// One captured copy as recordCopy and recordCopyForImport take it, filled by
// name: `{.kind = …, .text = …, .createdAt = …}`.
struct RecordCopyRequest {
    ClipKind kind = ClipKind::textOnly;
    std::optional<QString> appBundle{};
    std::optional<QString> appName{};
    std::optional<QString> eventExternalId{};  // none or blank: a new id is made
    std::optional<QByteArray> appIconData{};   // none: the icon provider's, if any
    std::optional<QString> windowTitle{};
    std::optional<QString> text{};
    std::optional<QString> extractedText{};
    std::optional<QByteArray> imageData{};
    qint64 createdAt = 0;  // ms since 1970
    bool isFile = false;   // the text names files
    // When given, the content's only rich types afterwards (an empty list
    // included); none leaves them as they are.
    std::optional<QList<RichTypeInput>> richTypes{};
    // Marks the content sensitive in the same transaction, so no reader and
    // no crash ever sees a concealed copy unmarked.
    bool markSensitive = false;
};

// One copy or paste event of a stored content, filled by name.
struct RecordEventRequest {
    qint64 contentId = 0;
    std::optional<QString> appBundle{};
    std::optional<QString> appName{};
    std::optional<QString> eventExternalId{};  // none or blank: a new id is made
    std::optional<QByteArray> appIconData{};
    std::optional<QString> windowTitle{};
    qint64 at = 0;  // ms since 1970
};

// What a recorded copy produced: its content, its copy event, whether a new
// content row was created, and whether the content has stored text now.
struct RecordCopyResult {
    qint64 contentId = 0;
    qint64 eventId = 0;
    bool inserted = false;
    bool hasExtractedText = false;

    friend bool operator==(const RecordCopyResult&, const RecordCopyResult&) = default;
};

// The rows around one event in list order.
struct ContextEvents {
    QList<ClipListItem> newer;
    QList<ClipListItem> older;
};

// The outcome of replaying one export record.
struct ImportClipResult {
    qint64 importedEvents = 0;         // events written as new rows
    qint64 skippedExistingEvents = 0;  // events whose external id was already stored

    friend bool operator==(const ImportClipResult&, const ImportClipResult&) = default;
};

// What the copy writer of a replay reports; inserted is true when a new event
// row was written.
struct ClipImportCopyWriteResult {
    qint64 contentId = 0;
    qint64 eventId = 0;
    bool inserted = false;

    friend bool operator==(const ClipImportCopyWriteResult&, const ClipImportCopyWriteResult&) = default;
};

// What the paste writer of a replay reports.
struct ClipImportEventWriteResult {
    qint64 eventId = 0;
    bool inserted = false;

    friend bool operator==(const ClipImportEventWriteResult&, const ClipImportEventWriteResult&) = default;
};

// What a retention prune did: the ids of the contents it removed as a whole,
// ascending, or, when it failed and was rolled back (nothing removed), the
// error. A prune with nothing old enough has neither ids nor a failure.
struct PruneResult {
    std::vector<qint64> removedContentIds;
    std::optional<ClipStoreError> failure;
};

// The five operations through which replayMigratableClip writes. Each may
// throw; replay passes the error on unchanged.
// The copy and paste writers are told which of the record's events they
// write (0 for the copy made up for a record without events).
struct MigratableClipReplayWriter {
    std::function<bool(const QString& externalId)> eventExists;
    std::function<ClipImportCopyWriteResult(const RecordCopyRequest& request, qsizetype eventIndex)> recordCopy;
    std::function<ClipImportEventWriteResult(const RecordEventRequest& request, qsizetype eventIndex)> recordPaste;
    std::function<void(qint64 contentId, const QList<RichTypeInput>& types)> storeRichTypes;
    std::function<void(qint64 contentId, bool isSensitive)> setContentSensitive;
};

// Writes one export record through writer: its events in stored order (one
// copy event at fallbackTime for a record without events), a copy resolved
// first for a paste that comes before any copy, the sensitive mark once, and
// the rich types when a content was resolved. Independent of any store; any
// thread. Throws whatever the writer throws. An event without an id is
// given one worked out from the event and its record, the same at each
// import. moreEvents, when given, follow the clip's own events, a slice at
// a time (their decoding errors pass through).
ImportClipResult replayMigratableClip(const MigratableClip& clip, qint64 fallbackTime,
                                      const MigratableClipReplayWriter& writer,
                                      MigratableEventSource* moreEvents = nullptr);

// What a store works out for an export record without its file; its form is
// the store's own.
struct ClipImportPreparation;

// An export record on its way into a store, with the store's preparation of
// it when one was made.
struct ImportRecord {
    MigratableClip clip;
    std::shared_ptr<const ClipImportPreparation> preparation{};
    qsizetype preparationBytes = 0;  // about what the preparation holds
    // The clip's events beyond clip.events, when it has too many to hold
    // decoded (the preparation then covers none of its events).
    std::shared_ptr<MigratableEventSource> moreEvents{};
};

// The history store. Every operation is synchronous: it runs to completion on
// the store's serial queue before it returns, blocking the calling thread, and
// may be called from any thread except that queue. Hold it by shared_ptr (a
// weak_ptr sees it go when its owner drops it). "Throws" names ClipStoreError
// unless said otherwise; vault errors (EncryptionError, CryptoError) pass
// through where sealing is involved.
class ClipStoring {
public:
    virtual ~ClipStoring() = default;

    // --- Recording ---

    // Stores one captured copy as a copy event of a de-duplicated content
    // (and its rich types, when the request gives them).
    virtual RecordCopyResult recordCopy(const RecordCopyRequest& request) = 0;
    // As recordCopy, in a transaction of its own; inserted reports a new event row.
    virtual ClipImportCopyWriteResult recordCopyForImport(const RecordCopyRequest& request) = 0;
    // Stores recognized text for a content without text; true when stored.
    virtual bool attachExtractedText(qint64 contentId, const QString& text) = 0;
    virtual void setContentSensitive(qint64 contentId, bool isSensitive) = 0;
    // A copy or paste event of a stored content; the id of the event written,
    // or of the stored one with the same external id. Throws code 7 "content
    // not found" for an unknown content.
    virtual qint64 recordCopy(const RecordEventRequest& request) = 0;
    virtual qint64 recordPaste(const RecordEventRequest& request) = 0;
    virtual ClipImportEventWriteResult recordPasteForImport(const RecordEventRequest& request) = 0;
    // Replays the records in one transaction; one result per record, in order.
    // Any failure leaves nothing of the batch.
    virtual QList<ImportClipResult> importBatch(const QList<MigratableClip>& clips, qint64 fallbackTime) = 0;
    // The part of a record's import that needs no file (hashes, sealed
    // values, the image's blob), worked out on any thread, even while an
    // import runs, so that importStream only looks up and writes. Never
    // throws: a record whose preparation fails (a locked vault) comes back
    // without one, and its import fails as it would have. This form prepares
    // nothing.
    virtual ImportRecord prepareImportRecord(MigratableClip clip) const;
    // As importBatch for records pulled one at a time: next runs on the
    // store's queue until it gives none, and only then is the one transaction
    // committed. An error of next or of a record rolls everything back and is
    // rethrown unchanged. This form collects the records, then importBatch.
    virtual QList<ImportClipResult> importStream(const std::function<std::optional<ImportRecord>()>& next,
                                                 qint64 fallbackTime);
    // Never throws (a failed look-up reads as false).
    virtual bool eventExists(const QString& externalId) = 0;
    // For the process's quit, which must not wait on long work: a running
    // or later import stops at its next statement or record and is rolled
    // back whole (code 13, "stopped"); everything committed stays. Not undone.
    // Any thread, without entering the store queue.
    virtual void stopLongWork() {}
    // Runs `searchable` (none: nothing) each time the last words of a text
    // whose indexing was put off after its copy (a large one) are committed,
    // so that a search now finds it by any of them: on the store's thread,
    // never under a lock of the store's; a replaced one may still run once,
    // when its call had begun. Any thread.
    virtual void setOnPutOffIndexingDone(std::function<void()> searchable) { static_cast<void>(searchable); }

    // --- Lists and texts ---
    // An empty list or none means there is no such row. A read that cannot
    // be prepared or run throws ClipStoreError: code historyDamaged when the
    // file is damaged, else the code of the failing step; never a shorter list.

    virtual QList<ClipListItem> fetchRecentEvents(int limit, int offset, ClipSortMode sortMode,
                                                  ClipFilterMode filterMode) = 0;
    virtual QList<ClipListItem> fetchRecentEvents(const std::optional<SearchEventCursor>& after, int limit,
                                                  ClipSortMode sortMode, ClipFilterMode filterMode) = 0;
    virtual std::optional<ClipListItem> fetchEvent(qint64 eventId) = 0;
    virtual ContextEvents fetchContextEvents(qint64 around, qint64 eventTime, int limitBefore, int limitAfter,
                                             ClipSortMode sortMode, ClipFilterMode filterMode) = 0;
    virtual QList<ClipActivityLogItem> fetchActivityLog(qint64 contentId, int limit) = 0;
    virtual std::optional<QString> getContentText(qint64 contentId) = 0;

    // --- Search ---
    // Pages and contexts never throw. A cancelled execution ends the work early; pages and
    // contexts say how they ended (outcome, and the error when it failed).
    // Repeated alternatives of a plan are searched once; a plan with more
    // than 64 distinct alternatives or application terms fails with code
    // searchTooLarge and a message saying so.
    // The list forms give no rows when cancelled and throw the error when failed.

    virtual QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                             ClipFilterMode filterMode) = 0;
    virtual QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                             ClipFilterMode filterMode,
                                             const std::shared_ptr<SearchExecutionContext>& execution) = 0;
    virtual SearchPreparedContext prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                       ClipFilterMode filterMode, int verificationLimit,
                                                       const std::shared_ptr<SearchExecutionContext>& execution) = 0;
    // The same, but it may stop as soon as what it verified settles the
    // first page of firstPageRows rows (the rows searchEvents gives with that
    // limit, and whether more follow); the context then says so in its
    // settledPrefix. The pages of such a context are those of the whole one.
    // By default the whole preparation.
    virtual SearchPreparedContext prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                       ClipFilterMode filterMode, int verificationLimit,
                                                       int firstPageRows,
                                                       const std::shared_ptr<SearchExecutionContext>& execution) {
        (void)firstPageRows;
        return prepareSearchContext(plan, sortMode, filterMode, verificationLimit, execution);
    }
    virtual QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                             int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                             const std::shared_ptr<SearchExecutionContext>& execution) = 0;
    virtual SearchEventsPage searchEventsPage(const SearchQueryPlan& plan,
                                              const std::optional<SearchEventCursor>& after, int limit,
                                              ClipSortMode sortMode, ClipFilterMode filterMode,
                                              const std::shared_ptr<SearchExecutionContext>& execution) = 0;
    virtual SearchEventsPage searchEventsPage(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                              const std::optional<SearchEventCursor>& after, int limit,
                                              ClipSortMode sortMode, ClipFilterMode filterMode,
                                              const std::shared_ptr<SearchExecutionContext>& execution) = 0;
    // Throws ClipStoreError when the read fails, as the lists do.
    virtual QList<SearchAppSuggestion> fetchSearchAppSuggestions(const QString& filter, int limit) = 0;

    // --- Deletion, retention, vault, rich types, blobs, migration ---

    virtual void deleteContent(qint64 contentId) = 0;
    // Never throws: a failure is rolled back and reported in the result.
    virtual PruneResult pruneEvents(qint64 olderThan) = 0;
    // Forgets every decrypted value the store keeps in memory. Never throws.
    virtual void handleVaultLock() = 0;
    // Brings the stored data in line with the current mode now that a key is loaded.
    virtual void handleVaultUnlock() = 0;
    // Adds or replaces (by item index and type identifier) rich types of a content.
    virtual void storeRichTypes(qint64 contentId, const QList<RichTypeInput>& types) = 0;
    // Ordered by item index, then by insertion; unreadable rows left out. Never throws.
    virtual QList<RichTypeEntry> fetchRichTypes(qint64 contentId) = 0;
    // The file URL of the content's thumbnail, made when missing; none when
    // there is no image or a step fails. Never throws.
    virtual std::optional<QUrl> backfillImageThumbnail(qint64 contentId) = 0;
    // The number of stored contents. Throws (code 100 when it cannot be prepared).
    virtual qint64 countMigrationClips() = 0;
    // Hands every content that opens, oldest first, with its events and rich
    // types in plain form, to handler, which runs on the store queue and must
    // not call this store. Returns how many handler took. Throws
    // EncryptionError::locked before any read when the mode is encrypted and
    // there is no key (counts unchanged); code 100 when the contents cannot be
    // read (counts 0); the prepare or step error of any statement and the
    // handler's error unchanged, once the counts of the rows read are stored.
    // However it ends, the captured key is wiped.
    virtual qint64 streamMigrationClips(const std::function<void(const MigratableClip&)>& handler) = 0;
    // Captures the vault's mode and key for the next stream. Any thread.
    virtual void prepareMigrationExportUsingCurrentEncryptionState() = 0;
    // Wipes the captured key. Any thread; never throws.
    virtual void wipeMigrationExportKey() = 0;
    // Of the last stream: payloads left out, and of those the texts and images
    // whose clip was left out. Any thread.
    virtual qint64 migrationExportSkippedPayloadCount() const = 0;
    virtual qint64 migrationExportRequiredPayloadFailureCount() const = 0;
    // Copies the write-ahead log into the database file, syncs it and empties
    // the log, so that every commit so far survives a crash or power cut.
    // Throws (code 4) when the checkpoint fails or cannot finish.
    virtual void checkpointDurably() = 0;
};

}  // namespace kavra
