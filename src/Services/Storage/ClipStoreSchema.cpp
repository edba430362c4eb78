// The history database's tables, indexes and version, the upgrades that bring
// an older file to the current version, and the rebuilds they use.
#include "Services/Storage/ClipStore.h"

#include "Services/Search/SearchNormalization.h"
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kavra {
namespace {

constexpr const char* createContentsSQL =
    "CREATE TABLE IF NOT EXISTS contents (\n"
    "    content_id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    kind INTEGER NOT NULL,\n"
    "    hash BLOB NOT NULL UNIQUE,\n"
    "    created_at INTEGER NOT NULL,\n"
    "    last_copied_at INTEGER,\n"
    "    last_pasted_at INTEGER,\n"
    "    last_activity_at INTEGER NOT NULL,\n"
    "    copy_count INTEGER NOT NULL DEFAULT 0,\n"
    "    paste_count INTEGER NOT NULL DEFAULT 0,\n"
    "    preview_text TEXT,\n"
    "    has_text INTEGER NOT NULL,\n"
    "    has_image INTEGER NOT NULL,\n"
    "    has_rich INTEGER NOT NULL DEFAULT 0,\n"
    "    has_files INTEGER NOT NULL DEFAULT 0,\n"
    "    is_sensitive INTEGER NOT NULL DEFAULT 0\n"
    ");";

constexpr const char* createContentTextsSQL =
    "CREATE TABLE IF NOT EXISTS content_texts (\n"
    "    content_id INTEGER PRIMARY KEY REFERENCES contents(content_id) ON DELETE CASCADE,\n"
    "    data BLOB NOT NULL\n"
    ");";

constexpr const char* createContentImagesSQL =
    "CREATE TABLE IF NOT EXISTS content_images (\n"
    "    content_id INTEGER PRIMARY KEY REFERENCES contents(content_id) ON DELETE CASCADE,\n"
    "    image_path TEXT NOT NULL,\n"
    "    thumb_path TEXT\n"
    ");";

constexpr const char* createEventsSQL =
    "CREATE TABLE IF NOT EXISTS events (\n"
    "    event_id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    content_id INTEGER NOT NULL REFERENCES contents(content_id) ON DELETE CASCADE,\n"
    "    event_type INTEGER NOT NULL,\n"
    "    event_time INTEGER NOT NULL,\n"
    "    app_bundle TEXT,\n"
    "    app_name TEXT,\n"
    "    window_title TEXT,\n"
    "    external_id TEXT,\n"
    "    app_key TEXT\n"
    ");";

constexpr const char* createAppIconsSQL =
    "CREATE TABLE IF NOT EXISTS app_icons (\n"
    "    bundle_id TEXT PRIMARY KEY,\n"
    "    icon_data BLOB NOT NULL,\n"
    "    updated_at INTEGER NOT NULL\n"
    ");";

constexpr const char* createAppsSQL =
    "CREATE TABLE IF NOT EXISTS apps (\n"
    "    app_key TEXT PRIMARY KEY,\n"
    "    bundle_id TEXT,\n"
    "    app_name TEXT NOT NULL,\n"
    "    last_used INTEGER NOT NULL,\n"
    "    search_text TEXT NOT NULL\n"
    ");";

constexpr const char* createSchemaMetaSQL =
    "CREATE TABLE IF NOT EXISTS schema_meta (\n"
    "    key TEXT PRIMARY KEY,\n"
    "    value TEXT NOT NULL\n"
    ");";

constexpr const char* createContentFTSSQL =
    "CREATE VIRTUAL TABLE IF NOT EXISTS content_fts USING fts5(content_id UNINDEXED, chunk_idx UNINDEXED, text, "
    "tokenize = 'trigram');";

constexpr const char* createAppFTSSQL =
    "CREATE VIRTUAL TABLE IF NOT EXISTS app_fts USING fts5(app_key UNINDEXED, text, tokenize = 'trigram');";

constexpr const char* createContentRichTypesSQL =
    "CREATE TABLE IF NOT EXISTS content_rich_types (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    content_id INTEGER NOT NULL REFERENCES contents(content_id) ON DELETE CASCADE,\n"
    "    item_index INTEGER NOT NULL DEFAULT 0,\n"
    "    type_id TEXT NOT NULL,\n"
    "    data BLOB NOT NULL,\n"
    "    data_size INTEGER NOT NULL,\n"
    "    UNIQUE(content_id, item_index, type_id)\n"
    ");";

// In this order; the rich-types index follows its table, created last.
constexpr const char* createIndexSQL[] = {
    "CREATE INDEX IF NOT EXISTS idx_contents_last_copied   ON contents(last_copied_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_contents_last_pasted   ON contents(last_pasted_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_contents_last_activity ON contents(last_activity_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_events_time_id_asc ON events(event_time ASC, event_id ASC);",
    "CREATE INDEX IF NOT EXISTS idx_events_content_type_time ON events(content_id, event_type, event_time DESC);",
    "CREATE INDEX IF NOT EXISTS idx_events_app_bundle_time ON events(app_bundle, event_time DESC);",
    "CREATE INDEX IF NOT EXISTS idx_events_app_key_time ON events(app_key, event_time DESC, event_id DESC);",
    "CREATE INDEX IF NOT EXISTS idx_apps_last_used ON apps(last_used DESC);",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_events_external_id ON events(external_id) WHERE external_id IS NOT NULL;",
    "CREATE INDEX IF NOT EXISTS idx_app_icons_updated_at ON app_icons(updated_at DESC);",
};
constexpr const char* createRichTypesIndexSQL =
    "CREATE INDEX IF NOT EXISTS idx_rich_types_content ON content_rich_types(content_id);";

// Beyond the version-7 indexes: history pages filtered to images walk events
// by time and need each event's type and content without reading its row, and
// a cheap test of whether that content is an image. Created at every open, so
// files written without them gain them; they hold no data of their own and
// other readers of version 7 ignore them, so the version stays 7.
constexpr const char* createListIndexSQL[] = {
    "CREATE INDEX IF NOT EXISTS idx_events_time_id_type_content ON events(event_time, event_id, event_type, "
    "content_id);",
    "CREATE INDEX IF NOT EXISTS idx_contents_image_ids ON contents(content_id) WHERE has_image = 1;",
};

// Older files' keys, approximated in SQL (ASCII lower-casing, spaces trimmed);
// the next step replaces every key with the exact rule.
constexpr const char* approximateAppKeysSQL =
    "UPDATE events SET app_key = CASE\n"
    "    WHEN NULLIF(TRIM(app_bundle), '') IS NOT NULL THEN 'bundle:' || lower(TRIM(app_bundle))\n"
    "    ELSE 'name:' || lower(TRIM(app_name))\n"
    "END WHERE app_key IS NULL OR length(app_key) = 0;";

constexpr const char* selectEventsForAppKeysSQL =
    "SELECT event_id, app_bundle, app_name, app_key\n"
    "FROM events\n"
    "WHERE app_key IS NOT NULL\n"
    "   OR NULLIF(TRIM(app_bundle), '') IS NOT NULL\n"
    "   OR NULLIF(TRIM(app_name), '') IS NOT NULL;";
constexpr const char* updateEventAppKeySQL = "UPDATE events SET app_key = ? WHERE event_id = ?;";

constexpr const char* deleteContentFTSRangeSQL = "DELETE FROM content_fts WHERE rowid >= ? AND rowid < ?;";
constexpr const char* insertContentFTSSQL =
    "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) VALUES (?, ?, ?, ?);";

}  // namespace

// The indexes that a bulk deletion neither reads nor needs until it ends,
// with their definitions (the ones above, in order).
struct BulkDeletionIndex {
    const char* name;
    const char* createSQL;
};
constexpr BulkDeletionIndex bulkDeletionEventIndexes[] = {
    {"idx_events_time_id_asc", createIndexSQL[3]},
    {"idx_events_app_bundle_time", createIndexSQL[5]},
    {"idx_events_app_key_time", createIndexSQL[6]},
    {"idx_events_external_id", createIndexSQL[8]},
    {"idx_events_time_id_type_content", createListIndexSQL[0]},
};

void ClipStore::dropEventIndexesForBulkDeletion() {
    for (const BulkDeletionIndex& index : bulkDeletionEventIndexes)
        execute((std::string("DROP INDEX IF EXISTS ") + index.name + ";").c_str());
}

void ClipStore::recreateEventIndexesAfterBulkDeletion() {
    for (const BulkDeletionIndex& index : bulkDeletionEventIndexes) execute(index.createSQL);
}

// The contents' sort keys, which a bulk prune rewrites for the contents that
// keep events and removes for the others: each row changed or deleted moves
// entries at pages spread over the whole history, which costs more than
// sorting the rows left once.
constexpr BulkDeletionIndex bulkDeletionContentIndexes[] = {
    {"idx_contents_last_copied", createIndexSQL[0]},
    {"idx_contents_last_pasted", createIndexSQL[1]},
    {"idx_contents_last_activity", createIndexSQL[2]},
};

void ClipStore::dropContentIndexesForBulkDeletion() {
    for (const BulkDeletionIndex& index : bulkDeletionContentIndexes)
        execute((std::string("DROP INDEX IF EXISTS ") + index.name + ";").c_str());
}

void ClipStore::recreateContentIndexesAfterBulkDeletion() {
    for (const BulkDeletionIndex& index : bulkDeletionContentIndexes) execute(index.createSQL);
}

void ClipStore::createSchema() {
    const int version = schemaUserVersion();
    const bool existedBefore = tableExists(QStringLiteral("contents")) || tableExists(QStringLiteral("events"));

    for (const char* sql :
         {createContentsSQL, createContentTextsSQL, createContentImagesSQL, createEventsSQL, createAppIconsSQL,
          createAppsSQL, createSchemaMetaSQL, createContentFTSSQL, createAppFTSSQL})
        execute(sql);

    if (version != 0 || existedBefore) {
        applySchemaMigrationsIfNeeded();
    } else {
        setSchemaUserVersion(currentSchemaVersion);
    }

    for (const char* sql : createIndexSQL) execute(sql);

    if (rowCount("apps") < 1) {
        rebuildAppSuggestionsFromEvents();
    } else {
        rebuildAppFTSIfNeeded();
    }

    execute(createContentRichTypesSQL);
    execute(createRichTypesIndexSQL);
    for (const char* sql : createListIndexSQL) execute(sql);
}

int ClipStore::schemaUserVersion() {
    SQLiteStatement statement =
        prepare("PRAGMA user_version;", ClipStoreErrorCode::prepare, "prepare schemaUserVersion");
    if (statement.step() != SQLITE_ROW) return 0;
    return statement.columnInt(0);
}

int ClipStore::schemaUserVersionBeforeWriting() {
    static constexpr const char* sql = "PRAGMA user_version;";
    int version = 0;
    const auto readVersion = [](void* out, int columns, char** values, char**) {
        if (columns > 0 && values[0]) *static_cast<int*>(out) = QByteArray(values[0]).toInt();
        return 0;
    };
    const int result = sqlite3_exec(db_, sql, readVersion, &version, nullptr);
    if (result != SQLITE_OK)
        throw makeSQLiteError(ClipStoreErrorCode::execute, result, QStringLiteral("sqlite3_exec failed"), sql);
    return version;
}

void ClipStore::setSchemaUserVersion(int version) {
    // A number we produce, never outside input.
    const std::string sql = "PRAGMA user_version = " + std::to_string(version) + ";";
    execute(sql.c_str());
}

bool ClipStore::tableExists(const QString& name) {
    SQLiteStatement statement = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1;",
                                        ClipStoreErrorCode::prepare, "prepare tableExists");
    statement.bindText(1, name);
    return nextRow(statement, "step tableExists");
}

