// Deleting contents and pruning old events, with their full-text rows, blob
// files, cached texts and application index.
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/ClipStoreMaintenance.h"
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstring>
#include <string>

namespace kavra {
namespace {

constexpr qsizetype pruneIdBatchSize = 800;

// A prune of at least this many events, and of at least 1 / divisor of them
// all, makes the events' other indexes again instead of keeping them in step;
// one of at least this many contents leaves their full-text rows to the
// cleanup after it.
constexpr qint64 bulkPruneMinimumEvents = 2000;
constexpr qint64 bulkPruneShareDivisor = 4;

constexpr const char* countEventsForContentSQL = "SELECT COUNT(*) FROM events WHERE content_id = ?;";
constexpr const char* countEventsSQL = "SELECT COUNT(*) FROM events;";
constexpr const char* deleteContentFTSRangeSQL = "DELETE FROM content_fts WHERE rowid >= ? AND rowid < ?;";
constexpr const char* deleteContentSQL = "DELETE FROM contents WHERE content_id = ?;";

constexpr const char* selectEventsOlderThanSQL =
    "SELECT event_id, content_id\n"
    "FROM events\n"
    "WHERE event_time < ?\n"
    "ORDER BY event_time ASC, event_id ASC;";

constexpr const char* recomputeAggregatesSQL =
    "WITH aggregates AS (\n"
    "    SELECT\n"
    "        content_id,\n"
    "        MAX(CASE WHEN event_type = ? THEN event_time END) AS last_copied_at,\n"
    "        MAX(CASE WHEN event_type = ? THEN event_time END) AS last_pasted_at,\n"
    "        MAX(event_time) AS last_activity_at,\n"
    "        SUM(CASE WHEN event_type = ? THEN 1 ELSE 0 END) AS copy_count,\n"
    "        SUM(CASE WHEN event_type = ? THEN 1 ELSE 0 END) AS paste_count\n"
    "    FROM events\n"
    "    WHERE content_id IN (SELECT content_id FROM prune_content_ids)\n"
    "    GROUP BY content_id\n"
    ")\n"
    "UPDATE contents\n"
    "SET last_copied_at = (SELECT last_copied_at FROM aggregates WHERE aggregates.content_id = "
    "contents.content_id),\n"
    "    last_pasted_at = (SELECT last_pasted_at FROM aggregates WHERE aggregates.content_id = "
    "contents.content_id),\n"
    "    last_activity_at = (SELECT last_activity_at FROM aggregates WHERE aggregates.content_id = "
    "contents.content_id),\n"
    "    copy_count = (SELECT copy_count FROM aggregates WHERE aggregates.content_id = contents.content_id),\n"
    "    paste_count = (SELECT paste_count FROM aggregates WHERE aggregates.content_id = contents.content_id)\n"
    "WHERE content_id IN (SELECT content_id FROM aggregates);";

constexpr const char* markOrphansSQL =
    "INSERT OR IGNORE INTO prune_orphan_content_ids (content_id)\n"
    "SELECT pc.content_id\n"
    "FROM prune_content_ids pc\n"
    "WHERE NOT EXISTS (\n"
    "    SELECT 1\n"
    "    FROM events e\n"
    "    WHERE e.content_id = pc.content_id\n"
    "    LIMIT 1\n"
    ");";

// The applications of the events older than ?1, the pruned ones, each once.
// Reading every pruned event for its application took seconds at half a
// million events; this goes from one application to the next in the index
// by application, and asks each whether it has an event that old: two
// look-ups an application. An empty or NULL key sorts before any other.
constexpr const char* selectPruneAppKeysSQL =
    "WITH RECURSIVE apps_in_events(app_key) AS (\n"
    "    SELECT (SELECT MIN(app_key) FROM events WHERE app_key > '')\n"
    "    UNION ALL\n"
    "    SELECT (SELECT MIN(e.app_key) FROM events e WHERE e.app_key > a.app_key)\n"
    "    FROM apps_in_events a WHERE a.app_key IS NOT NULL\n"
    ")\n"
    "SELECT a.app_key\n"
    "FROM apps_in_events a\n"
    "WHERE a.app_key IS NOT NULL\n"
    "  AND EXISTS (SELECT 1 FROM events e WHERE e.app_key = a.app_key AND e.event_time < ?1);";

constexpr const char* selectOrphansSQL = "SELECT content_id FROM prune_orphan_content_ids ORDER BY content_id;";

// One statement for every orphan: the full-text table writes out its pending
// changes as a new index segment at the end of each statement, so a delete
// per orphan left one segment (and its merges) per orphan. Ids whose rowid
// range would not fit in 64 bits were never indexed.
constexpr const char* deleteOrphanFTSRowsSQL =
    "DELETE FROM content_fts WHERE rowid IN (\n"
    "    SELECT f.rowid\n"
    "    FROM prune_orphan_content_ids o\n"
    "    CROSS JOIN content_fts f\n"
    "    WHERE o.content_id BETWEEN ?1 AND ?2\n"
    "      AND f.rowid >= o.content_id * ?3 AND f.rowid < (o.content_id + 1) * ?3\n"
    ");";

// The full-text table's own copy of the orphans' rows, taken out under the
// index, which the rebuild below then makes from the rows left.
constexpr const char* deleteOrphanFTSContentRowsSQL =
    "DELETE FROM content_fts_content WHERE id IN (\n"
    "    SELECT c.id\n"
    "    FROM prune_orphan_content_ids o\n"
    "    CROSS JOIN content_fts_content c\n"
    "    WHERE o.content_id BETWEEN ?1 AND ?2\n"
    "      AND c.id >= o.content_id * ?3 AND c.id < (o.content_id + 1) * ?3\n"
    ");";
constexpr const char* rebuildContentFTSSQL = "INSERT INTO content_fts(content_fts) VALUES('rebuild');";

// Taking a row out of the full-text index reads and splits its text again,
// as indexing one does: past this many removed contents for each one left,
// indexing the rows left from scratch costs less than taking the others out.
constexpr qint64 fullTextRebuildShare = 2;

constexpr const char* pruneFullTextHashSizeSQL =
    "INSERT INTO content_fts(content_fts, rank) VALUES('hashsize', 16777216);";
constexpr const char* defaultFullTextHashSizeSQL =
    "INSERT INTO content_fts(content_fts, rank) VALUES('hashsize', 1048576);";  // FTS5's own default

// A large prune leaves its orphans' full-text rows to idle-time steps:
// taking them out splits every text into its trigrams again, half of the
// time of a prune of half a million clips, all of it with no copy recorded.
// The contents are gone at the prune's commit, and a search only ever returns
// contents that are stored, so the rows left are found by no one.
const QString fullTextCleanupKey = QStringLiteral("full_text_cleanup");  // "<first> <end>"
// A step takes out the rows of this many orphans at most, a tenth of a
// second or so, and looks at the number of rows it is given, orphans' or not.
constexpr qsizetype fullTextCleanupStepContents = 2048;
// The table of one row per full-text row, far smaller than the rows' own.
constexpr const char* selectFullTextRowIdsSQL =
    "SELECT id FROM content_fts_docsize WHERE id >= ? AND id < ? ORDER BY id LIMIT ?;";
constexpr const char* deleteFullTextRowsSQL =
    "DELETE FROM content_fts WHERE rowid IN (SELECT value FROM json_each(?));";
constexpr const char* contentStoredSQL = "SELECT 1 FROM contents WHERE content_id = ?;";
constexpr const char* deleteMetaValueSQL = "DELETE FROM schema_meta WHERE key = ?;";

constexpr const char* selectOrphanBlobNamesSQL =
    "SELECT image_path, thumb_path\n"
    "FROM content_images\n"
    "WHERE content_id IN (SELECT content_id FROM prune_orphan_content_ids);";

// "INSERT OR IGNORE INTO <table> (<column>) VALUES (?),(?),…;": only
// placeholders are added to the compile-time names.
std::string insertIdsSQL(SqlIdentifier table, SqlIdentifier column, qsizetype count) {
    std::string sql = std::string("INSERT OR IGNORE INTO ") + table.name + " (" + column.name + ") VALUES ";
    for (qsizetype i = 0; i < count; ++i) sql += i == 0 ? "(?)" : ",(?)";
    return sql + ";";
}

}  // namespace

// --- Deleting one content ---

void ClipStore::deleteContent(qint64 contentId) {
    onQueue([&] {
        const DeleteContentResult result = deleteContentImpl(contentId, TransactionScope::own);
        invalidateNormalizedTextCache(contentId);
        removeBlobFiles(result.blobPaths);
        refreshAppSuggestionsAfterCommittedWrite(result.appKeys);
    });
}

ClipStore::DeleteContentResult ClipStore::deleteContentImpl(qint64 contentId, TransactionScope transaction) {
    const bool inTransaction = transaction == TransactionScope::caller;
    DeleteContentResult result;
    result.eventCount = countEventsForContentImpl(contentId);
    result.appKeys = fetchAppSuggestionKeys(contentId);
    result.blobPaths = getImagePathsImpl(contentId);

    const auto deleteRows = [&] {
        SQLiteStatement deleteRange =
            prepare(deleteContentFTSRangeSQL, ClipStoreErrorCode::prepare, "sqlite3_prepare_v2 failed");
        deleteContentFTSRows(deleteRange, contentId);
        prepareAndStep(deleteContentSQL, [&](SQLiteStatement& statement) { statement.bindInt64(1, contentId); });
    };
    if (inTransaction) {
        deleteRows();
    } else {
        runTransaction(deleteRows);
    }

    // A count that could not be read must not be guessed: forget the remembered one.
    if (cachedEventCount_)
        cachedEventCount_ = result.eventCount
                                ? std::optional(std::max<qint64>(*cachedEventCount_ - *result.eventCount, 0))
                                : std::nullopt;
    return result;
}

std::optional<qint64> ClipStore::countEventsForContentImpl(qint64 contentId) {
    std::optional<SQLiteStatement> statement = prepareOrLog(countEventsForContentSQL, "prepare countEventsForContent");
    if (!statement) return std::nullopt;
    statement->bindInt64(1, contentId);
    if (statement->step() != SQLITE_ROW) return std::nullopt;
    return statement->columnInt64(0);
}

std::optional<qint64> ClipStore::getEventCountImpl() {
    if (cachedEventCount_) return cachedEventCount_;
    std::optional<SQLiteStatement> statement = prepareOrLog(countEventsSQL, "prepare getEventCount");
    if (!statement || statement->step() != SQLITE_ROW) return std::nullopt;
    cachedEventCount_ = statement->columnInt64(0);
    return cachedEventCount_;
}

void ClipStore::deleteContentFTSRows(SQLiteStatement& deleteRange, qint64 contentId) {
    // Such ids were never indexed, and their range would overflow.
    if (contentId > maxIndexableContentId || contentId < minIndexableContentId) return;
    const qint64 firstRowId = contentId * contentFTSRowIDStride;
    deleteRange.resetAndClear();
    deleteRange.bindInt64(1, firstRowId);
    deleteRange.bindInt64(2, firstRowId + contentFTSRowIDStride);
    const int status = deleteRange.step();
    if (status != SQLITE_DONE)
        throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("sqlite3_step failed"),
                              deleteContentFTSRangeSQL);
}

