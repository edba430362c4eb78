/*
 * Deletes single contents and prunes events older than a cutoff, then compares what is left in the
 * tables, full-text index, application index, blob files, text cache and cached event count. Small
 * histories pin the rules and the rollback after a failure; large ones, built in bulk SQL, reach
 * the paths that delete in batches, rebuild the full-text index or leave its cleanup for later. A
 * prune with cutoff 0 removes nothing but makes the event count known, so tests run it before they
 * check how that count changes. Failures are forced through temporary triggers, a progress handler
 * or a denied SQL function.
 */
#include "Services/Search/SearchQuery.h"
#include "Services/Storage/ClipStoreMaintenance.h"
#include "Services/Storage/HistoryFixture.h"

#include <gtest/gtest.h>
#include <QFileInfo>

#include <chrono>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <thread>

using namespace kavra;
using namespace kavra::test;

namespace {

// Adds row counters, ready-made contents and whole-database snapshots to the history fixture. The
// snapshots let a test state that nothing at all changed without naming each table.
class ClipStoreDeletionTest : public HistoryTest {
protected:
    qint64 count(const char* sql, const QVariantList& values = {}) {
        // A query without rows yields an empty string here, which reads as 0.
        return access->query(sql, values).value(0).toLongLong();
    }
    // Rows of the content in every table that refers to it, full-text rows included.
    qint64 rowsOfContent(qint64 contentId) {
        // A content owns the full-text rowids from id * stride up to the next content's first one.
        // With the stride of 65536 that the SQL in these tests spells out, content 3 owns 196608
        // to 262143.
        const qint64 first = contentId * ClipStore::contentFTSRowIDStride;
        return count(
            "SELECT (SELECT COUNT(*) FROM contents WHERE content_id = ?1)"
            " + (SELECT COUNT(*) FROM content_texts WHERE content_id = ?1)"
            " + (SELECT COUNT(*) FROM content_images WHERE content_id = ?1)"
            " + (SELECT COUNT(*) FROM events WHERE content_id = ?1)"
            " + (SELECT COUNT(*) FROM content_rich_types WHERE content_id = ?1)"
            " + (SELECT COUNT(*) FROM content_fts WHERE rowid >= ?2 AND rowid < ?3);",
            {contentId, first, first + ClipStore::contentFTSRowIDStride});
    }
    // Gives nullopt when the key has no row, which is how the tests tell an application that left
    // the index from one with an old time.
    std::optional<QString> lastUsed(const QString& appKey) {
        return access->queryText("SELECT last_used FROM apps WHERE app_key = ?;", {appKey});
    }
    qint64 appFTSRows(const QString& appKey) {
        return count("SELECT COUNT(*) FROM app_fts WHERE app_key = ?;", {appKey});
    }
    void addRichType(qint64 contentId, const QString& typeId) {
        access->query(
            "INSERT INTO content_rich_types (content_id, item_index, type_id, data, data_size) "
            "VALUES (?, 0, ?, x'00', 1);",
            {contentId, typeId});
    }
    // A content with text, full-text rows, an image with its thumbnail and a
    // rich type, like a captured one.
    qint64 addFullContent(const QString& text) {
        // The content row comes first because its id is part of both file names and the key of
        // every row added after it.
        const qint64 id = addContent({.preview = text, .text = text, .hasImage = true});
        const QString image = QStringLiteral("content_%1.png").arg(id);
        const QString thumbnail = QStringLiteral("content_%1.thumb.png").arg(id);
        access->query("INSERT INTO content_images (content_id, image_path, thumb_path) VALUES (?, ?, ?);",
                      {id, image, thumbnail});
        writeBlob(image);
        writeBlob(thumbnail);
        access->indexContentText(id, text);
        addRichType(id, QStringLiteral("public.rtf"));
        // Filling the cache here lets a test see whether a deletion drops the entry, or a failed
        // one keeps it.
        store->cacheNormalizedText(text, id);
        return id;
    }
    // Every table, index and trigger with its definition.
    QStringList schema() {
        // The order by name makes two snapshots comparable even when an index was dropped and
        // created again in between, which moves its row.
        return access->query(
            "SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master ORDER BY name;");
    }
    // Contents 1 to count, each with the text "clip <id>" and its full-text
    // row, and copied last at the time of its id.
    static std::string indexedClipsSQL(int count) {
        // The later statements select from contents without a condition, so the table must be
        // empty beforehand. Content 7 gets the text "clip 7" and the full-text rowid 458752, which
        // is 7 * 65536.
        return "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + std::to_string(count) +
               ") "
               "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, last_copied_at, "
               "copy_count, preview_text, has_text, has_image) "
               "SELECT x, 0, randomblob(32), x, x, x, 1, 'clip ' || x, 1, 0 FROM n;"
               "INSERT INTO content_texts (content_id, data) SELECT content_id, CAST('clip ' || content_id AS BLOB) "
               "FROM contents;"
               "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) "
               "SELECT content_id * 65536, content_id, 0, 'clip ' || content_id FROM contents;";
    }
    QString dump() {
        // A second connection reads the file, so the dump shows committed data only and leaves out
        // temporary triggers, which belong to the connection that made them.
        Database db(dir.filePath(QStringLiteral("kavra.db")));
        return dataDump(db);
    }
};

}  // namespace