bool ClipStore::columnExists(SqlIdentifier table, const QString& column) {
    const std::string sql = std::string("PRAGMA table_info(") + table.name + ");";
    SQLiteStatement statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare columnExists");
    while (nextRow(statement, "step columnExists")) {
        if (statement.columnText(1) == column) return true;
    }
    return false;
}

void ClipStore::applySchemaMigrationsIfNeeded() {
    int version = std::max(schemaUserVersion(), 0);
    if (version >= currentSchemaVersion) return;  // open() refuses a newer file before this

    // Each step records its version at once, so an interrupted upgrade
    // resumes at the first step that did not finish.
    if (version == 0) {
        if (!columnExists("contents", QStringLiteral("has_files")))
            execute("ALTER TABLE contents ADD COLUMN has_files INTEGER NOT NULL DEFAULT 0;");
        if (columnExists("contents", QStringLiteral("has_files")))
            execute("UPDATE contents SET has_files = has_rich WHERE COALESCE(has_files, 0) != COALESCE(has_rich, 0);");
        if (!columnExists("events", QStringLiteral("external_id")))
            execute("ALTER TABLE events ADD COLUMN external_id TEXT;");
        if (columnExists("events", QStringLiteral("external_id")))
            execute(
                "UPDATE events SET external_id = lower(hex(randomblob(16))) "
                "WHERE external_id IS NULL OR length(external_id) = 0;");
        setSchemaUserVersion(version = 1);
    }
    if (version == 1) {
        execute(createSchemaMetaSQL);
        setSchemaUserVersion(version = 2);
    }
    if (version == 2) {
        if (!columnExists("content_images", QStringLiteral("thumb_path")))
            execute("ALTER TABLE content_images ADD COLUMN thumb_path TEXT;");
        setSchemaUserVersion(version = 3);
    }
    if (version == 3) {
        if (!columnExists("events", QStringLiteral("app_key"))) execute("ALTER TABLE events ADD COLUMN app_key TEXT;");
        if (columnExists("events", QStringLiteral("app_key"))) execute(approximateAppKeysSQL);
        execute("DROP INDEX IF EXISTS idx_events_time;");
        setSchemaUserVersion(version = 4);
    }
    if (version == 4) {
        recomputeEventAppKeysUsingExactNormalization();
        rebuildAppSuggestionsFromEvents();
        setSchemaUserVersion(version = 5);
    }
    if (version == 5) {
        if (!columnExists("contents", QStringLiteral("is_sensitive")))
            execute("ALTER TABLE contents ADD COLUMN is_sensitive INTEGER NOT NULL DEFAULT 0;");
        setSchemaUserVersion(version = 6);
    }
    if (version == 6) {
        rebuildContentFTSWithDeterministicRowIDs();
        setSchemaUserVersion(version = 7);
    }
}