// --- Pruning by age ---

PruneResult ClipStore::pruneEvents(qint64 olderThan) {
    return onQueue([&] { return pruneEventsImpl(olderThan); });
}

PruneResult ClipStore::pruneEventsImpl(qint64 olderThan) {
    PruneApplyResult applied;
    try {
        const LargePageCache cache(*this);
        // With the foreign keys on, each deleted content looked for rows of
        // its own in the four tables that refer to it, a second of a prune of
        // half a million clips; the prune deletes those rows itself
        // (deletePruneOrphanContents). The setting cannot change inside a
        // transaction, and is back on before the call ends.
        execute("PRAGMA foreign_keys=OFF;");
        const auto foreignKeysBackOn = qScopeGuard([this] {
            try {
                execute("PRAGMA foreign_keys=ON;");
            } catch (const ClipStoreError& error) {
                qCWarning(lcClipStore, "Failed to turn foreign keys back on after a prune: %s",
                          qUtf8Printable(error.description()));
            }
        });
        runTransaction([&] {
            const std::optional<qint64> previousEventCount = getEventCountImpl();
            applied = applyPruneCandidates(fetchEventsOlderThanForPrune(olderThan), olderThan, previousEventCount);
        });
    } catch (const std::exception& error) {
        cachedEventCount_.reset();
        fullTextCleanupScheduled_ = false;
        qCWarning(lcClipStore, "Failed to prune clipboard history by age: %s", error.what());
        // Not an empty result, which would read as nothing old enough.
        const auto* storeError = dynamic_cast<const ClipStoreError*>(&error);
        return {.removedContentIds = {},
                .failure = storeError ? *storeError
                                      : ClipStoreError(ClipStoreErrorCode::step, QString::fromUtf8(error.what()))};
    }
    if (std::exchange(fullTextCleanupScheduled_, false) && maintenance_) maintenance_->wantCleanupSteps();
    invalidateNormalizedTextCache(applied.removedContentIds);
    removeBlobFiles(applied.blobPaths);
    refreshAppSuggestionsAfterCommittedWrite(applied.appKeys);
    return {.removedContentIds = std::move(applied.removedContentIds), .failure = std::nullopt};
}