TEST_F(ClipStoreDeletionTest, DeletingAContentTakesAllOfItAndNothingElse) {
    const qint64 gone = addFullContent(QStringLiteral("alpha text"));
    const qint64 kept = addFullContent(QStringLiteral("beta text"));
    // The deleted content has one application to itself and shares the other with the kept
    // content. This separates index rows that must go from those that must stay.
    addEvent({.contentId = gone, .type = 0, .time = 30, .appBundle = QStringLiteral("com.only")});
    addEvent({.contentId = gone, .type = 1, .time = 40, .appBundle = QStringLiteral("com.shared")});
    addEvent({.contentId = kept, .type = 0, .time = 10, .appBundle = QStringLiteral("com.shared")});
    ASSERT_TRUE(store->pruneEvents(0).removedContentIds.empty());  // counts the events
    ASSERT_EQ(history->cachedEventCount(), 3);
    // Taken before the deletion, so the kept content is compared with its own earlier state and
    // not with a fixed number.
    const qint64 keptRows = rowsOfContent(kept);

    store->deleteContent(gone);

    EXPECT_EQ(rowsOfContent(gone), 0);
    EXPECT_EQ(rowsOfContent(kept), keptRows);
    EXPECT_FALSE(QFileInfo::exists(blobPath(QStringLiteral("content_%1.png").arg(gone))));
    EXPECT_FALSE(QFileInfo::exists(blobPath(QStringLiteral("content_%1.thumb.png").arg(gone))));
    EXPECT_TRUE(QFileInfo::exists(blobPath(QStringLiteral("content_%1.png").arg(kept))));
    EXPECT_EQ(store->cachedNormalizedText(gone), std::nullopt);
    EXPECT_EQ(store->cachedNormalizedText(kept), QStringLiteral("beta text"));
    // Two of the three counted events belonged to the deleted content, and the cached count
    // follows without another prune.
    EXPECT_EQ(history->cachedEventCount(), 1);
    // The application index follows the events that are left.
    EXPECT_EQ(lastUsed(QStringLiteral("bundle:com.only")), std::nullopt);
    EXPECT_EQ(appFTSRows(QStringLiteral("bundle:com.only")), 0);
    // A key with events left keeps the time of the newest event it ever had.
    EXPECT_EQ(lastUsed(QStringLiteral("bundle:com.shared")), QStringLiteral("40"));
    EXPECT_EQ(appFTSRows(QStringLiteral("bundle:com.shared")), 1);

    // An unknown content is no error and changes nothing.
    const QString before = dump();
    store->deleteContent(gone);
    store->deleteContent(ClipStore::maxIndexableContentId + 5);  // beyond the full-text rowid range
    EXPECT_EQ(dump(), before);
}

TEST_F(ClipStoreDeletionTest, AFailedDeletionLeavesRowsFilesAndCachesAsTheyWere) {
    const qint64 content = addFullContent(QStringLiteral("alpha text"));
    addEvent({.contentId = content, .type = 0, .time = 30, .appBundle = QStringLiteral("com.app")});
    // A temporary trigger exists only on the connection that created it, so it stops this store's
    // deletion without becoming part of the file's schema. ABORT makes the DELETE on contents fail
    // with the given message.
    access->execute(
        "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON main.contents BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;");
    const QString before = dump();
    try {
        store->deleteContent(content);
        FAIL() << "the deletion succeeded";
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(error.code(), 6);
        EXPECT_TRUE(error.description().startsWith(QLatin1String("sqlite3_step failed [status=")));
    }
    EXPECT_EQ(dump(), before);  // the full-text rows deleted first are back
    // Files and cache entries are outside the transaction, so no rollback could bring them back.
    // They may go only once the rows are gone for good.
    EXPECT_TRUE(QFileInfo::exists(blobPath(QStringLiteral("content_%1.png").arg(content))));
    EXPECT_EQ(store->cachedNormalizedText(content), QStringLiteral("alpha text"));
    EXPECT_EQ(lastUsed(QStringLiteral("bundle:com.app")), QStringLiteral("30"));

    access->execute("DROP TRIGGER refuse_delete;");
    // The same call succeeds once the trigger is gone, so the failed attempt left no open
    // transaction or other state in the way.
    store->deleteContent(content);
    EXPECT_EQ(rowsOfContent(content), 0);
}