void ClipStore::recomputeEventAppKeysUsingExactNormalization() {
    SQLiteStatement reader = prepare(selectEventsForAppKeysSQL, ClipStoreErrorCode::prepare,
                                     "prepare recomputeEventAppKeysUsingExactNormalization");
    SQLiteStatement writer = prepare(updateEventAppKeySQL, ClipStoreErrorCode::prepare, "prepare updateEventAppKey");
    runTransaction([&] {
        while (nextRow(reader, "step recomputeEventAppKeysUsingExactNormalization")) {
            const std::optional<AppSuggestionIdentity> identity =
                appSuggestionIdentity(reader.columnOptionalText(1), reader.columnOptionalText(2));
            const std::optional<QString> newKey = identity ? std::optional(identity->appKey) : std::nullopt;
            if (newKey == reader.columnOptionalText(3)) continue;
            writer.resetAndClear();
            writer.bindText(1, newKey);
            writer.bindInt64(2, reader.columnInt64(0));
            const int result = writer.step();
            if (result != SQLITE_DONE)
                throw makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("step updateEventAppKey"),
                                      updateEventAppKeySQL);
        }
    });
}

void ClipStore::rebuildContentFTSWithDeterministicRowIDs() {
    runTransaction([&] {
        execute("DELETE FROM content_fts;");
        if (!encryptionManager_->isEncryptedMode()) rebuildPlainContentFTSRows();
    });
}