std::vector<ClipStore::PruneCandidate> ClipStore::fetchEventsOlderThanForPrune(qint64 cutoffTime) {
    SQLiteStatement statement =
        prepare(selectEventsOlderThanSQL, ClipStoreErrorCode::prepare, "prepare fetchEventsOlderThanForPrune");
    statement.bindInt64(1, cutoffTime);
    std::vector<PruneCandidate> candidates;
    int status = SQLITE_ROW;
    while ((status = statement.step()) == SQLITE_ROW)
        candidates.push_back({statement.columnInt64(0), statement.columnInt64(1)});
    // A read cut short would prune only part of what was asked.
    if (status != SQLITE_DONE)
        throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("step fetchEventsOlderThanForPrune"),
                              selectEventsOlderThanSQL);
    return candidates;
}

ClipStore::PruneApplyResult ClipStore::applyPruneCandidates(const std::vector<PruneCandidate>& candidates,
                                                            qint64 cutoffTime,
                                                            std::optional<qint64> previousEventCount) {
    if (candidates.empty()) {
        cachedEventCount_ = previousEventCount;
        return {};
    }
    std::vector<qint64> eventIds;
    std::vector<qint64> contentIds;
    eventIds.reserve(candidates.size());
    contentIds.reserve(candidates.size());
    for (const PruneCandidate& candidate : candidates) {
        eventIds.push_back(candidate.eventId);
        contentIds.push_back(candidate.contentId);
    }
    std::sort(contentIds.begin(), contentIds.end());
    contentIds.erase(std::unique(contentIds.begin(), contentIds.end()), contentIds.end());

    PruneApplyResult result;
    resetPruneTempTables(eventIds, contentIds);
    result.appKeys = fetchPruneAppSuggestionKeys(cutoffTime);
    // Row by row, each deleted event is taken out of six indexes at pages
    // spread over the whole history; past a share of the events, making
    // five of them again from the rows left sorts each once instead. The
    // same holds for the contents' three sort keys, which the new
    // aggregates and the orphans' deletion would move.
    const bool bulk = previousEventCount && static_cast<qint64>(eventIds.size()) >= bulkPruneMinimumEvents &&
                      static_cast<qint64>(eventIds.size()) * bulkPruneShareDivisor >= *previousEventCount;
    if (bulk) dropEventIndexesForBulkDeletion();
    execute("DELETE FROM events WHERE event_id IN (SELECT event_id FROM prune_event_ids);");
    if (bulk) recreateEventIndexesAfterBulkDeletion();
    // Without a count before the prune there is none after it either.
    const auto pruned = static_cast<qint64>(eventIds.size());
    cachedEventCount_ =
        previousEventCount ? std::optional(std::max<qint64>(*previousEventCount - pruned, 0)) : std::nullopt;
    if (bulk) dropContentIndexesForBulkDeletion();
    recomputePrunedContentAggregates();
    markPruneOrphanContentIDs();
    result.removedContentIds = loadPruneOrphanContentIDs();
    result.blobPaths = collectPruneOrphanBlobPaths();
    deletePruneOrphanContents(result.removedContentIds);
    if (bulk) recreateContentIndexesAfterBulkDeletion();
    return result;
}

