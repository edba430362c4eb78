#pragma once

#include "Platform/CostCache.h"
#include "Platform/SerialQueue.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStoreError.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace kavra {

class SQLiteStatement;

// A table name known when the program is compiled. Only such names are ever
// put together into SQL text; every value is bound as a parameter.
struct SqlIdentifier {
    consteval SqlIdentifier(const char* identifier) : name(identifier) {}
    const char* name;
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
class ClipStore final {
public:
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
    static constexpr std::size_t normalizedTextCacheCostLimit = 32 * 1024 * 1024;
    // Event ids per statement when collecting application keys.
    static constexpr qsizetype appKeyBatchSize = 800;

    // Opens (creating when absent) the database at databasePath and makes sure
    // the blob folder exists. Missing folders are created 0700 and a new
    // database file 0600 (its -wal and -shm files follow that mode). Then, on
    // the store queue: WAL, synchronous NORMAL and foreign keys; the SQL
    // functions; a check that FTS5 with the trigram tokenizer is available;
    // the schema at version 7 (upgrading older files; a newer file is never
    // upgraded) and the application index.
    // Throws std::filesystem::filesystem_error when a folder cannot be
    // created, ClipStoreError code 1 when SQLite cannot open the file, and the
    // ClipStoreError of the first failing statement otherwise (code 4 at the
    // first pragma for a file that is not a database). encryptionManager must
    // not be null.
    ClipStore(const QString& databasePath, const QString& blobsDirectory,
              std::shared_ptr<EncryptionManaging> encryptionManager);

    // Closes the connection on the store queue.
    ~ClipStore();

    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    const QString& blobsDirectory() const { return blobsDir_; }

    // Cache of lower-cased full texts by content id, cost = UTF-8 byte
    // count, 32 MiB in all. Any thread; never fails.
    void cacheNormalizedText(const QString& text, qint64 contentId);
    std::optional<QString> cachedNormalizedText(qint64 contentId) const;
    void invalidateNormalizedTextCache(qint64 contentId);
    void invalidateNormalizedTextCache(const std::vector<qint64>& contentIds);
    // Empties the cache: decrypted texts must not outlive the vault's key.
    void handleVaultLock();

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

    // True for "enc:v1:" followed by strict, padded Base64 of at least 28
    // bytes (a sealed box of an empty message). Pure; any thread.
    static bool encryptedPreviewStorageLooksValid(QByteArrayView stored);

private:
    friend class ClipStoreTestAccess;

    // Runs body on the store queue and returns its result or rethrows.
    template <typename Body>
    auto onQueue(Body&& body) {
        return dbQueue_.sync(std::forward<Body>(body));
    }

    // Everything below runs on the store queue.

    // Connection.
    void open(const QString& databasePath);
    void closeConnection();
    void registerSQLiteFunctions();
    void verifyFullTextSupport();

    // Statements. Errors are ClipStoreError with the codes of ClipStoreErrorCode.
    void execute(const char* sql);
    SQLiteStatement prepare(const char* sql, int code, const char* operation);
    void prepareAndStep(const char* sql, const std::function<void(SQLiteStatement&)>& binder);
    // "<operation> [status=<status>]: <SQLite message> | SQL: <sql>"; the
    // message part only when the connection has a non-empty one, the SQL part
    // only when sql is given.
    ClipStoreError makeSQLiteError(int code, int status, const QString& operation, const char* sql = nullptr) const;
    void logSQLiteFailure(int code, int status, const QString& operation, const char* sql = nullptr) const;

    // BEGIN IMMEDIATE, body, COMMIT. On any failure after the BEGIN (the
    // COMMIT's included) runs ROLLBACK, whose own error is dropped, discards
    // the registered post-commit steps and rethrows the first error. After
    // the COMMIT runs the post-commit steps in order; their failures are
    // only logged.
    void runTransaction(const std::function<void()>& body);
    // Registers a step to run once the transaction of runTransaction has
    // committed; outside any transaction runs it at once. Inside a transaction
    // begun otherwise throws std::logic_error.
    void afterCommit(std::function<void()> step);

    // Schema and upgrades.
    void createSchema();
    int schemaUserVersion();
    void setSchemaUserVersion(int version);
    bool tableExists(const QString& name);
    bool columnExists(SqlIdentifier table, const QString& column);
    void applySchemaMigrationsIfNeeded();
    void recomputeEventAppKeysUsingExactNormalization();
    void rebuildContentFTSWithDeterministicRowIDs();
    void rebuildPlainContentFTSRows();
    qint64 rowCount(SqlIdentifier table);

    // Full-text rows of one content: replaces its rowid range with the chunks
    // of text (already lower-cased); in encrypted mode only removes them.
    // Refuses (code 6) an id whose rowid range would not fit in 64 bits.
    void indexContentText(qint64 contentId, const QString& text);

    // Application index.
    void upsertAppSuggestion(const std::optional<QString>& appBundle, const std::optional<QString>& appName,
                             qint64 lastUsed);
    void upsertAppSuggestionRecord(const AppSuggestionRecord& record);
    void replaceAppFTSRecord(const AppSuggestionRecord& record);
    std::optional<AppSuggestionRecord> persistedAppSuggestionRecord(const QString& appKey);
    std::optional<AppSuggestionRecord> latestEventBackedAppSuggestionRecord(const QString& appKey);
    QSet<QString> fetchAppSuggestionKeys(qint64 contentId);
    QSet<QString> fetchAppSuggestionKeys(const std::vector<qint64>& eventIds);
    void refreshAppSuggestions(const QSet<QString>& keys);
    void refreshAppSuggestionsAfterCommittedWrite(const QSet<QString>& keys);
    void rebuildAppSuggestionsFromEvents();
    void rebuildAppFTSIfNeeded();

    SerialQueue dbQueue_;  // first: everything below is used on it
    std::shared_ptr<EncryptionManaging> encryptionManager_;
    sqlite3* db_ = nullptr;
    QString blobsDir_;
    mutable CostCache<qint64, QString> normalizedTextCache_;  // a read refreshes its entry
    std::vector<std::function<void()>> postCommitSteps_;
    bool transactionRunning_ = false;
};

}  // namespace kavra