void ClipStore::rebuildPlainContentFTSRows(std::optional<qint64> after, const QSet<qint64>& skipped) {
    SQLiteStatement reader =
        prepare(after ? "SELECT content_id, data FROM content_texts WHERE content_id > ? ORDER BY content_id;"
                      : "SELECT content_id, data FROM content_texts ORDER BY content_id;",
                ClipStoreErrorCode::prepare, "prepare rebuild content_fts");
    if (after) reader.bindInt64(1, *after);
    while (nextRow(reader, "step rebuild content_fts")) {
        if (skipped.contains(reader.columnInt64(0))) continue;
        const QByteArray stored = reader.columnBlob(1);
        if (stored.isEmpty()) continue;
        QByteArray bytes;
        try {
            bytes = encryptionManager_->decryptData(stored);
        } catch (const std::exception&) {
            bytes = stored;  // text written before the vault sealed texts
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        if (decoder.hasError()) continue;
        indexContentText(reader.columnInt64(0), normalizeForSearch(text));
    }
}

qint64 ClipStore::rowCount(SqlIdentifier table) {
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table.name + ";";
    SQLiteStatement statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare rowCount");
    if (!nextRow(statement, "step rowCount")) return 0;
    return statement.columnInt64(0);
}

namespace {

void checkIndexableContentId(qint64 contentId) {
    if (contentId > ClipStore::maxIndexableContentId || contentId < ClipStore::minIndexableContentId) {
        // Its rowids would wrap into another content's range.
        throw ClipStoreError(ClipStoreErrorCode::step,
                             QStringLiteral("step indexContentText [status=%1]: content id %2 is beyond the "
                                            "full-text rowid range | SQL: %3")
                                 .arg(SQLITE_RANGE)
                                 .arg(contentId)
                                 .arg(QString::fromUtf8(insertContentFTSSQL)));
    }
}

// "<content id> <content id> ...": the large texts whose rows are being written in slices.
const QString pendingFullTextKey = QStringLiteral("full_text_pending");

}  // namespace

void ClipStore::holdBackFullText(qint64 contentId, const QString& text) {
    checkIndexableContentId(contentId);
    // A large text's words are written in slices after its commit, at a
    // quit by the next open.
    const qsizetype bytes = text.size() * qsizetype(sizeof(QChar));
    if (bytes >= largeFullTextBytes) {
        indexLargeTextLater(contentId, text);
        return;
    }
    // A copy recorded at a quit leaves its words to the next open, which
    // indexes every text newer than the index's last
    // (catchUpFullTextAfterOpen): the trigrams of a large text cost a busy
    // machine seconds that the copies still waiting to be stored need. Rows
    // held back before are few and written at the close, older than these.
    if (stopRequested_) return;
    if (heldBackFullText_.size() + 1 >= fullTextBatchRows || heldBackFullTextBytes_ + bytes >= fullTextBatchBytes) {
        writeContentFullText(contentId, text);
        return;
    }
    // Only once committed: a rolled-back copy leaves nothing to index.
    afterCommit([this, contentId, text, bytes] {
        heldBackFullText_.push_back({contentId, text});
        heldBackFullTextBytes_ += bytes;
    });
}

void ClipStore::catchUpFullText() {
    // Inside a transaction the rows wait for the next call: a rollback must
    // not take them along.
    if (heldBackFullText_.empty() || !db_ || !sqlite3_get_autocommit(db_)) return;
    try {
        runTransaction([&] { writeContentFullText({}); });
    } catch (const ClipStoreError& error) {
        // The texts are stored; the rows are written by a later call or the next open.
        qCWarning(lcClipStore, "Full-text catch-up failed: %s", qUtf8Printable(error.description()));
    }
}

void ClipStore::indexLargeTextLater(qint64 contentId, const QString& text) {
    QList<qint64> ids = pendingFullTextIds();
    ids.append(contentId);
    setPendingFullTextIds(ids);
    // At a quit the next open indexes it: the quit waits for no slice.
    if (stopRequested_) return;
    afterCommit([this, contentId, text] {
        pendingFullText_.push_back({.contentId = contentId, .text = text, .chunks = {}, .next = -1});
        queueFullTextSlice();
    });
}

void ClipStore::resumeLargeTextIndexing() {
    try {
        const QList<qint64> ids = pendingFullTextIds();
        if (ids.isEmpty()) return;
        // The at-rest pass drops every full-text row of an encrypted history.
        if (encryptionManager_->isEncryptedMode()) {
            runTransaction([&] { setPendingFullTextIds({}); });
            return;
        }
        for (const qint64 id : ids)
            pendingFullText_.push_back({.contentId = id, .text = std::nullopt, .chunks = {}, .next = -1});
        queueFullTextSlice();
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "Reading the texts left to index failed: %s", qUtf8Printable(error.description()));
    }
}

