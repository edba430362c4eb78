#pragma once

#include "Platform/AppIconProvider.h"
#include "Platform/SerialQueue.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/BlobImages.h"
#include "Services/Storage/ClipStoreError.h"
#include "Services/Storage/ClipStoring.h"
#include "Services/Storage/NormalizedTextCache.h"
#include "Services/Storage/StoreThreadGuard.h"

#include <QByteArrayView>
#include <QHash>
#include <QLatin1StringView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace kavra {

class ClipStoreMaintenance;

class SQLiteStatement;
class SQLiteStatementCache;
enum class ListRowHydration;
struct StoredSearchText;

// A table name known when the program is compiled. Only such names are ever
// put together into SQL text; every value is bound as a parameter.
struct SqlIdentifier {
    consteval SqlIdentifier(const char* identifier) : name(identifier) {}
    const char* name;
};

// What a copy's content gives without the store. Made as a copy is written,
// or ahead of an import's writes with the text sealed and the image prepared.
struct CopyContentValues {
    QString searchText;         // the text, else the extracted text
    QString normalizedText;     // searchText as the full-text index holds it
    QString hashText;           // what the identity covers: nothing for an image alone
    QByteArray searchTextUtf8;  // searchText's UTF-8, hashed and stored
    bool hasText = false;
    bool hasImage = false;
    bool imageOnly = false;
    std::optional<QString> storedPreview;
    QByteArray contentHash;
    std::vector<QByteArray> legacyHashes;
    // Made ahead only; else sealed and prepared when stored.
    std::optional<QByteArray> storedText;
    std::optional<PreparedImageBlob> preparedImage;
};

struct ClipImportPreparation {
    CopyContentValues content;
    std::vector<std::optional<QString>> sealedTitles;  // by the replay's event index
};

// The history store: one SQLite connection to the history database
// (write-ahead log, synchronous NORMAL, foreign keys on), a folder of blob
// files beside it, and the vault that seals stored data in encrypted mode.
//
// Thread-safety: every operation that touches the database runs synchronously
// on the store's serial queue "kavra.clipstore.db" and may be called from any
// thread; the caller blocks until it ends. Calling one from the store queue
// itself throws SerialQueueReentryError. The normalized-text cache is
// thread-safe on its own and never enters the queue.
//
// Not copyable. The last owner must not release the store on its queue.
class ClipStore final : public ClipStoring {
public:
    using RichTypeEntry = kavra::RichTypeEntry;

    // One application of the application index (a row of `apps`).
    struct AppSuggestionRecord {
        QString appKey;
        std::optional<QString> bundleId;
        QString appName;
        QString searchText;
        qint64 lastUsed = 0;
        bool operator==(const AppSuggestionRecord&) const = default;
    };

    // What one event's bundle identifier and name say about its application.
    struct AppSuggestionIdentity {
        QString appKey;
        std::optional<QString> bundleId;
        QString appName;
        QString searchText;
        bool operator==(const AppSuggestionIdentity&) const = default;
    };

    static constexpr int currentSchemaVersion = 7;
    // A content's full-text rows are the rowids id × stride … id × stride + stride − 1.
    static constexpr qint64 contentFTSRowIDStride = 65536;
    static constexpr qsizetype maxContentFTSChunks = 65536;
    // The largest content id whose rowid range still fits in 64 bits.
    static constexpr qint64 maxIndexableContentId = INT64_MAX / contentFTSRowIDStride - 1;
    static constexpr qint64 minIndexableContentId = INT64_MIN / contentFTSRowIDStride;
    // Recorded copies whose full-text rows are written together (holdBackFullText):
    // enough that their one segment spares most of the per-copy index work,
    // few enough that the call that writes them waits a few milliseconds at most.
    static constexpr std::size_t fullTextBatchRows = 64;
    static constexpr qsizetype fullTextBatchBytes = 256 * 1024;
    // A new text at least this large (UTF-16 bytes) has its full-text rows
    // written in slices between other calls (indexLargeTextLater): the
    // trigrams of a few megabytes of base64 took seconds, and every copy
    // after it waited for them.
    static constexpr qsizetype largeFullTextBytes = 64 * 1024;
    // How long one slice, its commit included, is to take: the calls waiting
    // behind it wait as long.
    static constexpr std::chrono::milliseconds fullTextSliceTime{20};
    static constexpr std::size_t normalizedTextCacheCostLimit = 32 * 1024 * 1024;
    // Event ids per statement when collecting application keys.
    static constexpr qsizetype appKeyBatchSize = 800;
    // How long a statement waits for a lock another connection holds before
    // it fails as busy. The checkpoint connection takes the log's write lock
    // for a moment when it reads the log header in the middle of a commit.
    static constexpr int lockWaitMilliseconds = 1000;

    // Opens (creating when absent) the database at databasePath and makes sure
    // the blob folder exists. Missing folders are created 0700 and a new
    // database file 0600 (its -wal and -shm files follow that mode). Then, on
    // the store queue: the schema version is read before anything is written;
    // WAL, synchronous NORMAL and foreign keys; the SQL functions; a check
    // that FTS5 with the trigram tokenizer is available; the schema at
    // version 7 (upgrading older files) and the application index.
    // Throws std::filesystem::filesystem_error when a folder cannot be
    // created, ClipStoreError code 1 when SQLite cannot open the file, code 12
    // when the database, its -wal or its -shm is a symbolic link, code 11 for
    // a read-only file, code 10 for a schema version above 7 or below 0 (each
    // of these leaves the file as it was), and the ClipStoreError of the
    // first failing statement otherwise (code 8 "History damaged" at the
    // version read for a file that is not a database). Blob files no row
    // names are swept as the queue's first item after the constructor
    // returns, before any other call. encryptionManager must
    // not be null. appIconProvider finds icons of source applications that
    // come without one; none means such events store no icon.
    ClipStore(const QString& databasePath, const QString& blobsDirectory,
              std::shared_ptr<EncryptionManaging> encryptionManager,
              std::shared_ptr<const AppIconProviding> appIconProvider = nullptr);

    // Closes the connection on the store queue.
    ~ClipStore();

    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    const QString& blobsDirectory() const { return blobsDir_; }

    // Cache of lower-cased full texts by content id, cost = UTF-8 byte
    // count, 32 MiB in all. Any thread; never fails.
    // ascii: the text is known to be ASCII, and its length its cost.
    void cacheNormalizedText(const QString& text, qint64 contentId, bool ascii = false);
    std::optional<QString> cachedNormalizedText(qint64 contentId) const;
    bool hasCachedNormalizedText(qint64 contentId) const;
    void invalidateNormalizedTextCache(qint64 contentId);
    void invalidateNormalizedTextCache(const std::vector<qint64>& contentIds);
    // Empties the cache and wipes the key of the captured export context:
    // decrypted texts and key copies must not outlive the vault's key. Any
    // thread; never enters the store queue.
    void handleVaultLock() override;
    void stopLongWork() override;
    void setOnPutOffIndexingDone(std::function<void()> searchable) override;