TEST_F(ClipStoreDeletionTest, PruningHalfOfALargeHistory) {
    // 20,000 contents with texts, full-text rows and rich types, every tenth
    // with an image; 100,000 events at times 1 to 100,000, every third a
    // paste. The older half goes to contents 1 to 10,000 (which lose all
    // their events), the newer half to contents 10,001 to 20,000 (which keep
    // some). Half of the old events come from applications that have no
    // newer event.
    constexpr qint64 contentCount = 20000;
    constexpr qint64 eventCount = 100000;
    // The cutoff itself is kept: events 1 to 50,000 go, and 50,001 to 100,000 stay.
    constexpr qint64 cutoff = 50001;
    // The CASE in the SQL below repeats this rule, and the two must stay equal. As 7919 and 10000
    // share no factor, any 10,000 consecutive events reach 10,000 different contents, which gives
    // every content five events. Event 1 goes to content 7920 and event 50001 to content 17920.
    const auto contentOf = [](qint64 event) {
        return event < cutoff ? 1 + (event * 7919) % 10000 : 10001 + (event * 7919) % 10000;
    };
    // Contents start with zero times and no counts, and the UPDATE then derives these from the
    // events, so the history is consistent before the prune. Even events before the cutoff use
    // five com.old applications; the others use twenty com.app ones, and all twenty have newer
    // events.
    access->execute(
        "BEGIN;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
        "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, preview_text, has_text, "
        "has_image) SELECT x, CASE WHEN x % 10 = 0 THEN 2 ELSE 0 END, randomblob(32), 0, 0, 'clip ' || x, 1, "
        "x % 10 = 0 FROM n;"
        "INSERT INTO content_texts (content_id, data) SELECT content_id, CAST('clip ' || content_id AS BLOB) "
        "FROM contents;"
        "INSERT INTO content_images (content_id, image_path, thumb_path) SELECT content_id, "
        "'content_' || content_id || '.png', 'content_' || content_id || '.thumb.png' FROM contents "
        "WHERE has_image = 1;"
        "INSERT INTO content_rich_types (content_id, item_index, type_id, data, data_size) "
        "SELECT content_id, 0, 'public.rtf', x'00', 1 FROM contents WHERE content_id % 4 = 0;"
        "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) "
        "SELECT content_id * 65536, content_id, 0, 'clip ' || content_id FROM contents;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
        "INSERT INTO events (event_id, content_id, event_type, event_time, app_bundle, app_name, app_key) "
        "SELECT x, CASE WHEN x < 50001 THEN 1 + (x * 7919) % 10000 ELSE 10001 + (x * 7919) % 10000 END, x % 3 = 0, x, "
        "b, b, 'bundle:' || b FROM (SELECT x, CASE WHEN x < 50001 AND x % 2 = 0 THEN 'com.old' || (x % 5) "
        "ELSE 'com.app' || (x % 20) END AS b FROM n);"
        "UPDATE contents SET last_copied_at = a.copied, last_pasted_at = a.pasted, last_activity_at = a.active, "
        "copy_count = a.copies, paste_count = a.pastes FROM (SELECT content_id, "
        "MAX(CASE WHEN event_type = 0 THEN event_time END) AS copied, "
        "MAX(CASE WHEN event_type = 1 THEN event_time END) AS pasted, MAX(event_time) AS active, "
        "SUM(event_type = 0) AS copies, SUM(event_type = 1) AS pastes FROM events GROUP BY content_id) AS a "
        "WHERE a.content_id = contents.content_id;"
        "INSERT INTO apps (app_key, bundle_id, app_name, last_used, search_text) "
        "SELECT app_key, app_bundle, app_bundle, MAX(event_time), app_bundle FROM events GROUP BY app_key;"
        "INSERT INTO app_fts (app_key, text) SELECT app_key, search_text FROM apps;"
        "COMMIT;");
    // Only 400 contents get their two files, half of them on each side of the prune. This keeps
    // the setup short while file removal is still tested among rows whose files do not exist.
    constexpr qint64 filesEvery = 50;  // every image row has a name; some of them have files
    for (qint64 content = filesEvery; content <= contentCount; content += filesEvery) {
        writeBlob(QStringLiteral("content_%1.png").arg(content));
        writeBlob(QStringLiteral("content_%1.thumb.png").arg(content));
    }
    // One cached text on each side of the boundary: content 1 loses all its events and content
    // 10001 keeps its own.
    store->cacheNormalizedText(QStringLiteral("clip 1"), 1);
    store->cacheNormalizedText(QStringLiteral("clip 10001"), 10001);

    // What must be left of each content: its times and counts from the newer events.
    struct Aggregates {
        std::optional<qint64> lastCopied, lastPasted;
        qint64 lastActivity = 0, copies = 0, pastes = 0;
    };
    // Worked out in C++ from the event rule alone, so an error in the store's own aggregate SQL
    // cannot also be in the expected values.
    std::map<qint64, Aggregates> expected;
    for (qint64 event = cutoff; event <= eventCount; ++event) {
        // The first event of a content creates its entry with empty times and zero counts, and
        // later events overwrite the times and add to the counts.
        Aggregates& content = expected[contentOf(event)];
        const bool paste = event % 3 == 0;
        (paste ? content.lastPasted : content.lastCopied) = event;  // times grow with the ids
        content.lastActivity = event;
        ++(paste ? content.pastes : content.copies);
    }
    ASSERT_EQ(expected.size(), 10000u);
    // Together with the size of 10,000 this shows that each content from 10001 to 20000 keeps at
    // least one event.
    ASSERT_EQ(expected.begin()->first, 10001);

    const QStringList schemaBefore = schema();
    StatementRecorder recorder(*store);
    const std::vector<qint64> removed = store->pruneEvents(cutoff).removedContentIds;

    // A prune this large makes indexes again and leaves the removed
    // contents' full-text rows to the cleanup after it: the file ends with
    // the same schema, and every index and the full-text index agree with
    // their tables.
    EXPECT_EQ(schema(), schemaBefore);
    EXPECT_EQ(access->query("PRAGMA integrity_check;"), QStringList{QStringLiteral("ok")});
    // The FTS5 integrity check returns no rows. A disagreement between the index and its content
    // makes the statement itself fail, so running it is the assertion.
    access->execute("INSERT INTO content_fts(content_fts) VALUES('integrity-check');");
    // The prune deletes what refers to a removed content itself, its foreign
    // keys off: nothing is left pointing at one, and the keys are on again.
    EXPECT_EQ(access->query("PRAGMA foreign_key_check;"), QStringList{});
    EXPECT_EQ(access->query("PRAGMA foreign_keys;"), QStringList{QStringLiteral("1")});
    // Before the cleanup as after it, a search finds only the contents kept.
    const auto found = [&](const char* phrase) {
        const SearchEventsPage page =
            store->searchEventsPage(buildSearchQueryPlan(QString::fromLatin1(phrase), SearchExperienceMode::rich),
                                    std::nullopt, 50, ClipSortMode::lastActivity, ClipFilterMode::all, nullptr);
        std::set<qint64> contents;
        // A content can appear in the page through several events; the set folds them into one id.
        for (const ClipListItem& item : page.items) contents.insert(item.contentId);
        return contents;
    };
    // Content 5000 was pruned, yet its full-text row may still await the cleanup at this point.
    // The search must not show it either way.
    EXPECT_EQ(found("\"clip 5000\""), std::set<qint64>{});
    EXPECT_EQ(found("\"clip 15000\""), std::set<qint64>{15000});
    // Idle time may have begun it already.
    history->finishFullTextCleanup();
    // The second call has nothing left to take out and says so with 0. The result of the first is
    // not compared, since it depends on how far idle time got.
    EXPECT_EQ(history->finishFullTextCleanup(), 0);
    // This key marks a cleanup that is still owed, so its absence means that the next open has
    // nothing to resume.
    EXPECT_EQ(count("SELECT COUNT(*) FROM schema_meta WHERE key = 'full_text_cleanup';"), 0);
    access->execute("INSERT INTO content_fts(content_fts) VALUES('integrity-check');");
    EXPECT_EQ(found("\"clip 5000\""), std::set<qint64>{});

    // The removed ids are expected in ascending order, without gaps or repeats, although the
    // events reached these contents in a scattered order.
    std::vector<qint64> orphans(10000);
    std::iota(orphans.begin(), orphans.end(), 1);
    EXPECT_EQ(removed, orphans);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events;"), eventCount - cutoff + 1);
    EXPECT_EQ(count("SELECT MIN(event_time) FROM events;"), cutoff);
    EXPECT_EQ(history->cachedEventCount(), eventCount - cutoff + 1);

    QStringList expectedRows;
    // The map runs in ascending id order, the same as the ORDER BY of the query it is compared
    // with. Content 10001 keeps events 60000, 70000, 80000, 90000 and 100000, of which 60000 and
    // 90000 are pastes, so its row reads "10001 100000 90000 100000 3 2".
    for (const auto& [id, content] : expected) {
        const auto text = [](const std::optional<qint64>& value) {
            return value ? QString::number(*value) : QStringLiteral("NULL");
        };
        expectedRows.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                .arg(id)
                                .arg(text(content.lastCopied), text(content.lastPasted))
                                .arg(content.lastActivity)
                                .arg(content.copies)
                                .arg(content.pastes));
    }
    EXPECT_EQ(access->query("SELECT content_id || ' ' || COALESCE(last_copied_at, 'NULL') || ' ' || "
                            "COALESCE(last_pasted_at, 'NULL') || ' ' || last_activity_at || ' ' || copy_count || "
                            "' ' || paste_count FROM contents ORDER BY content_id;"),
              expectedRows);

    // Whatever referred to the removed contents went with them.
    for (const char* table : {"content_texts", "content_images", "content_rich_types", "content_fts"}) {
        SCOPED_TRACE(table);
        const QString sql =
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE content_id <= 10000;").arg(QLatin1String(table));
        EXPECT_EQ(count(sql.toUtf8().constData()), 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_texts;"), 10000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts;"), 10000);
    // Every fourth content had a rich type, 5,000 in all, and half of those ids lie above 10,000.
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_rich_types;"), 2500);
    for (qint64 content = filesEvery; content <= contentCount; content += filesEvery) {
        const bool kept = content > 10000;
        ASSERT_EQ(QFileInfo::exists(blobPath(QStringLiteral("content_%1.png").arg(content))), kept) << content;
        ASSERT_EQ(QFileInfo::exists(blobPath(QStringLiteral("content_%1.thumb.png").arg(content))), kept) << content;
    }
    EXPECT_EQ(store->cachedNormalizedText(1), std::nullopt);
    EXPECT_EQ(store->cachedNormalizedText(10001), QStringLiteral("clip 10001"));

    // Applications without newer events leave the index; the others keep their newest use.
    EXPECT_EQ(count("SELECT COUNT(*) FROM apps WHERE app_key LIKE 'bundle:com.old%';"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_fts WHERE app_key LIKE 'bundle:com.old%';"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM apps;"), 20);
    // Events from the cutoff on use com.app followed by the id modulo 20, and 99987 is the last id
    // up to 100,000 that leaves 7.
    EXPECT_EQ(lastUsed(QStringLiteral("bundle:com.app7")), QStringLiteral("99987"));

    // The ids went into the temporary tables in statements of at most 800.
    qsizetype batches = 0;
    for (const QString& statement : recorder.statements) {
        if (!statement.startsWith(QLatin1String("INSERT OR IGNORE INTO prune_event_ids"))) continue;
        ++batches;
        // Each bound id appears as one "(?)" in the statement text, so counting them gives the
        // size of the batch.
        EXPECT_LE(statement.count(QLatin1String("(?)")), 800);
    }
    // Rounds up: 50,000 ids in groups of 800 make 62 full statements and one of 400, so 63.
    EXPECT_EQ(batches, (cutoff - 1 + 799) / 800);
    // Half of the history: its full-text rows are taken out one by one.
    EXPECT_FALSE(recorder.statements.join(QLatin1Char('\n')).contains(QLatin1String("'rebuild'")));
}