void ClipStore::queueFullTextSlice() {
    FullTextSlices& slices = *fullTextSlices_;
    if (pendingFullText_.empty() || slices.queued || stopRequested_ || !db_) return;
    slices.queued = true;
    postFullTextSlice_([slices = fullTextSlices_] {
        slices->queued = false;
        if (slices->store) slices->store->runFullTextSlice();
    });
}

void ClipStore::runFullTextSlice() {
    FullTextSlices& slices = *fullTextSlices_;
    // Every transaction begins and ends within one queue item.
    if (pendingFullText_.empty() || stopRequested_ || !db_ || !sqlite3_get_autocommit(db_)) return;
    // Each slice writes a segment of its own. The segments are merged in
    // bounded steps between the slices, as soon as a level holds a few:
    // left to FTS5's crisis merge, sixteen of them were merged at once
    // inside a slice, half a second and more.
    if (slices.merging) {
        slices.merging = mergeFullTextSegments(32);
        queueFullTextSlice();
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    // Older held-back rows go first: after a crash the next open finds those
    // of every content newer than the last one with rows.
    catchUpFullText();
    PendingFullText& pending = pendingFullText_.front();
    const qint64 firstRowId = pending.contentId * contentFTSRowIDStride;
    qsizetype next = pending.next;
    qsizetype written = 0;
    bool searchable = false;
    try {
        runTransaction([&] {
            // Deleted meanwhile: its rows went with it.
            SQLiteStatement stored = prepare("SELECT 1 FROM content_texts WHERE content_id = ?;",
                                             ClipStoreErrorCode::prepare, "prepare pending content_texts");
            stored.bindInt64(1, pending.contentId);
            const bool present = nextRow(stored, "step pending content_texts");
            stored = SQLiteStatement();
            if (!present || encryptionManager_->isEncryptedMode()) {
                next = pending.chunks.size();
            } else if (next < 0) {
                // The first slice: the chunks, and where an earlier run stopped.
                if (!pending.text)
                    pending.text = normalizeForSearch(getContentTextImpl(pending.contentId).value_or(QString()));
                pending.chunks = fullTextChunks(*pending.text);
                pending.text.reset();
                SQLiteStatement last = prepare("SELECT MAX(rowid) FROM content_fts WHERE rowid >= ? AND rowid < ?;",
                                               ClipStoreErrorCode::prepare, "prepare pending content_fts");
                last.bindInt64(1, firstRowId);
                last.bindInt64(2, firstRowId + contentFTSRowIDStride);
                next = nextRow(last, "step pending content_fts") && !last.isNull(0)
                           ? last.columnInt64(0) - firstRowId + 1
                           : 0;
            }
            SQLiteStatement insert = prepare(insertContentFTSSQL, ClipStoreErrorCode::prepare, "prepare indexContentText");
            for (; next < pending.chunks.size() && written < slices.chunks; ++next, ++written) {
                insert.resetAndClear();
                insert.bindInt64(1, firstRowId + next);
                insert.bindInt64(2, pending.contentId);
                insert.bindInt(3, int(next));
                insert.bindText(4, pending.chunks[next]);
                const int result = insert.step();
                if (result != SQLITE_DONE)
                    throw makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("step indexContentText"),
                                          insertContentFTSSQL);
            }
            if (next >= pending.chunks.size()) {
                QList<qint64> ids = pendingFullTextIds();
                ids.removeAll(pending.contentId);
                setPendingFullTextIds(ids);
                searchable = present && !encryptionManager_->isEncryptedMode();
            }
        });
    } catch (const ClipStoreError& error) {
        // It stays listed in the file: the next open tries again.
        qCWarning(lcClipStore, "Indexing a large text failed: %s", qUtf8Printable(error.description()));
        next = pending.chunks.size();
        written = 0;
        searchable = false;
    }
    if (searchable) {
        std::function<void()> announce;
        {
            const std::lock_guard lock(onPutOffIndexingDoneLock_);
            announce = onPutOffIndexingDone_;
        }
        if (announce) announce();
    }
    // Most of a slice's time is its commit, which writes the segment: the
    // next slice takes as many chunks as this one's time says fit.
    const auto took = std::chrono::steady_clock::now() - started;
    if (written > 0) {
        const double perChunk = std::chrono::duration<double>(took).count() / double(written);
        const double fit = std::chrono::duration<double>(fullTextSliceTime).count() / std::max(perChunk, 1e-6);
        slices.chunks = std::clamp<qsizetype>(qsizetype(fit), 1, 64);
        slices.merging = true;
    }
    pending.next = next;
    if (next >= pending.chunks.size()) pendingFullText_.pop_front();
    // With the last of them, the large texts' pages leave the page cache:
    // they filled it to its bound, megabytes held idle.
    if (pendingFullText_.empty()) sqlite3_db_release_memory(db_);
    queueFullTextSlice();
}