    // The application identity of a bundle identifier and name: key
    // "bundle:" + trimmed, lower-cased bundle identifier when that is not
    // empty, else "name:" + trimmed, lower-cased name when that is not empty,
    // else none. Pure; any thread.
    static std::optional<AppSuggestionIdentity> appSuggestionIdentity(const std::optional<QString>& appBundle,
                                                                      const std::optional<QString>& appName);
    // The lower-cased name and bundle identifier, empty ones left out, joined
    // by one space. Pure; any thread.
    static QString appSuggestionSearchText(const QString& appName, const std::optional<QString>& bundleId);
    // The identity with its time of use; none without identity.
    static std::optional<AppSuggestionRecord> makeAppSuggestionRecord(const std::optional<QString>& appBundle,
                                                                      const std::optional<QString>& appName,
                                                                      qint64 lastUsed);
    static AppSuggestionRecord appSuggestionRecord(const AppSuggestionIdentity& identity, qint64 lastUsed);

    // The marker that starts a sealed text column's value.
    static constexpr QLatin1StringView sealedTextPrefix{"enc:v1:"};
    // True for sealedTextPrefix followed by strict, padded Base64 of at least 28
    // bytes (a sealed box of an empty message). Pure; any thread.
    static bool encryptedPreviewStorageLooksValid(QByteArrayView stored);

    // ===== ClipStoring operations (contracts in ClipStoring.h) =====

    // Recording.
    RecordCopyResult recordCopy(const RecordCopyRequest& request) override;
    ClipImportCopyWriteResult recordCopyForImport(const RecordCopyRequest& request) override;
    bool attachExtractedText(qint64 contentId, const QString& text) override;
    void setContentSensitive(qint64 contentId, bool isSensitive) override;
    qint64 recordCopy(const RecordEventRequest& request) override;
    qint64 recordPaste(const RecordEventRequest& request) override;
    ClipImportEventWriteResult recordPasteForImport(const RecordEventRequest& request) override;
    QList<ImportClipResult> importBatch(const QList<MigratableClip>& clips, qint64 fallbackTime) override;
    // Replays each record as it is pulled, so memory holds one record.
    ImportRecord prepareImportRecord(MigratableClip clip) const override;
    QList<ImportClipResult> importStream(const std::function<std::optional<ImportRecord>()>& next,
                                         qint64 fallbackTime) override;
    bool eventExists(const QString& externalId) override;

    // Lists and texts.
    QList<ClipListItem> fetchRecentEvents(int limit, int offset, ClipSortMode sortMode,
                                          ClipFilterMode filterMode) override;
    QList<ClipListItem> fetchRecentEvents(const std::optional<SearchEventCursor>& after, int limit,
                                          ClipSortMode sortMode, ClipFilterMode filterMode) override;
    std::optional<ClipListItem> fetchEvent(qint64 eventId) override;
    ContextEvents fetchContextEvents(qint64 around, qint64 eventTime, int limitBefore, int limitAfter,
                                     ClipSortMode sortMode, ClipFilterMode filterMode) override;
    QList<ClipActivityLogItem> fetchActivityLog(qint64 contentId, int limit) override;
    std::optional<QString> getContentText(qint64 contentId) override;