TEST_F(ClipStoreDeletionTest, PruningMostOfALargeHistoryIndexesTheRestAfresh) {
    // 3,000 contents, one event each at the time of its id; every hundredth
    // has a second full-text chunk. Contents 1 to 2,700 lose their events.
    constexpr qint64 cutoff = 2701;
    access->execute(("BEGIN;" + indexedClipsSQL(3000) +
                     "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) "
                     "SELECT content_id * 65536 + 1, content_id, 1, 'more ' || content_id FROM contents "
                     "WHERE content_id % 100 = 0;"
                     "INSERT INTO events (event_id, content_id, event_type, event_time) "
                     "SELECT content_id, content_id, 0, content_id FROM contents;"
                     "COMMIT;")
                        .c_str());
    const QStringList schemaBefore = schema();
    // The recorder starts after the bulk insert, so the statements it holds come from the prune
    // and not from the setup.
    StatementRecorder recorder(*store);
    const std::vector<qint64> removed = store->pruneEvents(cutoff).removedContentIds;

    std::vector<qint64> orphans(cutoff - 1);
    std::iota(orphans.begin(), orphans.end(), 1);
    EXPECT_EQ(removed, orphans);
    EXPECT_TRUE(recorder.statements.join(QLatin1Char('\n')).contains(QLatin1String("'rebuild'")));
    EXPECT_EQ(schema(), schemaBefore);
    access->execute("INSERT INTO content_fts(content_fts) VALUES('integrity-check');");
    // FTS5 keeps its options in this table, so an index that was made again must still carry the
    // setting.
    EXPECT_EQ(access->query("SELECT v FROM content_fts_config WHERE k = 'hashsize';"),
              QStringList{QStringLiteral("1048576")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts WHERE content_id < ?;", {cutoff}), 0);
    // 300 contents keep their first chunk, and 2800, 2900 and 3000 keep a second one as well.
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts;"), 303);
    // The index made again finds the rows left, each chunk, and none of the others.
    const auto matches = [&](const char* phrase) {
        // The double quotes make FTS5 treat the words as one phrase. Without them, "clip 2999"
        // would match rows that hold both words anywhere.
        return access->query("SELECT content_id FROM content_fts WHERE content_fts MATCH ? ORDER BY rowid;",
                             {QStringLiteral("\"%1\"").arg(QLatin1String(phrase))});
    };
    EXPECT_EQ(matches("clip 2999"), QStringList{QStringLiteral("2999")});
    // This text exists only in the second chunk, so finding it shows that the rebuild covered more
    // than the first row of each content.
    EXPECT_EQ(matches("more 2900"), QStringList{QStringLiteral("2900")});
    EXPECT_EQ(matches("clip 1234"), QStringList{});
    EXPECT_EQ(matches("more 2600"), QStringList{});
    EXPECT_EQ(count("SELECT COUNT(*) FROM contents;"), 300);
}

TEST_F(ClipStoreDeletionTest, TheFullTextCleanupOfALargePruneGoesOnAfterTheNextOpen) {
    // 6,000 contents, one event each at the time of its id; the even ones
    // have a newer event too. Content 1, pruned, and content 2, kept, have
    // 20,000 more full-text rows each, more than a step looks at.
    access->execute(
        ("BEGIN;" + indexedClipsSQL(6000) +
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
         "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) "
         "SELECT c * 65536 + x, c, x, 'part ' || c FROM n, (SELECT 1 AS c UNION ALL SELECT 2);"
         "INSERT INTO events (event_id, content_id, event_type, event_time) "
         "SELECT content_id, content_id, 0, content_id FROM contents;"
         "INSERT INTO events (event_id, content_id, event_type, event_time) "
         "SELECT 10000 + content_id, content_id, 0, 10000 + content_id FROM contents WHERE content_id % 2 = 0;"
         "COMMIT;")
            .c_str());
    // Cutoff 6001 takes the first event of every content. The 3,000 odd ones have no other, while
    // the even ones live on through an event at 10000 plus their id.
    const std::vector<qint64> removed = store->pruneEvents(6001).removedContentIds;
    ASSERT_EQ(removed.size(), 3000u);
    // A cleanup whose record does not read as one this store wrote looks at
    // the whole index (written as well if idle time had already ended it).
    access->execute(
        "INSERT INTO schema_meta (key, value) VALUES ('full_text_cleanup', 'not ids') "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
    // Opening again drops whatever the earlier store knew in memory, so the record in the file is
    // all that can make the cleanup go on.
    open(plainVault());

    // Idle time runs it; watched from a connection of its own, which makes no store call.
    Database db(dir.filePath(QStringLiteral("kavra.db")));
    const auto pending = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM schema_meta WHERE key = 'full_text_cleanup';")).toInt();
    };
    // The limit turns a cleanup that never ends into a failed check instead of a hanging test. The
    // steady clock keeps it independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + ClipStoreMaintenance::idleDelay + std::chrono::seconds(60);
    while (pending() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pending(), 0);
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts WHERE content_id % 2 = 1;")).toInt(), 0);
    // 3,000 even contents keep one row each and content 2 keeps its 20,000 extra ones, so a step
    // filled entirely with rows to keep must not end the cleanup early.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts;")).toInt(), 3000 + 20000);
}

TEST_F(ClipStoreDeletionTest, TheFullTextCleanupOfALargePruneEndsWhileTheStoreIsNeverIdle) {
    access->execute(("BEGIN;" + indexedClipsSQL(6000) +
                     "INSERT INTO events (event_id, content_id, event_type, event_time) "
                     "SELECT content_id, content_id, 0, content_id FROM contents;"
                     "COMMIT;")
                        .c_str());
    // Contents 1 to 3,000 lose their only event, which leaves as many full-text rows to take out
    // as to keep.
    ASSERT_EQ(store->pruneEvents(3001).removedContentIds.size(), 3000u);

    // A store call every 20 ms, far more often than any idle delay.
    Database db(dir.filePath(QStringLiteral("kavra.db")));
    const auto pending = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM schema_meta WHERE key = 'full_text_cleanup';")).toInt();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pending() != 0 && std::chrono::steady_clock::now() < deadline) {
        // Looking up an unknown event changes nothing but counts as use of the store, so the
        // cleanup has to progress between calls and cannot wait for a quiet moment.
        store->eventExists(QStringLiteral("no such event"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts;")).toInt(), 3000);
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
}

TEST_F(ClipStoreDeletionTest, PruneKeepsNewerEventsAndTheirContents) {
    const qint64 kept = addContent({.preview = QStringLiteral("kept")});
    const qint64 orphan = addFullContent(QStringLiteral("orphan"));
    // This content's only event is exactly at the later cutoff, and it shows that the comparison
    // is "older than" and not "up to".
    const qint64 atCutoff = addContent({.preview = QStringLiteral("at cutoff")});
    addEvent({.contentId = kept, .type = 0, .time = 10, .appBundle = QStringLiteral("com.a")});
    addEvent({.contentId = kept, .type = 1, .time = 30, .appBundle = QStringLiteral("com.b")});
    addEvent({.contentId = orphan, .type = 0, .time = 5, .appBundle = QStringLiteral("com.a")});
    addEvent({.contentId = atCutoff, .type = 0, .time = 20});

    // Older than everything: nothing changes, and the count is now known.
    const qint64 pageCache = count("PRAGMA cache_size;");
    const QString before = dump();
    // The oldest event has time 5, equal to the cutoff, so it stays.
    EXPECT_TRUE(store->pruneEvents(5).removedContentIds.empty());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(history->cachedEventCount(), 4);

    // The events at 5 and 10 go, those at 20 and 30 stay. Only the orphan has none left; the kept
    // content loses its copy but not its paste.
    EXPECT_EQ(store->pruneEvents(20).removedContentIds, std::vector<qint64>{orphan});
    EXPECT_EQ(history->cachedEventCount(), 2);
    // The paste keeps its content, without a copy.
    EXPECT_EQ(access->query("SELECT COALESCE(last_copied_at, 'NULL') || ' ' || last_pasted_at || ' ' || "
                            "last_activity_at || ' ' || copy_count || ' ' || paste_count FROM contents "
                            "WHERE content_id = ?;",
                            {kept}),
              QStringList{QStringLiteral("NULL 30 30 0 1")});
    EXPECT_EQ(rowsOfContent(orphan), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events WHERE content_id = ?;", {atCutoff}), 1);
    EXPECT_FALSE(QFileInfo::exists(blobPath(QStringLiteral("content_%1.png").arg(orphan))));
    EXPECT_FALSE(QFileInfo::exists(blobPath(QStringLiteral("content_%1.thumb.png").arg(orphan))));
    EXPECT_EQ(store->cachedNormalizedText(orphan), std::nullopt);
    // Both events of com.a were older than the cutoff, though they belonged to different contents,
    // one of which is still there.
    EXPECT_EQ(lastUsed(QStringLiteral("bundle:com.a")), std::nullopt);
    EXPECT_EQ(lastUsed(QStringLiteral("bundle:com.b")), QStringLiteral("30"));
    EXPECT_EQ(count("PRAGMA cache_size;"), pageCache);  // the prune's larger cache is given back
}

TEST_F(ClipStoreDeletionTest, AFailedPruneRollsBackAndForgetsTheCount) {
    const qint64 orphan = addFullContent(QStringLiteral("orphan"));
    const qint64 kept = addContent({.preview = QStringLiteral("kept")});
    addEvent({.contentId = orphan, .type = 0, .time = 5, .appBundle = QStringLiteral("com.a")});
    addEvent({.contentId = kept, .type = 0, .time = 50});
    // Makes the count known, so that its loss after the failure can be seen.
    ASSERT_TRUE(store->pruneEvents(0).removedContentIds.empty());
    ASSERT_EQ(history->cachedEventCount(), 2);

    // The orphan's deletion fails after its events were deleted.
    access->execute(
        "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON main.contents BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;");
    const QString before = dump();
    // Unlike deleteContent, which throws, a prune hands its failure back in the result. Callers
    // must look at it, since an empty list of ids alone also means that there was nothing to
    // remove.
    const PruneResult failed = store->pruneEvents(10);
    EXPECT_TRUE(failed.removedContentIds.empty());
    ASSERT_TRUE(failed.failure.has_value());
    EXPECT_TRUE(failed.failure->description().contains(QLatin1String("refused"))) << failed.failure->what();
    EXPECT_EQ(dump(), before);
    // Foreign keys are a setting of the connection, and a rollback does not restore it. The prune
    // has to turn them on again on its failure path too.
    EXPECT_EQ(access->query("PRAGMA foreign_keys;"), QStringList{QStringLiteral("1")});
    // After a failure the count is unknown rather than still 2, although the rolled-back rows
    // would justify that number.
    EXPECT_EQ(history->cachedEventCount(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(blobPath(QStringLiteral("content_%1.png").arg(orphan))));
    EXPECT_EQ(store->cachedNormalizedText(orphan), QStringLiteral("orphan"));
    EXPECT_EQ(lastUsed(QStringLiteral("bundle:com.a")), QStringLiteral("5"));

    // The next prune counts afresh.
    access->execute("DROP TRIGGER refuse_delete;");
    const PruneResult pruned = store->pruneEvents(10);
    EXPECT_EQ(pruned.removedContentIds, std::vector<qint64>{orphan});
    EXPECT_FALSE(pruned.failure.has_value());
    EXPECT_EQ(history->cachedEventCount(), 1);
}

TEST_F(ClipStoreDeletionTest, ACandidateReadCutShortPrunesNothing) {
    for (qint64 time = 1; time <= 400; ++time) {
        addEvent({.contentId = addContent({.preview = QStringLiteral("clip %1").arg(time)}), .type = 0, .time = time});
    }
    const QString before = dump();
    // Interrupts the read of the events to prune once it has run a while.
    struct Interrupter {
        sqlite3* db = nullptr;
        // Grows only when the handler finds the wanted read in progress; calls during other
        // statements leave it alone.
        int calls = 0;
        // SQLite takes a plain function pointer, so the handler is static and gets its object
        // through the context argument. A result other than 0 interrupts the statement that is
        // running.
        static int handler(void* context) {
            auto* self = static_cast<Interrupter*>(context);
            for (sqlite3_stmt* statement = sqlite3_next_stmt(self->db, nullptr); statement;
                 statement = sqlite3_next_stmt(self->db, statement)) {
                // A busy statement has been stepped but has not finished or been reset. The read
                // is recognised by the start of its SQL, line break included, so this text must
                // follow any change to the prune's query.
                if (sqlite3_stmt_busy(statement) &&
                    QByteArrayView(sqlite3_sql(statement)).startsWith("SELECT event_id, content_id\nFROM events") &&
                    ++self->calls > 20)
                    return 1;
            }
            return 0;
        }
    } interrupter;
    // The handler is set on the store's own connection, so this runs on the queue, where that
    // connection is used.
    access->onQueue([&] {
        interrupter.db = access->connectionOnQueue();
        // SQLite calls the handler about every 50 virtual machine instructions. The 21st hit,
        // after roughly 1,050 of them, stops the read, by which time it may already have returned
        // some rows.
        sqlite3_progress_handler(interrupter.db, 50, Interrupter::handler, &interrupter);
    });
    // The cutoff lies above all 400 events, so a prune that took the interrupted read for a
    // complete one would delete the rows it had seen.
    const PruneResult result = store->pruneEvents(1000);
    // The connection holds a pointer to the local interrupter, so the handler has to go before
    // that object does.
    access->onQueue([&] { sqlite3_progress_handler(access->connectionOnQueue(), 0, nullptr, nullptr); });
    // Shows that the interruption really happened; without it, an altered query text would let the
    // handler match nothing.
    ASSERT_GT(interrupter.calls, 20);
    EXPECT_TRUE(result.removedContentIds.empty());
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->code(), ClipStoreErrorCode::step);
    EXPECT_EQ(dump(), before);
}

TEST_F(ClipStoreDeletionTest, CountsThatCannotBeReadAreForgottenNotGuessed) {
    const qint64 first = addContent({.preview = QStringLiteral("first")});
    const qint64 second = addContent({.preview = QStringLiteral("second")});
    const qint64 third = addContent({.preview = QStringLiteral("third")});
    addEvent({.contentId = first, .type = 0, .time = 5});
    addEvent({.contentId = second, .type = 0, .time = 6});
    addEvent({.contentId = second, .type = 1, .time = 7});
    addEvent({.contentId = third, .type = 0, .time = 50});

    StatementRecorder recorder(*store);
    // The recorder denies the function while a statement is being prepared, so counting fails
    // while the deletes still work.
    recorder.deniedFunction = QStringLiteral("count");  // no COUNT(*) can be prepared
    // The prune itself succeeds: a count that cannot be read costs only the cached number, not the
    // work.
    EXPECT_EQ(store->pruneEvents(6).removedContentIds, std::vector<qint64>{first});
    EXPECT_EQ(history->cachedEventCount(), std::nullopt);

    recorder.deniedFunction.clear();
    // With counting allowed again, a prune that removes nothing restores the count: the events at
    // 6, 7 and 50.
    ASSERT_TRUE(store->pruneEvents(0).removedContentIds.empty());
    ASSERT_EQ(history->cachedEventCount(), 3);
    recorder.deniedFunction = QStringLiteral("count");
    store->deleteContent(second);
    // Neither the old 3 nor a computed 1 may remain here, since the number of deleted events could
    // not be read.
    EXPECT_EQ(history->cachedEventCount(), std::nullopt);
    recorder.deniedFunction.clear();
    EXPECT_EQ(rowsOfContent(second), 0);
}

TEST_F(ClipStoreDeletionTest, PruneTakesEveryFullTextChunkOfItsOrphansAndNoOtherRow) {
    // Orphans at both ends of the indexable id range, each with chunks at the
    // edges of its rowid range; the content right after the first keeps a newer event.
    const qint64 first = addContent({.preview = QStringLiteral("first")});
    const qint64 neighbour = addContent({.preview = QStringLiteral("neighbour")});
    // Adjacent ids make adjacent rowid ranges: the first content's chunk 65535 is directly
    // followed by the neighbour's chunk 0. A range delete that is off by one would take a row too
    // many or leave one behind.
    ASSERT_EQ(neighbour, first + 1);
    constexpr qint64 top = ClipStore::maxIndexableContentId;
    constexpr qint64 beyond = ClipStore::maxIndexableContentId + 5;  // never indexed
    for (const qint64 id : {top, beyond}) {
        // Inserted by hand because these ids have to be exact, at the upper end of the indexable
        // range and just past it.
        access->query(
            "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, has_text, has_image) "
            "VALUES (?, 0, randomblob(32), 0, 0, 0, 0);",
            {id});
    }
    const auto addChunk = [&](qint64 contentId, qint64 chunk) {
        // The rowid is built from the content and the chunk, the same layout by which a prune
        // finds the rows of an orphan.
        access->query("INSERT INTO content_fts (rowid, content_id, chunk_idx, text) VALUES (?, ?, ?, ?);",
                      {contentId * ClipStore::contentFTSRowIDStride + chunk, contentId, chunk,
                       QStringLiteral("chunk %1 of %2").arg(chunk).arg(contentId)});
    };
    for (const qint64 chunk : {0, 1, 65535}) {
        addChunk(first, chunk);
        addChunk(top, chunk);
    }
    addChunk(neighbour, 0);
    addChunk(neighbour, 65535);
    addEvent({.contentId = first, .type = 0, .time = 5});
    addEvent({.contentId = top, .type = 1, .time = 6});
    addEvent({.contentId = beyond, .type = 0, .time = 7});
    addEvent({.contentId = neighbour, .type = 0, .time = 8});
    // This event alone keeps the neighbour, whose other one at time 8 is pruned together with
    // those of the orphans.
    addEvent({.contentId = neighbour, .type = 0, .time = 50});

    // The content beyond the range has no full-text rows, but it is deleted and reported like the
    // others.
    EXPECT_EQ(store->pruneEvents(10).removedContentIds, (std::vector<qint64>{first, top, beyond}));

    // Subtracting the start of the content's range leaves the chunk number, so the two rows left
    // are the neighbour's first and last possible chunks.
    EXPECT_EQ(access->query("SELECT rowid - content_id * 65536 FROM content_fts ORDER BY rowid;"),
              (QStringList{QStringLiteral("0"), QStringLiteral("65535")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts WHERE content_id = ?;", {neighbour}), 2);
    // Each of the eight rows contained this word. Two matches mean that the index entries went
    // along with the rows and were not left behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_fts WHERE content_fts MATCH 'chunk';"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM contents;"), 1);
}