QList<qint64> ClipStore::pendingFullTextIds() {
    QList<qint64> ids;
    for (const QString& id : metaValue(pendingFullTextKey).value_or(QString()).split(u' ', Qt::SkipEmptyParts))
        ids.append(id.toLongLong());
    return ids;
}

void ClipStore::setPendingFullTextIds(const QList<qint64>& ids) {
    if (ids.isEmpty()) {
        prepareAndStep("DELETE FROM schema_meta WHERE key = ?;",
                       [](SQLiteStatement& statement) { statement.bindText(1, pendingFullTextKey); });
        return;
    }
    QStringList texts;
    for (const qint64 id : ids) texts.append(QString::number(id));
    setMetaValue(texts.join(u' '), pendingFullTextKey);
}

void ClipStore::catchUpFullTextAfterOpen() {
    if (encryptionManager_->isEncryptedMode()) return;
    // The history opens all the same: only those copies are not found by
    // words, and a damaged file refuses writes as it would at its next call.
    try {
        SQLiteStatement last = prepare("SELECT rowid FROM content_fts ORDER BY rowid DESC LIMIT 1;",
                                       ClipStoreErrorCode::prepare, "prepare last content_fts row");
        // Floor division: a negative rowid belongs to the content below.
        static_assert(contentFTSRowIDStride == 1 << 16);
        const std::optional<qint64> after =
            nextRow(last, "step last content_fts row") ? std::optional(last.columnInt64(0) >> 16) : std::nullopt;
        last = SQLiteStatement();
        SQLiteStatement newer = prepare(after ? "SELECT EXISTS(SELECT 1 FROM content_texts WHERE content_id > ?);"
                                              : "SELECT EXISTS(SELECT 1 FROM content_texts);",
                                        ClipStoreErrorCode::prepare, "prepare unindexed content_texts");
        if (after) newer.bindInt64(1, *after);
        const bool missing = nextRow(newer, "step unindexed content_texts") && newer.columnInt(0) == 1;
        newer = SQLiteStatement();
        // Large texts listed as pending are indexed in slices after the open.
        if (missing) {
            const QList<qint64> pending = pendingFullTextIds();
            runTransaction([&] { rebuildPlainContentFTSRows(after, QSet<qint64>(pending.begin(), pending.end())); });
        }
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "Indexing the newest texts failed: %s", qUtf8Printable(error.description()));
    }
}