    // Search.
    QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                     ClipFilterMode filterMode) override;
    QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                     ClipFilterMode filterMode,
                                     const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchPreparedContext prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                               ClipFilterMode filterMode, int verificationLimit,
                                               const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchPreparedContext prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                               ClipFilterMode filterMode, int verificationLimit, int firstPageRows,
                                               const std::shared_ptr<SearchExecutionContext>& execution) override;
    QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                     int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                     const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchEventsPage searchEventsPage(const SearchQueryPlan& plan, const std::optional<SearchEventCursor>& after,
                                      int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                      const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchEventsPage searchEventsPage(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                      const std::optional<SearchEventCursor>& after, int limit, ClipSortMode sortMode,
                                      ClipFilterMode filterMode,
                                      const std::shared_ptr<SearchExecutionContext>& execution) override;
    QList<SearchAppSuggestion> fetchSearchAppSuggestions(const QString& filter, int limit) override;

    // Deletion, retention, vault, rich types, blobs, migration.
    void deleteContent(qint64 contentId) override;
    PruneResult pruneEvents(qint64 olderThan) override;
    // Runs the at-rest pass for the current mode (see enforceAtRestPrivacyForCurrentMode).
    void handleVaultUnlock() override;
    void storeRichTypes(qint64 contentId, const QList<RichTypeInput>& types) override;
    QList<RichTypeEntry> fetchRichTypes(qint64 contentId) override;
    std::optional<QUrl> backfillImageThumbnail(qint64 contentId) override;
    qint64 streamMigrationClips(const std::function<void(const MigratableClip&)>& handler) override;
    qint64 countMigrationClips() override;

    // ===== Sealing and export context =====

    // The mode and a copy of the master key as they were when captured, so
    // that the export stream unseals with them while the vault changes.
    // Copyable value; its key copy is wiped when dropped.
    struct MigrationExportCryptoContext {
        SecurityMode mode = SecurityMode::plain;
        std::optional<SecureBytes> masterKey;  // none when locked or plain

        // Reads the manager's mode and key (each under its lock).
        static MigrationExportCryptoContext capture(const EncryptionManaging& encryptionManager);
        // Plain: the bytes unchanged. Encrypted: throws EncryptionError::locked
        // without a key, else opens the AES-GCM box (CryptoError when it fails).
        QByteArray decryptData(const QByteArray& data) const;
    };

    // Captures the vault's current mode and key for the export stream.
    // Outside the store queue; any thread.
    void prepareMigrationExportUsingCurrentEncryptionState() override;
    // Wipes and drops the captured key; the captured mode stays. Any thread.
    void wipeMigrationExportKey() override;
    // Counts of the last pass, written together when it ended. Any thread.
    qint64 migrationExportSkippedPayloadCount() const override;
    qint64 migrationExportRequiredPayloadFailureCount() const override;
    void checkpointDurably() override;
    // Opens a stored payload with the captured context (read under its lock,
    // so a key wiped by handleVaultLock is never used again); without a
    // captured context, with the vault as it is now. Throws as
    // MigrationExportCryptoContext::decryptData. Any thread.
    QByteArray decryptMigrationExportPayload(const QByteArray& data) const;

    // ===== History lists, list items, deletion and pruning =====

    // The SQL pieces that turn a sort and a filter mode into SQL, shared with
    // search. Every piece is made of constants only, never of outside input,
    // so callers may put it into statement text. Pure; any thread.
    struct EventTypeFilter {
        const char* sql = "";               // "AND e.event_type = ?", or "" for every event
        std::optional<std::int32_t> value;  // the event type to bind to that "?"
    };
    // lastCopy lists copies, lastPaste pastes, lastActivity every event.
    static EventTypeFilter eventTypeFilter(ClipSortMode sortMode);
    // "", "AND c.has_text = 1" or "AND c.has_image = 1".
    static const char* filterClause(ClipFilterMode filterMode);
    // "<alias>.event_time DESC, <alias>.event_id DESC".
    static std::string descendingEventOrderClause(SqlIdentifier eventAlias);
    // The content's time for the mode: COALESCE(<alias>.last_copied_at, 0),
    // COALESCE(<alias>.last_pasted_at, 0) or <alias>.last_activity_at.
    static std::string searchCandidateContentSortExpression(ClipSortMode sortMode, SqlIdentifier contentAlias);
    // "AND <alias>.last_copied_at IS NOT NULL", the same for pastes, or "".
    static std::string searchCandidateContentPresenceFilter(ClipSortMode sortMode, SqlIdentifier contentAlias);

    // The single file reference in the text of a file clip: the one
    // non-blank line, trimmed, taken as a "file:" URL when it is one, else as
    // a path with a leading "~" expanded to the home folder. None unless
    // exactly one line is left. Never touches the file system; any thread.
    static std::optional<QUrl> fileURLFromPaths(const QString& text);

private:
    friend class ClipStoreTestAccess;
    friend class ClipStoreWriteTestAccess;    // tests of sealing, blobs, rich types and recording
    friend class ClipStoreHistoryTestAccess;  // tests of lists, list items, deletion and pruning

    // Whether a write runs in a transaction of its own or inside the caller's.
    enum class TransactionScope { own, caller };
    // Which side of an event the history around it reads.
    enum class ContextSide { newer, older };

    // Runs body on the store queue and returns its result or rethrows. In
    // test builds, entering from the GUI thread aborts naming the operation.
    template <typename Body>
    auto onQueue(Body&& body, const char* operation = __builtin_FUNCTION()) {
        return onQueueWithoutFullText(
            [&]() -> decltype(auto) {
                catchUpFullText();  // every call sees the full-text rows of every recorded copy
                return body();
            },
            operation);
    }
    // onQueue for recording a copy and for the reads that never touch the
    // full-text index: rows held back by recorded copies stay held back
    // (holdBackFullText), so a burst of copies, with the list reads that
    // follow each, writes the index once a batch.
    template <typename Body>
    auto onQueueWithoutFullText(Body&& body, const char* operation = __builtin_FUNCTION()) {
        checkStoreCallThread(operation);
        // The migration stream's handler holds this queue; it must use another store.
        Q_ASSERT_X(!(migrationCallbackRunning_ && dbQueue_.isCurrent()), operation,
                   "the migration stream's handler called its own store");
        lastActivity_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        return dbQueue_.sync(std::forward<Body>(body));
    }

    // Everything below runs on the store queue.

    // Runs body, a run of reads, in one read transaction: each statement on
    // its own took and dropped the file's shared lock and looked at the file
    // again, system calls that were a fifth of a search. Inside a
    // transaction already, body runs in it.
    template <typename Body>
    auto inOneRead(Body&& body) {
        if (!beginRead()) return body();
        try {
            auto result = body();
            endRead();
            return result;
        } catch (...) {
            endRead();
            throw;
        }
    }
    bool beginRead();  // false when a transaction is open already
    void endRead();

    // Connection.
    void open(const QString& databasePath);
    // Copies a log that a quit left behind into the file and cuts it to
    // nothing, before anything is written; a failure is only logged.
    void foldInLeftOverLog();
    void closeConnection();
    // One step of the sweep of orphaned blob files begun at open; queues the
    // next. Does nothing once the connection closed.
    struct BlobSweep {
        std::optional<OrphanedBlobSweep> files;
        bool stopped = false;   // done, or the connection closed (the store may be gone)
        bool deferred = false;  // the last step left the folder alone: another writer was in it
    };
    static void sweepOrphanedBlobFiles(ClipStore* store, const std::shared_ptr<BlobSweep>& sweep);
    // Looks at up to `names` more names of the sweep; true while some are left.
    bool continueBlobSweep(BlobSweep& sweep, qsizetype names);
    // Keeps the full-text index's merges out of the commits that record
    // copies, then starts the background checkpoints and idle merges.
    void startMaintenance(const QByteArray& nativePath);
    // One bounded step of full-text segment merging, run on the queue while
    // the store is idle and no cleanup is pending; tells the maintenance
    // whether more work is left.
    void runFullTextMergeStep();
    // One FTS5 merge of at most `pages` pages; whether it merged anything. A
    // failure is logged and merged nothing.
    bool mergeFullTextSegments(int pages);
    // Cuts the log to nothing once the maintenance copied all of it.
    void cutLog();
    // One step of the cleanup a large prune left, sized to take about the
    // maintenance's step target; tells the maintenance whether more is left.
    void runFullTextCleanupStep();
    void registerSQLiteFunctions();
    void verifyFullTextSupport();

    // Statements. Errors are ClipStoreError with the codes of ClipStoreErrorCode.
    void execute(const char* sql);
    // execute() of one statement kept prepared between calls (BEGIN, COMMIT).
    void executeKept(const char* sql);
    SQLiteStatement prepare(const char* sql, int code, const char* operation);
    void prepareAndStep(const char* sql, const std::function<void(SQLiteStatement&)>& binder);
    // "<operation> [status=<status>]: <SQLite message> | SQL: <sql>"; the
    // message part only when the connection has a non-empty one, the SQL part
    // only when sql is given.
    // SQLITE_CORRUPT, SQLITE_NOTADB and SQLITE_IOERR give code historyDamaged
    // ("History damaged: " before the description); the first two also make
    // every later transaction throw that error. message stands in for the
    // connection's current one when the failure was met earlier.
    ClipStoreError makeSQLiteError(int code, int status, const QString& operation, const char* sql = nullptr,
                                   const std::optional<QString>& message = std::nullopt) const;
    // For the end of a row loop: throws the step error (code 6, or
    // historyDamaged) unless status is SQLITE_DONE.
    void requireDone(int status, const SQLiteStatement& statement, const QString& operation) const;
    // One step of a read: true for a row, false at its end; throws as
    // requireDone for anything else, so that no read stops short unseen.
    bool nextRow(SQLiteStatement& statement, const char* operation) const;
    void logSQLiteFailure(int code, int status, const QString& operation, const char* sql = nullptr) const;

    // BEGIN IMMEDIATE, body, the sync of the blob files the body wrote,
    // COMMIT. On any failure after the BEGIN (the COMMIT's included) runs ROLLBACK, whose own error is dropped,
    // discards the registered post-commit steps, removes the blob files the body listed in pendingBlobPaths_, forgets
    // the remembered event count and rethrows the first error. After the COMMIT empties pendingBlobPaths_ and runs the
    // post-commit steps in order; their failures are only logged.
    void runTransaction(const std::function<void()>& body);
    // Registers a step to run once the transaction of runTransaction has
    // committed; outside any transaction runs it at once. Inside a transaction
    // begun otherwise throws std::logic_error.
    void afterCommit(std::function<void()> step);
    // Raises the page cache to largePageCacheKiB for its lifetime, then puts
    // the previous size back. A large write touches index pages all over the
    // file; with SQLite's small default cache it spills the same pages to the
    // log again and again. A failed resize is logged and the work goes on.
    // Store queue.
    // A fixed size: the cache fills up to it on a large history, so the peak
    // memory of an import, a switch or a prune grows by this much at most
    // (by prunedContentsPageCacheKiB while a large prune deletes contents).
    // 16 MiB keeps the write speed of 64 MiB within the measuring noise.
    static constexpr qint64 largePageCacheKiB = 16 * 1024;
    // For the contents a large prune deletes: each one takes its hash out of
    // the unique index at a random page, and with the index (40 MiB at a
    // million clips) larger than the cache its pages were written out and
    // read back again and again (3.2 s of half a million instead of 2.1).
    static constexpr qint64 prunedContentsPageCacheKiB = 64 * 1024;
    class LargePageCache {
    public:
        explicit LargePageCache(ClipStore& store, qint64 kib = largePageCacheKiB);
        ~LargePageCache();
        LargePageCache(const LargePageCache&) = delete;
        LargePageCache& operator=(const LargePageCache&) = delete;

    private:
        void resize(qint64 size);

        ClipStore& store_;
        std::optional<qint64> previous_;  // pages, or KiB when negative, as SQLite reports it
    };

    // Schema and upgrades.
    void createSchema();
    int schemaUserVersion();
    // PRAGMA user_version through sqlite3_exec, writing nothing; ClipStoreError
    // code 4 when SQLite cannot read the file.
    int schemaUserVersionBeforeWriting();
    void setSchemaUserVersion(int version);
    bool tableExists(const QString& name);
    bool columnExists(SqlIdentifier table, const QString& column);
    void applySchemaMigrationsIfNeeded();
    void recomputeEventAppKeysUsingExactNormalization();
    void rebuildContentFTSWithDeterministicRowIDs();
    // Indexes the stored texts, all or those of contents after the given id
    // but the skipped ones.
    void rebuildPlainContentFTSRows(std::optional<qint64> after = std::nullopt, const QSet<qint64>& skipped = {});
    qint64 rowCount(SqlIdentifier table);

    // Full-text rows of one content: replaces its rowid range with the chunks
    // of text (already lower-cased); in encrypted mode only removes them.
    // Refuses (code 6) an id whose rowid range would not fit in 64 bits.
    // Inside runImportTransaction the rows are held back and written in
    // batches (flushDeferredFullText).
    void indexContentText(qint64 contentId, const QString& text);
    struct DeferredFullTextRow {
        qint64 contentId = 0;
        QString text;
    };
    void writeContentFullText(qint64 contentId, const QString& text);
    // Also writes the rows held back by recorded copies, first.
    void writeContentFullText(const std::vector<DeferredFullTextRow>& rows);
    // A copy recorded in a transaction of its own, of a new content, in
    // plain mode: its full-text rows are held back after the commit and
    // written as one batch with those of later copies, in the transaction of
    // the copy that fills the batch, or first thing in any store call but
    // those of onQueueWithoutFullText (catchUpFullText), in the idle merge
    // step, or at closing. The batch makes
    // one segment where each copy made one, and a copy's commit half the
    // work. Held-back rows are always those of the newest contents, so
    // catchUpFullTextAfterOpen finds the ones a crash lost.
    void holdBackFullText(qint64 contentId, const QString& text);
    void catchUpFullText();
    void catchUpFullTextAfterOpen();
    // A large text's full-text rows: the content is listed as pending in the
    // recording's transaction ("full_text_pending"), and its rows are written
    // after the commit in slices of fullTextSliceTime, each a queue item and a
    // transaction of its own, so a call waits for one slice at most. A slice
    // first writes the held-back rows, which keeps those the newest. The last
    // slice takes the content off the list; a content deleted meanwhile is
    // taken off unindexed. The next open goes on with what a quit or a crash
    // left, after the last chunk written. Not at a quit, nor in encrypted mode.
    void indexLargeTextLater(qint64 contentId, const QString& text);
    void resumeLargeTextIndexing();
    void queueFullTextSlice();
    void runFullTextSlice();
    QList<qint64> pendingFullTextIds();
    void setPendingFullTextIds(const QList<qint64>& ids);
    // The full-text chunks of a normalized text, as its rows hold them.
    static QStringList fullTextChunks(const QString& normalized);
    // Writes the held-back rows now; nothing outside runImportTransaction.
    void flushDeferredFullText();
    // runTransaction for an import: a large page cache, and full-text rows
    // written a batch at a time. Every statement that keeps a statement
    // journal makes the full-text table write out what it holds, so rows
    // written with their clip made a segment for every clip.
    void runImportTransaction(const std::function<void()>& body);
    // Throws the stopped error once stopLongWork() was called.
    void throwIfStopped() const;

    // Application index.
    // Inside runImportTransaction the writes are held back, one per key, and
    // written by flushDeferredAppSuggestions.
    void upsertAppSuggestionRecord(const AppSuggestionRecord& record);
    // The row after `written` is upserted over `stored`: a write at least as
    // new replaces it.
    static AppSuggestionRecord mergedAppSuggestionRecord(const AppSuggestionRecord& stored,
                                                         const AppSuggestionRecord& written);
    void flushDeferredAppSuggestions();
    void writeAppSuggestionRecords(const QList<AppSuggestionRecord>& records);
    void replaceAppFTSRecords(const QList<AppSuggestionRecord>& records);
    void deleteAppFTSRows(const QSet<QString>& keys);
    std::optional<AppSuggestionRecord> persistedAppSuggestionRecord(const QString& appKey);
    std::optional<AppSuggestionRecord> latestEventBackedAppSuggestionRecord(const QString& appKey);
    QSet<QString> fetchAppSuggestionKeys(qint64 contentId);
    QSet<QString> fetchAppSuggestionKeys(const std::vector<qint64>& eventIds);
    void refreshAppSuggestions(const QSet<QString>& keys);
    void refreshAppSuggestionsAfterCommittedWrite(const QSet<QString>& keys);
    void rebuildAppSuggestionsFromEvents();
    void rebuildAppFTSIfNeeded();

    // ===== Sealing, blob files, rich types, recording (store queue) =====

    // Sealed text columns. "enc:v1:" + Base64 of the sealed UTF-8 bytes in
    // encrypted mode, the text itself in plain mode; none for none, an empty
    // text or a failed sealing (the error is dropped).
    std::optional<QString> encodePreviewTextForStorage(const std::optional<QString>& text) const;
    // The same, throwing the vault's error when sealing fails.
    std::optional<QString> sealTextColumn(const std::optional<QString>& text) const;
    // The reverse of encodePreviewTextForStorage in either mode: a value
    // without the marker is returned as stored; a marked value that does not
    // decode, open or read as UTF-8 gives none. Never throws.
    std::optional<QString> decodePreviewTextFromStorage(const std::optional<QString>& stored) const;
    // A BLOB text column: none for NULL or empty; bytes that do not open are
    // read as stored (text written before sealing); invalid UTF-8 gives none.
    // Never throws.
    std::optional<QString> decodeTextColumn(const SQLiteStatement& statement, int index) const;

    // schema_meta values.
    std::optional<QString> metaValue(const QString& key);
    void setMetaValue(const QString& value, const QString& key);

    // The at-rest pass: plain mode changes nothing; encrypted and locked
    // erases unsealed previews and titles and the full-text rows; encrypted
    // and unlocked seals previews and titles once (markers in schema_meta),
    // rebuilds missing previews and drops the full-text rows. The key is
    // taken once, so a vault that locks during the pass cannot erase values.
    void enforceAtRestPrivacyForCurrentMode();
    void deleteContentFTSIfNeeded();
    // Sets markerKey to "1" unless existsUnsealedSQL finds a value still in clear.
    void markSealedIfNothingLeft(const char* existsUnsealedSQL, const QString& markerKey);
    // The pass's steps, sealing and opening with the key taken for the pass.
    // A value that cannot be sealed is erased (migrations) or left absent (backfill).
    void migratePreviewTextToEncryptedFormatIfNeeded(const SecureBytes& key);
    void backfillMissingEncryptedPreviewTextIfNeeded(const SecureBytes& key);
    void migrateWindowTitlesToEncryptedFormatIfNeeded(const SecureBytes& key);
    // Seals every stored value of one column that is not sealed yet (read by
    // selectSQL as id, value), writing through updateSQL (value, id).
    void sealTextColumn(const char* selectSQL, const char* selectOperation, const char* updateSQL,
                        const char* updateOperation, const char* stepOperation, const SecureBytes& key);

    // Blob files. Paths are always made with blobFilePath; stored names of
    // another form are logged and read as absent.
    struct ImageAndThumbnailPaths {
        std::optional<QString> imagePath;
        std::optional<QString> thumbnailPath;
    };
    // Full paths of the content's image, then thumbnail; missing ones left out.
    std::vector<QString> getImagePathsImpl(qint64 contentId);
    ImageAndThumbnailPaths getImageAndThumbnailPathsImpl(qint64 contentId);
    // Writes the prepared files and records them in content_images; the
    // files are listed in pendingBlobPaths_ first and synced by the commit
    // (runTransaction). Throws filesystem_error and statement errors.
    void storePreparedImage(qint64 contentId, const PreparedImageBlob& prepared);
    void storeImage(qint64 contentId, const QByteArray& data);
    // Records thumbnailFilename when the content has none; the URL of the
    // thumbnail recorded afterwards, or none.
    std::optional<QUrl> updateMissingThumbnailPathImpl(qint64 contentId, const QString& thumbnailFilename);
    void clearPendingBlobPaths() { pendingBlobPaths_.clear(); }
    // Makes the files of pendingBlobPaths_ and their folder durable, so that
    // a commit never refers to a file a power loss could take back. Throws
    // filesystem_error naming the blob folder.
    void syncPendingBlobFiles();
    // Removes the files of pendingBlobPaths_ and empties it. Never throws.
    void removePendingBlobFilesAfterRollback();

    // Rich types.
    void storeRichTypesImpl(qint64 contentId, const QList<RichTypeInput>& types, TransactionScope transaction);
    void replaceRichTypesImpl(qint64 contentId, const QList<RichTypeInput>& types);
    QList<RichTypeEntry> fetchRichTypesImpl(qint64 contentId);

    // Recording.
    // What the event and content look-ups read.
    struct ContentMeta {
        qint64 contentId = 0;
        std::optional<qint64> lastCopiedAt;
        std::optional<qint64> lastPastedAt;
        qint64 lastActivity = 0;
        int copyCount = 0;
        int pasteCount = 0;
        bool hasText = false;
        bool hasImage = false;
        bool hasFiles = false;
    };
    struct EventReference {
        qint64 eventId = 0;
        qint64 contentId = 0;
    };
    struct ExactContentMatch {
        ContentMeta meta;
        bool needsHashUpgrade = false;  // found through a legacy hash
    };
    struct RecordCopyImplResult {
        qint64 contentId = 0;
        qint64 eventId = 0;
        bool eventInserted = false;
        bool contentInserted = false;
        bool hasExtractedText = false;
    };
    // The aggregate columns one update writes (preview none keeps the stored one).
    struct ContentAggregates {
        std::optional<qint64> lastCopiedAt;
        std::optional<qint64> lastPastedAt;
        qint64 lastActivityAt = 0;
        int copyCount = 0;
        int pasteCount = 0;
        std::optional<QString> previewText;
        bool hasText = false;
        bool hasImage = false;
        bool hasFiles = false;
    };

    // Stores one copy: in a transaction of its own (looking up before its
    // BEGIN and preparing a new image there), or inside the caller's when
    // inTransaction. richTypes, when given, replace the content's rich types.
    // On failure nothing of the copy remains and its blob files are removed.
    // content and sealedTitle, when given, are the request's values worked
    // out ahead.
    RecordCopyImplResult recordCopyImpl(const RecordCopyRequest& input, TransactionScope transaction,
                                        const CopyContentValues* content = nullptr,
                                        const std::optional<QString>* sealedTitle = nullptr);
    // The stored event an external id names, else the content a copy's
    // values match.
    void lookUpCopy(const RecordCopyRequest& input, const CopyContentValues& values,
                    std::optional<EventReference>& event, std::optional<ExactContentMatch>& match);
    // Any thread. ahead also seals the text and prepares the image, and
    // throws the vault's errors instead of leaving the preview out.
    CopyContentValues copyContentValues(const std::optional<QString>& text, const std::optional<QString>& extractedText,
                                        const std::optional<QByteArray>& imageData, bool isFile, bool ahead) const;
    // Failed prepares are logged and read as absent; a failed step throws.
    std::optional<EventReference> lookupEvent(const QString& externalId);
    std::optional<ContentMeta> lookupContentById(qint64 contentId);
    std::optional<ContentMeta> lookupContentByHash(const QByteArray& hash);
    // One row of selectSQL (the look-ups' column list) with bind's values.
    std::optional<ContentMeta> lookupContent(const char* selectSQL, const char* operation,
                                             const std::function<void(SQLiteStatement&)>& bind);
    // Runs body in a transaction of its own, or inside the caller's when
    // inTransaction; either way a failure forgets the remembered event count.
    void runRecordingWrite(TransactionScope transaction, const std::function<void()>& body);
    // The exact hash, else each legacy hash whose row has the same file and
    // image flags and, unless imageOnly, the same stored text. Throws when the
    // stored text cannot be read.
    std::optional<ExactContentMatch> lookupExactContent(const QByteArray& hash,
                                                        const std::vector<QByteArray>& legacyHashes,
                                                        const QString& text, bool hasImage, bool isFile,
                                                        bool imageOnly);
    qint64 insertContent(ClipKind kind, const QByteArray& hash, qint64 createdAt, const ContentAggregates& values);
    void updateContentAggregates(qint64 contentId, const ContentAggregates& values);
    static void bindContentAggregates(SQLiteStatement& statement, int first, const ContentAggregates& values);
    // Seals the UTF-8 text (encrypted mode) and stores it; vault errors are thrown.
    void storeContentText(qint64 contentId, const QString& text);
    void storeSealedContentText(qint64 contentId, const QByteArray& stored);
    // Inserts the event (title sealed, unless sealedTitle gives it sealed),
    // raises a known event count and updates the application index. Returns
    // the new event id.
    qint64 insertEvent(qint64 contentId, ClipEventType type, qint64 time, const std::optional<QString>& appBundle,
                       const std::optional<QString>& appName, const std::optional<QString>& windowTitle,
                       const QString& externalId, const std::optional<QString>* sealedTitle = nullptr);
    // Stores the bundle's icon unless one was stored less than 24 hours
    // before updatedAt: the given bytes, else the icon the provider finds.
    void refreshAppIcon(const QString& bundleId, const std::optional<QByteArray>& importedIconData, qint64 updatedAt);
    std::optional<QByteArray> resolveAppIconData(const QString& bundleId,
                                                 const std::optional<QByteArray>& importedIconData);
    std::optional<qint64> appIconUpdatedAt(const QString& bundleId);
    void upsertAppIcon(const QString& bundleId, const QByteArray& iconData, qint64 updatedAt);
    // The trimmed id, else a new lower-case UUID.
    static QString makeExternalId(const std::optional<QString>& eventExternalId);

    // Events of stored contents, extracted text, sensitivity.
    ClipImportEventWriteResult recordEventForExistingContentImpl(ClipEventType type, const RecordEventRequest& request,
                                                                 TransactionScope transaction,
                                                                 const std::optional<QString>* sealedTitle = nullptr);
    bool attachExtractedTextImpl(qint64 contentId, const QString& text);
    void setContentSensitiveImpl(qint64 contentId, bool isSensitive);

    // Migration stream (ClipStoreMigrationStream.cpp).
    class MigrationPayloadOpener;
    // What one pass keeps between contents.
    struct MigrationPassState {
        QHash<QString, QByteArray> iconCache;  // opened icons by bundle identifier ("" for none)
        QSet<QString> failedIconKeys;          // icons that did not open, never tried again
        qint64 skipped = 0;
        qint64 requiredFailures = 0;
    };
    // The captured context, else one made now from the vault. Throws
    // EncryptionError::locked for encrypted mode without a key. Any thread.
    MigrationExportCryptoContext currentMigrationExportCryptoContext() const;
    void storeMigrationExportCounts(qint64 skipped, qint64 requiredFailures);
    qint64 streamMigrationClipsImpl(const std::function<void(const MigratableClip&)>& handler,
                                    const MigrationExportCryptoContext& cryptoContext);
    QList<MigratableEvent> loadMigrationEvents(qint64 contentId, SQLiteStatement& statement,
                                               MigrationPayloadOpener& opener, MigrationPassState& pass);
    QList<MigratableRichType> loadMigrationRichTypes(qint64 contentId, SQLiteStatement& statement,
                                                     MigrationPayloadOpener& opener, MigrationPassState& pass);
    // Strict UTF-8: none for bytes that are not.
    static std::optional<QString> strictUtf8(const QByteArray& bytes);

    // Batch import: one record through a writer on this store.
    ImportClipResult importClipImpl(const MigratableClip& clip, qint64 fallbackTime,
                                    const ClipImportPreparation* preparation = nullptr,
                                    MigratableEventSource* moreEvents = nullptr);

    // ===== History lists, list items, deletion and pruning (store queue) =====

    // One list row's values, decoded and unsealed (see buildClipListItem).
    struct ClipListRow {
        qint64 eventId = 0;
        qint64 contentId = 0;
        ClipEventType eventType = ClipEventType::copy;
        qint64 eventTime = 0;
        std::optional<QString> previewText;
        std::optional<QString> fullText;
        bool hasImage = false;
        bool hasFiles = false;
        // Paths of a file clip whose preview holds only the first of them.
        std::optional<qsizetype> fileCount;
        std::optional<QUrl> imageURL;
        std::optional<QUrl> imageThumbnailURL;
        std::optional<QString> appBundle;
        std::optional<QString> appName;
        std::optional<QByteArray> appIconData;
        std::optional<qint64> lastCopiedAt;
        std::optional<qint64> lastPastedAt;
        qint64 lastActivityAt = 0;
        bool isSensitive = false;
        bool isFullyHydrated = false;
    };

    // prepare() for reads that answer a failure with an empty result: a
    // failed prepare is logged (code 5, operation and SQL) and gives none.
    std::optional<SQLiteStatement> prepareOrLog(const char* sql, const char* operation);
    // Light rows of every SQLITE_ROW of statement; a row whose event type is
    // neither copy nor paste is left out. Throws (requireDone, operation)
    // when the rows end with anything but SQLITE_DONE.
    QList<ClipListItem> readListRows(SQLiteStatement& statement, const char* operation);
    QList<ClipListItem> fetchContextSegment(ContextSide side, qint64 eventId, qint64 eventTime, int limit,
                                            const EventTypeFilter& typeFilter, const char* filterSQL);
    // The full text, unsealed (stored bytes when they do not open); none
    // without a text or for bytes that are not UTF-8. Throws code 2 when the
    // read cannot be prepared, and the step error when it cannot be run.
    std::optional<QString> getContentTextImpl(qint64 contentId);

    // One ClipListItem from a list row (ClipStoreListRow.h); the full text
    // and the icon are read for a full row only. None only for an event type
    // other than copy or paste. Never throws.
    std::optional<ClipListItem> buildClipListItem(const SQLiteStatement& statement, ListRowHydration hydration);
    // Titles, texts and file references of a decoded row; the folder check
    // only for fully hydrated rows.
    ClipListItem makeClipListItem(const ClipListRow& row);
    // The paths in a file clip's full text, counted once per content; none
    // when the text cannot be read.
    std::optional<qsizetype> fileCountOf(qint64 contentId);
    // Whether the file is a folder, asked once per standardized path and
    // remembered (the map is emptied when it reaches 2048 entries). False for
    // none and when the file system cannot say.
    bool isDirectoryFromCache(const std::optional<QUrl>& url);

    struct DeleteContentResult {
        std::optional<qint64> eventCount;  // none when it could not be counted
        QSet<QString> appKeys;
        std::vector<QString> blobPaths;  // made by blobFilePath
    };
    struct PruneCandidate {
        qint64 eventId = 0;
        qint64 contentId = 0;
    };
    struct PruneApplyResult {
        std::vector<qint64> removedContentIds;  // ascending
        QSet<QString> appKeys;
        std::vector<QString> blobPaths;  // made by blobFilePath
    };

    // Deletes the content's full-text rows and its row (the schema's cascades
    // take its texts, image row, events and rich types) in a transaction of
    // its own, or inside the caller's when inTransaction. Throws.
    DeleteContentResult deleteContentImpl(qint64 contentId, TransactionScope transaction);
    std::optional<qint64> countEventsForContentImpl(qint64 contentId);
    // The remembered event count, else counted and remembered; none when it
    // cannot be counted.
    std::optional<qint64> getEventCountImpl();
    PruneResult pruneEventsImpl(qint64 olderThan);
    std::vector<PruneCandidate> fetchEventsOlderThanForPrune(qint64 cutoffTime);
    // candidates: the events older than cutoffTime.
    PruneApplyResult applyPruneCandidates(const std::vector<PruneCandidate>& candidates, qint64 cutoffTime,
                                          std::optional<qint64> previousEventCount);
    void resetPruneTempTables(const std::vector<qint64>& eventIds, const std::vector<qint64>& contentIds);
    // Around a deletion of a large share of the events, inside its
    // transaction: the indexes it does not read go, and are made again
    // from the rows left.
    void dropEventIndexesForBulkDeletion();
    void recreateEventIndexesAfterBulkDeletion();
    void dropContentIndexesForBulkDeletion();
    void recreateContentIndexesAfterBulkDeletion();
    // Empties table and inserts ids in statements of at most
    // pruneIdBatchSize parameters.
    void insertTempIDs(SqlIdentifier table, SqlIdentifier column, const std::vector<qint64>& ids);
    void recomputePrunedContentAggregates();
    void markPruneOrphanContentIDs();
    std::vector<qint64> loadPruneOrphanContentIDs();
    // The applications of the events older than cutoffTime.
    QSet<QString> fetchPruneAppSuggestionKeys(qint64 cutoffTime);
    std::vector<QString> collectPruneOrphanBlobPaths();
    void deletePruneOrphanContents(const std::vector<qint64>& orphanIds);
    // The full-text rows of a large prune's orphans are taken out after it,
    // in idle-time steps: the content ids from first to end (exclusive) are
    // still to be looked at. Kept in schema_meta, so that a cleanup cut short
    // goes on after the next open.
    struct FullTextCleanup {
        qint64 first = 0;
        qint64 end = 0;
    };
    std::optional<FullTextCleanup> pendingFullTextCleanup();
    // Inside the prune's transaction: adds the orphans' ids to the cleanup.
    void scheduleFullTextCleanup(qint64 firstOrphan, qint64 lastOrphan);
    // Writes what is left of the cleanup, or ends it when nothing is.
    void saveFullTextCleanup(const FullTextCleanup& cleanup);
    // One step of the cleanup, in a transaction of its own, looking at up to
    // `rows` full-text rows: false when there was none to make. Never
    // throws; a failed step is tried again after the next open.
    static constexpr qsizetype minFullTextCleanupStepRows = 64;
    static constexpr qsizetype maxFullTextCleanupStepRows = 16384;
    bool continueFullTextCleanup(qsizetype rows = maxFullTextCleanupStepRows);
    qsizetype fullTextCleanupStepRows_ = 1024;  // adapted to the step's target time
    bool fullTextCleanupScheduled_ = false;     // by the running prune
    // Removes the full-text rows of one content (none exist for an id whose
    // rowid range does not fit in 64 bits).
    void deleteContentFTSRows(SQLiteStatement& deleteRange, qint64 contentId);
    // Removes blob files after a commit. Only paths that blobFilePath makes
    // for a valid name in the blob folder are touched; missing files are
    // skipped and failures logged. Never throws.
    void removeBlobFiles(const std::vector<QString>& paths);

    // ===== Search (store queue) =====

    // Texts as search compares them, by content id, for one call: lower-cased
    // (normalizeForSearch) and composed (NFC), so that canonically equivalent
    // spellings of a term and a text meet.
    using SearchTextCache = QHash<qint64, QString>;

    // How a preparation may stop at the page it is made for: rows is the
    // page's limit (0: never, the whole preparation), and isSettled, called
    // after each verified content with what is verified so far and that
    // content's sort key, says whether the page is settled there.
    struct PageSettling {
        int rows = 0;
        std::function<bool(const SearchPreparedContext& verified, qint64 sortKey)> isSettled;
        // A stopped preparation of the same search that this one goes on
        // from: its verified contents are taken as they are, and the way
        // through the contents starts after the last of them. None: from the
        // newest content.
        const SearchPreparedContext* goesOnFrom = nullptr;
    };

    // The preparation without the queue hop, sharing the caller's per-call
    // cache and text look-up (none: reads fall back to getContentTextImpl).
    // With pageRows it may stop once the page of that many rows after
    // pageAfter (none: the first page) is settled; with goesOnFrom, a
    // stopped preparation of the same plan, modes and limit, it goes on
    // from where that one stopped.
    SearchPreparedContext prepareSearchContextImpl(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                   ClipFilterMode filterMode, int verificationLimit,
                                                   SearchTextCache& textCache, SQLiteStatement* textLookupStatement,
                                                   const SearchExecutionContext* execution, int pageRows = 0,
                                                   const std::optional<SearchEventCursor>& pageAfter = std::nullopt,
                                                   const SearchPreparedContext* goesOnFrom = nullptr);
    SearchPreparedContext prepareSearchContextFromFTSCandidates(const SearchQueryPlan& plan,
                                                                const QSet<int>& preparedTextClauseIndexes,
                                                                ClipSortMode sortMode, ClipFilterMode filterMode,
                                                                int verificationLimit, SearchTextCache& textCache,
                                                                SQLiteStatement* textLookupStatement,
                                                                const SearchExecutionContext* execution,
                                                                const PageSettling& settling);
    // Reads stored texts in the order of the sort key, newest first, until
    // enough are verified or the first page is settled; a content for which
    // mayMatch (when given) is false is passed over unread. The texts go to
    // the store-wide cache only: no later step of a call reads them again.
    SearchPreparedContext prepareSearchContextByScanningContentTexts(
        const SearchQueryPlan& plan, const QSet<int>& preparedTextClauseIndexes, ClipSortMode sortMode,
        ClipFilterMode filterMode, int verificationLimit, SQLiteStatement* textLookupStatement,
        const SearchExecutionContext* execution, const PageSettling& settling,
        const std::function<bool(qint64 contentId)>& mayMatch = {});
    // Whether one list row satisfies the plan; context decides the clauses it
    // was prepared for, the others are tested on the content's text.
    bool matchesSearchPlan(const SearchQueryPlan& plan, const ClipListItem& item,
                           const SearchPreparedContext* preparedContext, SearchTextCache& textCache,
                           SQLiteStatement* textLookupStatement, const SearchExecutionContext* execution);
    // "SELECT data FROM content_texts WHERE content_id = ?;". Throws code 5
    // when it cannot be prepared.
    SQLiteStatement prepareContentTextLookupStatement();
    // The content's text in search form: the per-call cache, the store-wide
    // cache, the row's own texts, else the stored text ("" when there is
    // none). Throws when the stored text cannot be read.
    QString normalizedContentText(qint64 contentId, const ClipListItem* item, SQLiteStatement* textLookupStatement,
                                  SearchTextCache& textCache, const SearchExecutionContext* execution);
    // The stored text through the look-up (no text without one). Throws
    // code 6 when the step fails (other than an interrupt of a cancelled search).
    StoredSearchText fetchContentText(qint64 contentId, SQLiteStatement& lookup,
                                      const SearchExecutionContext* execution);
    SearchEventsPage searchEventsPageImpl(const SearchQueryPlan& plan, const SearchPreparedContext* providedContext,
                                          const std::optional<SearchEventCursor>& after, int limit,
                                          ClipSortMode sortMode, ClipFilterMode filterMode,
                                          const SearchExecutionContext* execution);
    // The first count rows after the cursor that match the plan under the
    // context, newest first; none when the search was cancelled.
    QList<ClipListItem> searchRowsImpl(const SearchQueryPlan& plan, const SearchPreparedContext& context,
                                       const std::optional<SearchEventCursor>& after, qsizetype count,
                                       ClipSortMode sortMode, ClipFilterMode filterMode, SearchTextCache& textCache,
                                       SQLiteStatement* textLookupStatement, const SearchExecutionContext* execution);
    // Whether the copies and pastes of contentIds after the cursor (of the
    // sort's event type) that are newer than sortKey number at least count,
    // read from the events' content index alone; false when the search was
    // cancelled.
    bool hasEventsNewerThan(const std::vector<qint64>& contentIds, qint64 sortKey, qsizetype count,
                            const std::optional<SearchEventCursor>& after, ClipSortMode sortMode,
                            const SearchExecutionContext* execution);
    // An event proposed by its content's index, before its row is read.
    struct ProposedEvent {
        qint64 eventId = 0;
        int eventType = 0;
        qint64 eventTime = 0;
    };
    // The events of contentIds (duplicates count once) after the cursor and
    // of the sort's event type, at most limit, newest first; none when the
    // search was cancelled.
    std::optional<std::vector<ProposedEvent>> fetchEventsOfContents(const std::vector<qint64>& contentIds,
                                                                     const std::optional<SearchEventCursor>& after,
                                                                     int limit, ClipSortMode sortMode,
                                                                     const SearchExecutionContext* execution);
    struct SearchCandidateBatch {
        qsizetype rowsRead = 0;                    // rows proposed, skipped ones included
        std::optional<SearchEventCursor> lastRow;  // position of the last of them
    };
    // One batch of at most limit proposed rows after the cursor, newest
    // first: the events of the verified contents (their ids, and the same as
    // a JSON array, empty for none) and the events whose application may match one of
    // appClauses. Each row is built and handed to visit as it is read;
    // visit returns false to end the batch there. Where only verified
    // contents propose rows and admits is set, an event whose application
    // name is stored is first handed to admits with only its id, content and
    // application set, and is built whole only when admits returns true.
    SearchCandidateBatch fetchSearchCandidateEvents(const std::vector<qint64>& verifiedContentIds,
                                                    const QByteArray& verifiedContentIdsJSON,
                                                    const QList<SearchQueryClause>& appClauses,
                                                    const std::optional<SearchEventCursor>& after, int limit,
                                                    ClipSortMode sortMode, ClipFilterMode filterMode,
                                                    const SearchExecutionContext* execution,
                                                    const std::function<bool(const ClipListItem&)>& admits,
                                                    const std::function<bool(const ClipListItem&)>& visit);
    QList<SearchAppSuggestion> fetchSearchAppSuggestionsImpl(const QString& filter, int limit);

    SerialQueue dbQueue_;  // first: everything below is used on it
    // Steady-clock time of the latest call into the store, from any thread.
    std::atomic<std::int64_t> lastActivity_{0};
    std::unique_ptr<ClipStoreMaintenance> maintenance_;  // stopped before the connection closes
    std::shared_ptr<EncryptionManaging> encryptionManager_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<SQLiteStatementCache> statementCache_;  // emptied before db_ closes
    QString blobsDir_;
    BlobFolderUse blobFolderUse_;  // the sweep runs only while this store is the folder's one user
    std::shared_ptr<BlobSweep> blobSweep_;  // the sweep begun at open; stopped when the connection closes
    // Shared by each blob file written off the queue (a thumbnail backfill)
    // until it has its name: a sweep step, which takes it alone, would take
    // its temporary file for one a crash left.
    std::shared_mutex offQueueBlobWrites_;
    std::function<void()> beforeBackfillReplace_;  // tests: runs just before a backfill's rename
    mutable NormalizedTextCache normalizedTextCache_;
    std::vector<std::function<void()>> postCommitSteps_;
    bool transactionRunning_ = false;
    // The first error that found the file damaged; refuses every later transaction.
    mutable std::optional<ClipStoreError> damagedHistoryError_;
    std::atomic<bool> stopRequested_{false};  // stopLongWork() was called
    // Remembered number of event rows; none until counted, and after a failed write.
    std::optional<qint64> cachedEventCount_;
    // Blob files written inside the running transaction; removed on rollback.
    std::vector<QString> pendingBlobPaths_;
    // Full-text rows held back by runImportTransaction, and their text's size.
    std::optional<std::vector<DeferredFullTextRow>> deferredFullText_;
    qsizetype deferredFullTextBytes_ = 0;
    // Full-text rows of committed copies not yet written (holdBackFullText).
    std::vector<DeferredFullTextRow> heldBackFullText_;
    qsizetype heldBackFullTextBytes_ = 0;
    // Large texts being indexed in slices, oldest first (indexLargeTextLater).
    struct PendingFullText {
        qint64 contentId = 0;
        std::optional<QString> text;  // normalized; none: read from the stored text by the first slice
        QStringList chunks;
        qsizetype next = -1;  // the first chunk not written; -1 before the first slice
    };
    std::deque<PendingFullText> pendingFullText_;
    // Shared with a queued slice: the store may be gone when it runs, after
    // the connection closed.
    struct FullTextSlices {
        ClipStore* store = nullptr;
        bool queued = false;
        bool merging = false;  // the next item is a merge step
        qsizetype chunks = 2;  // what the next slice writes
    };
    std::shared_ptr<FullTextSlices> fullTextSlices_;
    // Puts each slice and merge step on the queue (tests hold them back).
    std::function<void(std::function<void()>)> postFullTextSlice_;
    std::mutex onPutOffIndexingDoneLock_;
    std::function<void()> onPutOffIndexingDone_;  // guarded by onPutOffIndexingDoneLock_
    // Application index writes held back by runImportTransaction, by key.
    std::optional<QHash<QString, AppSuggestionRecord>> deferredAppSuggestions_;
    // Set from the caller's thread, read by the export stream on the queue,
    // wiped on vault lock from the main thread.
    mutable std::mutex migrationExportLock_;
    std::optional<MigrationExportCryptoContext> migrationExportCryptoContext_;
    qint64 migrationExportSkippedPayloadCount_ = 0;          // guarded by migrationExportLock_
    qint64 migrationExportRequiredPayloadFailureCount_ = 0;  // guarded by migrationExportLock_
    // True while the migration stream's handler runs (store queue only).
    bool migrationCallbackRunning_ = false;
    std::shared_ptr<const AppIconProviding> appIconProvider_;
    // Whether a standardized file path is a folder, asked once per path.
    QHash<QString, bool> fileDirectoryFlagCache_;
    // Path counts of file clips longer than their preview, by content.
    QHash<qint64, qsizetype> fileCountCache_;
};

}  // namespace kavra
