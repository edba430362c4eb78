#pragma once

// Helpers of the store's tests: a second connection to inspect and prepare
// database files, fixture loading, schema and data dumps, a vault double in
// encrypted mode, and access to the store's queue-internal routines.

#include "Services/Storage/ClipStore.h"
#include "Services/Storage/ClipStoreMaintenance.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

struct sqlite3;

namespace kavra {

// Runs the store's internal routines on its queue, as its operations do.
class ClipStoreTestAccess {
public:
    explicit ClipStoreTestAccess(ClipStore& store) : store_(store) {}

    template <typename Body>
    auto onQueue(Body&& body) {
        return store_.onQueue(std::forward<Body>(body));
    }

    // Each of these enters the store queue once.
    void execute(const char* sql);
    // What the connection's page cache holds.
    qint64 pageCacheBytes() {
        return store_.onQueue([&] {
            int used = 0;
            int highwater = 0;
            sqlite3_db_status(store_.db_, SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0);
            return qint64(used);
        });
    }
    // The first column of each row of sql with the given values bound, as text
    // ("NULL" for NULL); a statement that fails throws.
    QStringList query(const char* sql, const QVariantList& values = {});
    // Text of the first column by its byte length; none for NULL.
    std::optional<QString> queryText(const char* sql, const QVariantList& values = {});
    void runTransaction(const std::function<void()>& body);
    void indexContentText(qint64 contentId, const QString& text);
    void upsertAppSuggestion(const std::optional<QString>& bundle, const std::optional<QString>& name, qint64 time);
    QSet<QString> fetchAppSuggestionKeys(qint64 contentId);
    QSet<QString> fetchAppSuggestionKeys(const std::vector<qint64>& eventIds);
    void refreshAppSuggestionsAfterCommittedWrite(const QSet<QString>& keys);
    // Sweeps the blob folder from its start, as at open, as far as it goes
    // now; true while some of it is left for a later turn.
    bool sweepBlobFiles() {
        return store_.onQueue([&] {
            ClipStore::BlobSweep sweep;
            return store_.continueBlobSweep(sweep, std::numeric_limits<qsizetype>::max());
        });
    }
    std::size_t normalizedTextCacheCost() const { return store_.normalizedTextCache_.totalCost(); }
    // Tries at cutting the log to nothing so far.
    int logCutTries() const { return store_.maintenance_->logCutTries(); }
    // Whether the captured export context still holds a copy of the key.
    bool holdsMigrationExportKey() const {
        const std::lock_guard guard(store_.migrationExportLock_);
        return store_.migrationExportCryptoContext_ && store_.migrationExportCryptoContext_->masterKey;
    }

    // Only inside onQueue or runTransaction bodies.
    void executeOnQueue(const char* sql) { store_.execute(sql); }
    qint64 int64OnQueue(const char* sql);
    void afterCommitOnQueue(std::function<void()> step) { store_.afterCommit(std::move(step)); }
    ClipStoreError prepareErrorOnQueue(const char* sql);
    sqlite3* connectionOnQueue() const { return store_.db_; }

private:
    ClipStore& store_;
};

}  // namespace kavra

namespace kavra::test {

// A plain SQLite connection of the test's own to a database file.
class Database {
public:
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs a script of statements; a failure fails the test with SQLite's message.
    void exec(const QString& sql);
    // Every row of sql, its columns joined by "|", NULL as "NULL", blobs as x'hex'.
    QStringList rows(const QString& sql, const QVariantList& values = {});
    // The first column of the first row; an invalid QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    int userVersion() { return scalar(QStringLiteral("PRAGMA user_version;")).toInt(); }

private:
    SQLiteStatement prepare(const QString& sql, const QVariantList& values);

    sqlite3* db_ = nullptr;
};

// The structure of a database: user_version, and for each table its columns,
// indexes and foreign keys, each index's statement and each virtual table's
// statement. Table statements' whitespace is left out: only their structure counts.
QString schemaDump(Database& db);
// Every row of every table of the store (full-text tables by rowid), in order.
QString dataDump(Database& db);

QString fixturePath(const QString& name);
QString readFixture(const QString& name);
// Creates a database file at path from a fixture script.
void loadFixture(const QString& name, const QString& path);

// A vault in encrypted mode without a key (locked): sealing and opening fail.
std::shared_ptr<EncryptionManaging> lockedEncryptedVault();
std::shared_ptr<EncryptionManaging> plainVault();

}  // namespace kavra::test