void ClipStore::indexContentText(qint64 contentId, const QString& text) {
    checkIndexableContentId(contentId);
    if (deferredFullText_) {
        deferredFullTextBytes_ += text.size() * qsizetype(sizeof(QChar));
        deferredFullText_->push_back({contentId, text});
        // Bounded, so that an import of any size holds little of it.
        if (deferredFullTextBytes_ >= 4 * 1024 * 1024 || deferredFullText_->size() >= 1024) flushDeferredFullText();
        return;
    }
    writeContentFullText(contentId, text);
}

void ClipStore::flushDeferredFullText() {
    if (!deferredFullText_) return;
    const std::vector<DeferredFullTextRow> rows = std::exchange(*deferredFullText_, {});
    deferredFullTextBytes_ = 0;
    writeContentFullText(rows);
}

QStringList ClipStore::fullTextChunks(const QString& normalized) {
    // Composed, as search compares: a text holding one character composed
    // and another decomposed, or marks out of canonical order, is then
    // found by a term in either form. Texts without combining marks pass
    // unchanged.
    QStringList chunks = ContentIdentity::chunkText(composedSearchText(normalized), maxContentFTSChunks);
    // The trigram tokenizer stops at a NUL character; a space keeps the
    // rest of the chunk searchable (matches are verified on the stored text).
    for (QString& chunk : chunks) chunk.replace(QChar(0), QLatin1Char(' '));
    return chunks;
}