void ClipStore::resetPruneTempTables(const std::vector<qint64>& eventIds, const std::vector<qint64>& contentIds) {
    execute("CREATE TEMP TABLE IF NOT EXISTS prune_event_ids (event_id INTEGER PRIMARY KEY);");
    execute("CREATE TEMP TABLE IF NOT EXISTS prune_content_ids (content_id INTEGER PRIMARY KEY);");
    execute("CREATE TEMP TABLE IF NOT EXISTS prune_orphan_content_ids (content_id INTEGER PRIMARY KEY);");
    insertTempIDs("prune_event_ids", "event_id", eventIds);
    insertTempIDs("prune_content_ids", "content_id", contentIds);
    execute("DELETE FROM prune_orphan_content_ids;");
}

void ClipStore::insertTempIDs(SqlIdentifier table, SqlIdentifier column, const std::vector<qint64>& ids) {
    execute((std::string("DELETE FROM ") + table.name + ";").c_str());
    const auto total = static_cast<qsizetype>(ids.size());
    // Every full batch shares one statement; a shorter last batch gets its own.
    std::string batchSQL;
    SQLiteStatement batch;
    for (qsizetype first = 0; first < total; first += pruneIdBatchSize) {
        const qsizetype count = std::min(pruneIdBatchSize, total - first);
        if (count != pruneIdBatchSize || !batch.handle()) {
            batchSQL = insertIdsSQL(table, column, count);
            batch = prepare(batchSQL.c_str(), ClipStoreErrorCode::prepare, "sqlite3_prepare_v2 failed");
        }
        batch.resetAndClear();
        for (qsizetype i = 0; i < count; ++i) batch.bindInt64(static_cast<int>(i + 1), ids[first + i]);
        const int status = batch.step();
        if (status != SQLITE_DONE)
            throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("sqlite3_step failed"),
                                  batchSQL.c_str());
    }
}

