// The application index: one row in `apps` and `app_fts` per application key
// that occurs in the history, with the name and time of its newest use.
#include "Services/Storage/ClipStore.h"

#include "Services/Search/SearchNormalization.h"
#include "Services/Storage/SQLiteStatement.h"

#include <string>

namespace kavra {
namespace {

// A write at least as new as the stored row replaces its bundle, name and
// search text; last_used only grows.
constexpr const char* upsertAppSQL =
    "INSERT INTO apps (app_key, bundle_id, app_name, last_used, search_text)\n"
    "VALUES (?, ?, ?, ?, ?)\n"
    "ON CONFLICT(app_key) DO UPDATE SET\n"
    "    bundle_id = CASE\n"
    "        WHEN excluded.last_used >= apps.last_used THEN excluded.bundle_id\n"
    "        ELSE apps.bundle_id\n"
    "    END,\n"
    "    app_name = CASE\n"
    "        WHEN excluded.last_used >= apps.last_used THEN excluded.app_name\n"
    "        ELSE apps.app_name\n"
    "    END,\n"
    "    last_used = MAX(apps.last_used, excluded.last_used),\n"
    "    search_text = CASE\n"
    "        WHEN excluded.last_used >= apps.last_used THEN excluded.search_text\n"
    "        ELSE apps.search_text\n"
    "    END;";

// The column order is fixed by persistedAppSuggestionRecord, which reads these columns by
// position.
constexpr const char* selectAppSQL =
    "SELECT bundle_id, app_name, search_text, last_used\n"
    "FROM apps\n"
    "WHERE app_key = ?;";

// Of two events with the same event_time the higher event_id wins, so the answer does not depend
// on the order of the scan. A bundle or name made only of spaces comes back as NULL.
constexpr const char* selectLatestEventOfAppSQL =
    "SELECT NULLIF(TRIM(app_bundle), ''), NULLIF(TRIM(app_name), ''), event_time\n"
    "FROM events\n"
    "WHERE app_key = ?\n"
    "ORDER BY event_time DESC, event_id DESC\n"
    "LIMIT 1;";

// One row comes back for each matching event, so the same key can appear many times; the caller's
// set folds the repeats.
constexpr const char* selectAppKeysOfContentSQL =
    "SELECT app_key\n"
    "FROM events\n"
    "WHERE content_id = ?\n"
    "  AND app_key IS NOT NULL\n"
    "  AND length(app_key) > 0;";

// The order is the same as in selectLatestEventOfAppSQL, so a rebuild and a refresh pick the same
// event among several of equal time. SQL TRIM takes off spaces only: a name of one tab passes this
// filter and is dropped later by appSuggestionIdentity, which trims all white space.
constexpr const char* selectEventsForAppRebuildSQL =
    "SELECT app_bundle, app_name, event_time\n"
    "FROM events\n"
    "WHERE NULLIF(TRIM(app_name), '') IS NOT NULL\n"
    "   OR NULLIF(TRIM(app_bundle), '') IS NOT NULL\n"
    "ORDER BY event_time DESC, event_id DESC;";

// There is no conflict clause here, so whoever inserts must first have removed the key's old rows,
// or have found the table empty.
constexpr const char* insertAppFTSRowSQL = "INSERT INTO app_fts (app_key, text) VALUES (?, ?);";
constexpr const char* selectAppFTSKeysSQL = "SELECT rowid, app_key FROM app_fts;";
constexpr const char* deleteAppFTSRowByIdSQL = "DELETE FROM app_fts WHERE rowid = ?;";

// "SELECT app_key … WHERE event_id IN (?,?,…)": only placeholders are added.
std::string appKeysOfEventsSQL(qsizetype placeholderCount) {
    // A count of 3 gives "IN (?,?,?)". The caller passes at least 1.
    std::string sql = "SELECT app_key\nFROM events\nWHERE event_id IN (";
    for (qsizetype i = 0; i < placeholderCount; ++i) sql += i == 0 ? "?" : ",?";
    sql += ")\n  AND app_key IS NOT NULL\n  AND length(app_key) > 0;";
    return sql;
}

}  // namespace

// Decides which application an event belongs to. The bundle takes precedence and the name counts
// only when the bundle is blank, so a renamed application keeps its key as long as its bundle
// stays the same.
std::optional<ClipStore::AppSuggestionIdentity> ClipStore::appSuggestionIdentity(
    const std::optional<QString>& appBundle, const std::optional<QString>& appName) {
    // QString::trimmed removes the Unicode white space and line-break set.
    const QString bundle = appBundle.value_or(QString()).trimmed();
    const QString name = appName.value_or(QString()).trimmed();
    AppSuggestionIdentity identity;
    if (!bundle.isEmpty()) {
        // The prefix keeps a bundle and a bare name of the same text apart. The key takes the
        // normalized form, so spellings that normalize alike share one row, while bundleId keeps
        // the trimmed original.
        identity.appKey = QStringLiteral("bundle:") + normalizeForSearch(bundle);
        identity.bundleId = bundle;
    } else if (!name.isEmpty()) {
        identity.appKey = QStringLiteral("name:") + normalizeForSearch(name);
    } else {
        // With both texts blank there is nothing to index, and callers treat the missing identity
        // as no application.
        return std::nullopt;
    }
    // The name is never empty from here on. For an event with only a bundle, the bundle stands in
    // as the name and so occurs twice in the search text.
    identity.appName = !name.isEmpty() ? name : bundle;
    identity.searchText = appSuggestionSearchText(identity.appName, bundle);
    return identity;
}

QString ClipStore::appSuggestionSearchText(const QString& appName, const std::optional<QString>& bundleId) {
    QStringList parts;
    // Each part is tested after normalizing, so one that normalizes to nothing leaves no stray
    // space in the joined text.
    for (const QString& part : {normalizeForSearch(appName), normalizeForSearch(bundleId.value_or(QString()))}) {
        if (!part.isEmpty()) parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<ClipStore::AppSuggestionRecord> ClipStore::makeAppSuggestionRecord(
    const std::optional<QString>& appBundle, const std::optional<QString>& appName, qint64 lastUsed) {
    const std::optional<AppSuggestionIdentity> identity = appSuggestionIdentity(appBundle, appName);
    if (!identity) return std::nullopt;
    return appSuggestionRecord(*identity, lastUsed);
}

ClipStore::AppSuggestionRecord ClipStore::appSuggestionRecord(const AppSuggestionIdentity& identity, qint64 lastUsed) {
    // The fields are filled by position, here and in persistedAppSuggestionRecord; two neighbours
    // of the same type could be swapped without a compile error.
    return AppSuggestionRecord{identity.appKey, identity.bundleId, identity.appName, identity.searchText, lastUsed};
}

// The same rule as upsertAppSQL, written in C++; the two must change together. The newer record
// wins as a whole, and a tie goes to the written one: with 100 stored, a write at 100 replaces the
// record and a write at 99 leaves it.
ClipStore::AppSuggestionRecord ClipStore::mergedAppSuggestionRecord(const AppSuggestionRecord& stored,
                                                                    const AppSuggestionRecord& written) {
    return written.lastUsed >= stored.lastUsed ? written : stored;
}

// Writes at once, or only holds the record while deferral is switched on, that is while
// deferredAppSuggestions_ is set.
void ClipStore::upsertAppSuggestionRecord(const AppSuggestionRecord& record) {
    if (!deferredAppSuggestions_) {
        writeAppSuggestionRecords({record});
        return;
    }
    // Folded by the row's own rule, so one write per application gives the
    // row that a write per event would.
    const auto held = deferredAppSuggestions_->constFind(record.appKey);
    if (held == deferredAppSuggestions_->cend()) {
        deferredAppSuggestions_->insert(record.appKey, record);
    } else {
        deferredAppSuggestions_->insert(record.appKey, mergedAppSuggestionRecord(*held, record));
    }
    // The limit counts distinct applications, not calls, and bounds the memory held. Flushing
    // midway does not change the final row, because each write merges with what is stored.
    if (deferredAppSuggestions_->size() >= 4096) flushDeferredAppSuggestions();
}

void ClipStore::flushDeferredAppSuggestions() {
    if (!deferredAppSuggestions_ || deferredAppSuggestions_->isEmpty()) return;
    // The map is emptied but stays set, so deferral goes on for later records. Being keyed by
    // application, it hands over one record per key, as writeAppSuggestionRecords needs.
    const QHash<QString, AppSuggestionRecord> held = std::exchange(*deferredAppSuggestions_, {});
    writeAppSuggestionRecords(QList<AppSuggestionRecord>(held.cbegin(), held.cend()));
}

// Merges each record with its stored row and writes only what changed. The records must have
// distinct keys: two with the same key and different texts could both reach newTexts, and the
// application would then get two full-text rows.
void ClipStore::writeAppSuggestionRecords(const QList<AppSuggestionRecord>& records) {
    QList<AppSuggestionRecord> newTexts;
    for (const AppSuggestionRecord& record : records) {
        const std::optional<AppSuggestionRecord> before = persistedAppSuggestionRecord(record.appKey);
        const AppSuggestionRecord after = before ? mergedAppSuggestionRecord(*before, record) : record;
        // A record older than the stored row, or equal to it, ends here without a write.
        if (before == after) continue;
        prepareAndStep(upsertAppSQL, [&](SQLiteStatement& statement) {
            statement.bindText(1, after.appKey);
            statement.bindText(2, after.bundleId);
            statement.bindText(3, after.appName);
            statement.bindInt64(4, after.lastUsed);
            statement.bindText(5, after.searchText);
        });
        // A newer last_used alone leaves the text as it was, and the full-text row is then left
        // alone. This spares the common case the pass over app_fts that a replacement costs.
        if (!before || before->searchText != after.searchText) newTexts.append(after);
    }
    // All changed texts go in one call, so the old rows are looked for in a single pass and not
    // once per application.
    replaceAppFTSRecords(newTexts);
}

// Deletes the old rows of all keys before inserting any, since app_fts would otherwise keep both
// the old and the new text of an application.
void ClipStore::replaceAppFTSRecords(const QList<AppSuggestionRecord>& records) {
    if (records.isEmpty()) return;
    QSet<QString> keys;
    for (const AppSuggestionRecord& record : records) keys.insert(record.appKey);
    deleteAppFTSRows(keys);
    for (const AppSuggestionRecord& record : records) {
        prepareAndStep(insertAppFTSRowSQL, [&](SQLiteStatement& statement) {
            statement.bindText(1, record.appKey);
            statement.bindText(2, record.searchText);
        });
    }
}

void ClipStore::deleteAppFTSRows(const QSet<QString>& keys) {
    if (keys.isEmpty()) return;
    // app_key is not indexed: every look-up by key reads the whole table, so
    // the rows of all these keys are found in one pass.
    std::vector<qint64> rowIds;
    {
        // The reader lives in its own block, so it is closed before the first delete changes the
        // table it walks.
        SQLiteStatement reader = prepare(selectAppFTSKeysSQL, ClipStoreErrorCode::prepare, "prepare deleteAppFTSRows");
        while (nextRow(reader, "step deleteAppFTSRows")) {
            if (!reader.isNull(1) && keys.contains(reader.columnText(1))) rowIds.push_back(reader.columnInt64(0));
        }
    }
    for (const qint64 rowId : rowIds)
        prepareAndStep(deleteAppFTSRowByIdSQL, [&](SQLiteStatement& statement) { statement.bindInt64(1, rowId); });
}

std::optional<ClipStore::AppSuggestionRecord> ClipStore::persistedAppSuggestionRecord(const QString& appKey) {
    SQLiteStatement statement =
        prepare(selectAppSQL, ClipStoreErrorCode::prepare, "prepare persistedAppSuggestionRecord");
    statement.bindText(1, appKey);
    if (!nextRow(statement, "step persistedAppSuggestionRecord")) return std::nullopt;
    // A row without a name or search text counts as no record, so writeAppSuggestionRecords goes
    // on to the upsert and replaces its full-text row.
    if (statement.isNull(1) || statement.isNull(2)) return std::nullopt;
    return AppSuggestionRecord{appKey, statement.columnOptionalText(0), statement.columnText(1),
                               statement.columnText(2), statement.columnInt64(3)};
}

// Works the record out again from the newest event left. Its key comes from that event's bundle
// and name, not from appKey, so events.app_key has to follow the rule of appSuggestionIdentity. No
// result means no event, or one with both texts blank.
std::optional<ClipStore::AppSuggestionRecord> ClipStore::latestEventBackedAppSuggestionRecord(const QString& appKey) {
    SQLiteStatement statement =
        prepare(selectLatestEventOfAppSQL, ClipStoreErrorCode::prepare, "prepare latestEventBackedAppSuggestionRecord");
    statement.bindText(1, appKey);
    if (!nextRow(statement, "step latestEventBackedAppSuggestionRecord")) return std::nullopt;
    return makeAppSuggestionRecord(statement.columnOptionalText(0), statement.columnOptionalText(1),
                                   statement.columnInt64(2));
}

// Has to run while the content's events still exist; deleteContentImpl therefore calls it before
// it deletes anything.
QSet<QString> ClipStore::fetchAppSuggestionKeys(qint64 contentId) {
    SQLiteStatement statement =
        prepare(selectAppKeysOfContentSQL, ClipStoreErrorCode::prepare, "prepare fetchAppSuggestionKeysForContentId");
    statement.bindInt64(1, contentId);
    QSet<QString> keys;
    while (nextRow(statement, "step fetchAppSuggestionKeysForContentId")) {
        if (!statement.isNull(0)) keys.insert(statement.columnText(0));
    }
    return keys;
}

QSet<QString> ClipStore::fetchAppSuggestionKeys(const std::vector<qint64>& eventIds) {
    QSet<QString> keys;
    const auto total = static_cast<qsizetype>(eventIds.size());
    // SQLite limits the parameters of one statement, so the ids go in batches. Seven ids with a
    // batch size of three would take statements of 3, 3 and 1; no ids take none.
    for (qsizetype first = 0; first < total; first += appKeyBatchSize) {
        const qsizetype count = std::min(appKeyBatchSize, total - first);
        const std::string sql = appKeysOfEventsSQL(count);
        SQLiteStatement statement =
            prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchAppSuggestionKeysForEventIds");
        // SQL parameters count from 1 while the ids are read from the start of this batch.
        for (qsizetype i = 0; i < count; ++i) statement.bindInt64(static_cast<int>(i + 1), eventIds[first + i]);
        while (nextRow(statement, "step fetchAppSuggestionKeysForEventIds")) {
            if (!statement.isNull(0)) keys.insert(statement.columnText(0));
        }
    }
    return keys;
}

// Brings the rows of these keys in line with the events: a key that still has a usable event is
// upserted, and one without is removed from both tables.
void ClipStore::refreshAppSuggestions(const QSet<QString>& keys) {
    flushDeferredAppSuggestions();  // a held write must not bring back a row removed here
    QSet<QString> removed;
    for (const QString& key : keys) {
        if (const auto record = latestEventBackedAppSuggestionRecord(key)) {
            upsertAppSuggestionRecord(*record);
            continue;
        }
        prepareAndStep("DELETE FROM apps WHERE app_key = ?;",
                       [&](SQLiteStatement& statement) { statement.bindText(1, key); });
        removed.insert(key);
    }
    // The full-text rows go after the loop, in one pass for all removed keys.
    deleteAppFTSRows(removed);
}

// For use after a commit, when an index failure must not look like a failure of the write itself.
// Only ClipStoreError is held back; any other exception still reaches the caller.
void ClipStore::refreshAppSuggestionsAfterCommittedWrite(const QSet<QString>& keys) {
    // Returning here also skips the flush of held records that refreshAppSuggestions starts with.
    if (keys.isEmpty()) return;
    try {
        refreshAppSuggestions(keys);
    } catch (const ClipStoreError& error) {
        // The commit stands; the index catches up at the next refresh of these keys.
        qCWarning(lcClipStore, "refreshAppSuggestions failed after committed write: %s",
                  qUtf8Printable(error.description()));
    }
}

void ClipStore::rebuildAppSuggestionsFromEvents() {
    if (deferredAppSuggestions_) deferredAppSuggestions_->clear();  // the events below hold them
    // Both tables are emptied together. With no stored rows to merge with, every record below is
    // written and gets a new full-text row.
    execute("DELETE FROM apps;");
    execute("DELETE FROM app_fts;");
    SQLiteStatement reader =
        prepare(selectEventsForAppRebuildSQL, ClipStoreErrorCode::prepare, "prepare rebuildAppSuggestionsFromEvents");
    QSet<QString> seen;
    QList<AppSuggestionRecord> records;
    while (nextRow(reader, "step rebuildAppSuggestionsFromEvents")) {
        // Newest first, so each application is indexed from its newest event.
        const auto record =
            makeAppSuggestionRecord(reader.columnOptionalText(0), reader.columnOptionalText(1), reader.columnInt64(2));
        // Repeats are judged by the computed key, so this also keeps the keys distinct for
        // writeAppSuggestionRecords.
        if (!record || seen.contains(record->appKey)) continue;
        seen.insert(record->appKey);
        records.append(*record);
    }
    // Written directly and not through upsertAppSuggestionRecord, so the rebuild is not held back
    // while deferral is on.
    writeAppSuggestionRecords(records);
}

// Fills app_fts from apps only when it is empty and apps is not. A partly filled index is left as
// it is, so this does not repair single missing rows.
void ClipStore::rebuildAppFTSIfNeeded() {
    if (rowCount("apps") < 1 || rowCount("app_fts") != 0) return;
    execute("DELETE FROM app_fts;");
    SQLiteStatement reader =
        prepare("SELECT app_key, search_text FROM apps;", ClipStoreErrorCode::prepare, "prepare rebuildAppFTSIfNeeded");
    while (nextRow(reader, "step rebuildAppFTSIfNeeded")) {
        if (reader.isNull(0) || reader.isNull(1)) continue;
        const QString key = reader.columnText(0);
        const QString text = reader.columnText(1);
        prepareAndStep(insertAppFTSRowSQL, [&](SQLiteStatement& statement) {
            statement.bindText(1, key);
            statement.bindText(2, text);
        });
    }
}

}  // namespace kavra