void ClipStore::writeContentFullText(qint64 contentId, const QString& text) {
    writeContentFullText(std::vector<DeferredFullTextRow>{{contentId, text}});
}

void ClipStore::writeContentFullText(const std::vector<DeferredFullTextRow>& newRows) {
    // Held-back rows go first: they are older than any given here. Those of
    // contents deleted meanwhile are left out.
    std::vector<DeferredFullTextRow> withHeldBack;
    if (!heldBackFullText_.empty()) {
        SQLiteStatement stored = prepare("SELECT content_id FROM content_texts WHERE content_id >= ?;",
                                         ClipStoreErrorCode::prepare, "prepare held-back content_texts");
        const auto oldest = std::min_element(heldBackFullText_.begin(), heldBackFullText_.end(),
                                             [](const auto& a, const auto& b) { return a.contentId < b.contentId; });
        stored.bindInt64(1, oldest->contentId);
        QSet<qint64> present;
        while (nextRow(stored, "step held-back content_texts")) present.insert(stored.columnInt64(0));
        for (const DeferredFullTextRow& row : heldBackFullText_)
            if (present.contains(row.contentId)) withHeldBack.push_back(row);
        withHeldBack.insert(withHeldBack.end(), newRows.begin(), newRows.end());
        afterCommit([this] {
            heldBackFullText_.clear();
            heldBackFullTextBytes_ = 0;
        });
    }
    const std::vector<DeferredFullTextRow>& rows = heldBackFullText_.empty() ? newRows : withHeldBack;

    // A content listed twice keeps its last text.
    QHash<qint64, qsizetype> last;
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) last.insert(rows[size_t(i)].contentId, i);

    // Every statement on the full-text table first writes out the rows it
    // holds as a segment of their own: the old rows go first, while it holds
    // none, and the new ones in as few statements as possible.
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) {
        if (last.value(rows[size_t(i)].contentId) != i) continue;
        const qint64 firstRowId = rows[size_t(i)].contentId * contentFTSRowIDStride;
        prepareAndStep(deleteContentFTSRangeSQL, [&](SQLiteStatement& statement) {
            statement.bindInt64(1, firstRowId);
            statement.bindInt64(2, firstRowId + contentFTSRowIDStride);
        });
    }
    if (encryptionManager_->isEncryptedMode()) return;

    struct Chunk {
        qint64 contentId;
        int index;
        QString text;
    };
    std::vector<Chunk> chunks;
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) {
        const DeferredFullTextRow& row = rows[size_t(i)];
        if (last.value(row.contentId) != i) continue;
        const QStringList texts = fullTextChunks(row.text);
        for (qsizetype index = 0; index < texts.size(); ++index) chunks.push_back({row.contentId, int(index), texts[index]});
    }

    // Statements of 256, 128, ..., 1 rows, so that a few texts serve any count.
    static const std::vector<std::string> insertSQL = [] {
        std::vector<std::string> texts;
        for (int rows = 1; rows <= 256; rows *= 2) {
            std::string sql = "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) VALUES ";
            for (int row = 0; row < rows; ++row) sql += row == 0 ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
            texts.push_back(sql + ";");
        }
        return texts;
    }();
    std::size_t next = 0;
    while (next < chunks.size()) {
        std::size_t size = 0;
        while (size + 1 < insertSQL.size() && (std::size_t(1) << (size + 1)) <= chunks.size() - next) ++size;
        const std::size_t count = std::size_t(1) << size;
        const char* sql = insertSQL[size].c_str();
        SQLiteStatement insert = prepare(sql, ClipStoreErrorCode::prepare, "prepare indexContentText");
        for (std::size_t row = 0; row < count; ++row) {
            const Chunk& chunk = chunks[next + row];
            const int first = int(row) * 4 + 1;
            insert.bindInt64(first, chunk.contentId * contentFTSRowIDStride + chunk.index);
            insert.bindInt64(first + 1, chunk.contentId);
            insert.bindInt(first + 2, chunk.index);
            insert.bindText(first + 3, chunk.text);
        }
        const int result = insert.step();
        if (result != SQLITE_DONE)
            throw makeSQLiteError(ClipStoreErrorCode::step, result, QStringLiteral("step indexContentText"), sql);
        next += count;
    }
}

}  // namespace kavra