void ClipStore::recomputePrunedContentAggregates() {
    prepareAndStep(recomputeAggregatesSQL, [](SQLiteStatement& statement) {
        statement.bindInt(1, rawValue(ClipEventType::copy));
        statement.bindInt(2, rawValue(ClipEventType::paste));
        statement.bindInt(3, rawValue(ClipEventType::copy));
        statement.bindInt(4, rawValue(ClipEventType::paste));
    });
}

void ClipStore::markPruneOrphanContentIDs() { execute(markOrphansSQL); }

QSet<QString> ClipStore::fetchPruneAppSuggestionKeys(qint64 cutoffTime) {
    SQLiteStatement statement =
        prepare(selectPruneAppKeysSQL, ClipStoreErrorCode::prepare, "prepare fetchPruneAppSuggestionKeys");
    statement.bindInt64(1, cutoffTime);
    QSet<QString> keys;
    while (nextRow(statement, "step fetchPruneAppSuggestionKeys")) keys.insert(statement.columnText(0));
    return keys;
}

std::vector<qint64> ClipStore::loadPruneOrphanContentIDs() {
    SQLiteStatement statement =
        prepare(selectOrphansSQL, ClipStoreErrorCode::prepare, "prepare loadPruneOrphanContentIDs");
    std::vector<qint64> ids;
    int status = SQLITE_ROW;
    while ((status = statement.step()) == SQLITE_ROW) ids.push_back(statement.columnInt64(0));
    // The ids returned, the files removed and the rows deleted must agree.
    if (status != SQLITE_DONE)
        throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("step loadPruneOrphanContentIDs"),
                              selectOrphansSQL);
    return ids;
}

std::vector<QString> ClipStore::collectPruneOrphanBlobPaths() {
    SQLiteStatement statement =
        prepare(selectOrphanBlobNamesSQL, ClipStoreErrorCode::prepare, "prepare collectPruneOrphanBlobPaths");
    std::vector<QString> paths;
    int status = SQLITE_ROW;
    while ((status = statement.step()) == SQLITE_ROW) {
        for (int column : {0, 1}) {
            if (statement.isNull(column)) continue;
            const QString name = statement.columnText(column);
            if (const std::optional<QString> path = blobFilePath(blobsDir_, name)) {
                paths.push_back(*path);
            } else if (!name.trimmed().isEmpty()) {
                qCWarning(lcClipStore, "Ignoring invalid blob file name of a pruned content");
            }
        }
    }
    if (status != SQLITE_DONE)
        throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("step collectPruneOrphanBlobPaths"),
                              selectOrphanBlobNamesSQL);
    return paths;
}

void ClipStore::deletePruneOrphanContents(const std::vector<qint64>& orphanIds) {
    if (orphanIds.empty()) return;
    // A large prune indexes the rows left afresh when there are few of
    // them, else leaves its orphans' rows to the cleanup. The full-text table
    // writes what it indexes out as a new segment each time it passes its
    // hash size (1 MiB), and merges a level's segments as soon as it holds
    // sixteen: with a larger hash for the rebuild it makes a few large
    // segments instead of thousands of small ones merged again and again.
    // Set back within the same transaction.
    const bool bulk = static_cast<qint64>(orphanIds.size()) >= bulkPruneMinimumEvents;
    const auto bindOrphanRanges = [](SQLiteStatement& statement) {
        statement.bindInt64(1, minIndexableContentId);
        statement.bindInt64(2, maxIndexableContentId);
        statement.bindInt64(3, contentFTSRowIDStride);
    };
    // Rebuilding writes the full-text table's own row table directly, which
    // SQLite allows outside its defensive mode only.
    const auto rebuildCheaper = [&] {
        int defensive = 1;
        if (sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive) != SQLITE_OK || defensive) return false;
        const auto orphans = static_cast<qint64>(orphanIds.size());
        return orphans >= fullTextRebuildShare * (rowCount("contents") - orphans);  // the orphans are still rows
    };
    if (bulk && rebuildCheaper()) {
        execute(pruneFullTextHashSizeSQL);
        prepareAndStep(deleteOrphanFTSContentRowsSQL, bindOrphanRanges);
        execute(rebuildContentFTSSQL);
        execute(defaultFullTextHashSizeSQL);
    } else if (bulk) {
        scheduleFullTextCleanup(orphanIds.front(), orphanIds.back());  // ascending
    } else {
        prepareAndStep(deleteOrphanFTSRowsSQL, bindOrphanRanges);
    }
    // Every table that refers to a content, as the foreign keys' cascades
    // would (they are off for the prune); an orphan has no events left.
    std::optional<LargePageCache> cache;
    if (bulk) cache.emplace(*this, prunedContentsPageCacheKiB);
    for (const char* sql :
         {"DELETE FROM content_texts WHERE content_id IN (SELECT content_id FROM prune_orphan_content_ids);",
          "DELETE FROM content_images WHERE content_id IN (SELECT content_id FROM prune_orphan_content_ids);",
          "DELETE FROM content_rich_types WHERE content_id IN (SELECT content_id FROM prune_orphan_content_ids);",
          "DELETE FROM contents WHERE content_id IN (SELECT content_id FROM prune_orphan_content_ids);"})
        execute(sql);
}

// --- Full-text cleanup after a large prune ---

std::optional<ClipStore::FullTextCleanup> ClipStore::pendingFullTextCleanup() {
    const std::optional<QString> value = metaValue(fullTextCleanupKey);
    if (!value) return std::nullopt;
    const QStringList parts = value->split(QLatin1Char(' '));
    bool firstOk = false;
    bool endOk = false;
    const qint64 first = parts.size() == 2 ? parts[0].toLongLong(&firstOk) : 0;
    const qint64 end = parts.size() == 2 ? parts[1].toLongLong(&endOk) : 0;
    if (firstOk && endOk && first >= minIndexableContentId && end <= maxIndexableContentId + 1) {
        return FullTextCleanup{.first = first, .end = end};
    }
    // Not one this store wrote: every row is looked at once.
    qCWarning(lcClipStore, "Unreadable full-text cleanup; looking at the whole index");
    return FullTextCleanup{.first = minIndexableContentId, .end = maxIndexableContentId + 1};
}

void ClipStore::scheduleFullTextCleanup(qint64 firstOrphan, qint64 lastOrphan) {
    // Such ids were never indexed.
    const qint64 first = std::max(firstOrphan, minIndexableContentId);
    const qint64 last = std::min(lastOrphan, maxIndexableContentId);
    if (first > last) return;
    FullTextCleanup cleanup{.first = first, .end = last + 1};
    if (const std::optional<FullTextCleanup> pending = pendingFullTextCleanup())
        cleanup = {.first = std::min(cleanup.first, pending->first), .end = std::max(cleanup.end, pending->end)};
    saveFullTextCleanup(cleanup);
    fullTextCleanupScheduled_ = true;
}

void ClipStore::saveFullTextCleanup(const FullTextCleanup& cleanup) {
    if (cleanup.first < cleanup.end) {
        setMetaValue(QStringLiteral("%1 %2").arg(cleanup.first).arg(cleanup.end), fullTextCleanupKey);
        return;
    }
    prepareAndStep(deleteMetaValueSQL, [](SQLiteStatement& statement) { statement.bindText(1, fullTextCleanupKey); });
}

bool ClipStore::continueFullTextCleanup(qsizetype stepRows) {
    try {
        // Read first: most merge steps find no cleanup, and need no transaction for that.
        const std::optional<FullTextCleanup> pending = pendingFullTextCleanup();
        if (!pending) return false;
        runTransaction([&] {
            SQLiteStatement rows =
                prepare(selectFullTextRowIdsSQL, ClipStoreErrorCode::prepare, "prepare full-text cleanup rows");
            rows.bindInt64(1, pending->first * contentFTSRowIDStride);
            rows.bindInt64(2, pending->end * contentFTSRowIDStride);
            rows.bindInt64(3, stepRows);
            SQLiteStatement stored =
                prepare(contentStoredSQL, ClipStoreErrorCode::prepare, "prepare full-text cleanup content");
            std::vector<qint64> orphanRowIds;
            qsizetype orphans = 0;
            std::optional<qint64> current;
            bool currentIsOrphan = false;
            qint64 next = pending->end;
            qsizetype read = 0;
            int status = SQLITE_DONE;
            while ((status = rows.step()) == SQLITE_ROW) {
                ++read;
                const qint64 rowId = rows.columnInt64(0);
                // Floor division: a negative rowid belongs to the content below.
                static_assert(contentFTSRowIDStride == 1 << 16);
                const qint64 contentId = rowId >> 16;
                if (contentId != current) {
                    if (orphans >= fullTextCleanupStepContents) {
                        next = contentId;
                        break;
                    }
                    current = contentId;
                    stored.resetAndClear();
                    stored.bindInt64(1, contentId);
                    const int found = stored.step();
                    if (found != SQLITE_ROW && found != SQLITE_DONE)
                        throw makeSQLiteError(ClipStoreErrorCode::step, found, QStringLiteral("step full-text cleanup"),
                                              contentStoredSQL);
                    currentIsOrphan = found == SQLITE_DONE;
                    if (currentIsOrphan) ++orphans;
                }
                if (currentIsOrphan) orphanRowIds.push_back(rowId);
            }
            if (status != SQLITE_ROW && status != SQLITE_DONE)
                throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("step full-text cleanup"),
                                      selectFullTextRowIdsSQL);
            // Cut short by the limit: an orphan's other rows are found by the
            // next step, and a stored content has no orphan rows.
            if (status == SQLITE_DONE && read == stepRows)
                next = currentIsOrphan ? *current : *current + 1;
            rows = SQLiteStatement();
            stored = SQLiteStatement();
            // One statement: the full-text table writes what it holds out as
            // a segment at every statement that changes it.
            if (!orphanRowIds.empty()) {
                prepareAndStep(deleteFullTextRowsSQL, [&](SQLiteStatement& statement) {
                    statement.bindText(1, QString::fromLatin1(idsJSON(orphanRowIds)));
                });
            }
            saveFullTextCleanup({.first = next, .end = pending->end});
        });
    } catch (const ClipStoreError& error) {
        qCWarning(lcClipStore, "Full-text cleanup step failed: %s", qUtf8Printable(error.description()));
        return false;
    }
    return true;
}

// --- Blob files ---

void ClipStore::removeBlobFiles(const std::vector<QString>& paths) {
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (seen.contains(path)) continue;
        seen.insert(path);
        // Only our own files, directly in the blob folder, are ever removed.
        if (blobFilePath(blobsDir_, QFileInfo(path).fileName()) != path) {
            qCWarning(lcClipStore, "Not removing %s: not a blob file of this store", qUtf8Printable(path));
            continue;
        }
        // unlink, not a check and a removal: a missing file is simply skipped,
        // and a link is removed itself, never what it points at.
        if (::unlink(QFile::encodeName(path).constData()) == 0) continue;
        const int error = errno;
        if (error != ENOENT)
            qCWarning(lcClipStore, "Failed to remove clipboard blob %s: %s", qUtf8Printable(path),
                      std::strerror(error));
    }
}

}  // namespace kavra
