/*
 * Exercises the per-application suggestion index, which is a row in apps plus a searchable copy of
 * its text in app_fts under the same key. Writes go in through ClipStoreTestAccess or an import,
 * and the tests compare text snapshots that join the two tables. The cases follow the index from
 * identity and single writes through deletion, repair on open, batched key lookup and import.
 * Events inserted by raw SQL leave the index untouched, so those tests fill it by hand or reopen
 * the store to have it rebuilt.
 */
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/StoreTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

using namespace kavra;
using namespace kavra::test;

namespace {

using Identity = ClipStore::AppSuggestionIdentity;

// Stores are locals of the test bodies, so they are destroyed before the directory member that
// holds their files.
class ClipStoreAppIndexTest : public ::testing::Test {
protected:
    QString dbPath() const { return dir.filePath(QStringLiteral("kavra.db")); }
    // The paths are the same on each call, so a test that lets one store go and calls this again
    // reopens the same data.
    std::unique_ptr<ClipStore> openStore() {
        return std::make_unique<ClipStore>(dbPath(), dir.filePath(QStringLiteral("blobs")), plainVault());
    }
    // Both halves of the index, one line per application.
    static QStringList index(ClipStoreTestAccess& access) {
        // COALESCE is needed because || with a NULL operand yields NULL and would blank the whole
        // line. For the same reason an application without an app_fts row gives no readable line,
        // while duplicate rows show up joined by a comma. The outer table is apps, so app_fts rows
        // without an application do not appear here and have to be counted separately.
        return access.query(
            "SELECT a.app_key || '|' || COALESCE(a.bundle_id, 'NULL') || '|' || a.app_name || '|' || "
            "a.last_used || '|' || a.search_text || '|' || "
            "(SELECT group_concat(f.text, ',') FROM app_fts f WHERE f.app_key = a.app_key) "
            "FROM apps a ORDER BY a.app_key;");
    }
    // Adds a content with one event per (time, bundle, name) through SQL, as older versions wrote them.
    static void addContent(ClipStoreTestAccess& access, qint64 contentId,
                           const std::vector<std::tuple<qint64, QVariant, QVariant>>& events) {
        // The hash is the decimal id as bytes, which keeps the hashes of different contents apart.
        access.query(
            "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, has_text, has_image) "
            "VALUES (?, 0, ?, 1, 1, 1, 0);",
            {contentId, QByteArray::number(contentId)});
        for (const auto& [time, bundle, name] : events) {
            // A null QVariant becomes an absent value, while a blank string is passed on as it is
            // and left for the identity function to discard.
            const auto identity =
                ClipStore::appSuggestionIdentity(bundle.isNull() ? std::nullopt : std::optional(bundle.toString()),
                                                 name.isNull() ? std::nullopt : std::optional(name.toString()));
            // Bundle and name are stored untrimmed, but the key is the normalized one, so
            // differently spelled events of one application share a key. An event without an
            // identity gets a NULL key. Nothing is written to apps or app_fts here.
            access.query(
                "INSERT INTO events (content_id, event_type, event_time, app_bundle, app_name, app_key) "
                "VALUES (?, 0, ?, ?, ?, ?);",
                {contentId, time, bundle, name, identity ? QVariant(identity->appKey) : QVariant()});
        }
    }

    TempDir dir;
};

}  // namespace

// A bundle that is not blank decides the key; the name is used for it only when there is no such
// bundle. Keys and search texts are trimmed and lowercased, while the bundle and name for display
// are trimmed but keep their case.
TEST(AppSuggestionIdentity, KeysNamesAndSearchTexts) {
    struct Case {
        std::optional<QString> bundle;
        std::optional<QString> name;
        std::optional<Identity> expected;
    };
    // A bundle of only a space and a tab counts as absent, so " Safari\n" gives name:safari. With
    // a bundle and no name, the bundle also serves as the name, which is why its search text holds
    // com.x.app twice. The case with U+00A0, U+3000 and É needs Unicode trimming and lowercasing:
    // ASCII-only lowercasing, as in SQLite's built-in lower(), would leave É as it is and produce
    // a different key.
    const Case cases[] = {
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"),
         Identity{"bundle:com.apple.safari", QStringLiteral("com.apple.Safari"), "Safari", "safari com.apple.safari"}},
        {std::nullopt, QStringLiteral("Safari"), Identity{"name:safari", std::nullopt, "Safari", "safari"}},
        {QStringLiteral(" \t"), QStringLiteral(" Safari\n"), Identity{"name:safari", std::nullopt, "Safari", "safari"}},
        {QStringLiteral("com.x.App"), std::nullopt,
         Identity{"bundle:com.x.app", QStringLiteral("com.x.App"), "com.x.App", "com.x.app com.x.app"}},
        {QString::fromUtf16(u"\u00A0Org.ÉX\n"), QString::fromUtf16(u"\u3000Ñame "),
         Identity{"bundle:org.éx", QStringLiteral("Org.ÉX"), "Ñame", "ñame org.éx"}},
        {QStringLiteral("   "), std::nullopt, std::nullopt},
        {QString(), QStringLiteral("\n"), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A failed expectation does not stop the loop, so the message names the inputs, with a
        // dash for an absent one.
        EXPECT_EQ(ClipStore::appSuggestionIdentity(c.bundle, c.name), c.expected)
            << c.bundle.value_or("-").toStdString() << " / " << c.name.value_or("-").toStdString();
    }
    EXPECT_EQ(ClipStore::appSuggestionSearchText(QString(), std::nullopt), QString());
}

// A write replaces the stored row when its time is equal to or later than last_used. After writes
// at 10 and 20, another at 10 is ignored and another at 20 takes over the name.
TEST_F(ClipStoreAppIndexTest, NewerWriteWinsAndLastUsedOnlyGrows) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    const QString bundle = QStringLiteral("com.example.App");

    access.upsertAppSuggestion(bundle, QStringLiteral("Old Name"), 10);
    access.upsertAppSuggestion(bundle, QStringLiteral("New Name"), 20);
    // The lowercased name and bundle appear twice because the line shows apps.search_text first
    // and the app_fts copy after it.
    const QStringList newer{
        "bundle:com.example.app|com.example.App|New Name|20|new name com.example.app|"
        "new name com.example.app"};
    EXPECT_EQ(index(access), newer);

    access.upsertAppSuggestion(bundle, QStringLiteral("Old Name"), 10);  // an older write changes nothing
    EXPECT_EQ(index(access), newer);

    access.upsertAppSuggestion(bundle, QStringLiteral("Same Time"), 20);  // as new as the stored one: replaces
    EXPECT_EQ(index(access), QStringList{"bundle:com.example.app|com.example.App|Same Time|20|same time "
                                         "com.example.app|same time com.example.app"});

    access.upsertAppSuggestion(QStringLiteral("  "), std::nullopt, 30);  // no identity, no row
    EXPECT_EQ(index(access).size(), 1);
    // The quoted phrase runs from the end of the name into the start of the bundle, so it matches
    // only if both sit in one text, in that order and with a single space between them.
    EXPECT_EQ(access.query("SELECT app_key FROM app_fts WHERE app_fts MATCH ?;", {QStringLiteral("\"time com\"")}),
              QStringList{"bundle:com.example.app"});
}

// Keys have to be read before the delete, because afterwards the content no longer leads to its
// applications. The refresh then looks at each key and drops the application only if no event is
// left for it.
TEST_F(ClipStoreAppIndexTest, RefreshAfterDeletionKeepsOrRemovesTheApplication) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    addContent(access, 1, {{10, QStringLiteral("com.example.App"), QStringLiteral("Early")}});
    // Content 2 shares one application with content 1 and is the sole user of the other, so
    // deleting it tests a kept row and a removed row at once.
    addContent(
        access, 2,
        {{20, QStringLiteral("com.example.App"), QStringLiteral("Late")}, {25, QVariant(), QStringLiteral("Other")}});
    // The events above did not reach the index, so matching rows are written here with the same
    // names and times.
    access.upsertAppSuggestion(QStringLiteral("com.example.App"), QStringLiteral("Early"), 10);
    access.upsertAppSuggestion(QStringLiteral("com.example.App"), QStringLiteral("Late"), 20);
    access.upsertAppSuggestion(std::nullopt, QStringLiteral("Other"), 25);
    const QStringList before = index(access);

    // Deleting the newer content: its application keeps its row as it was.
    const QSet<QString> keys = access.fetchAppSuggestionKeys(2);
    EXPECT_EQ(keys, (QSet<QString>{"bundle:com.example.app", "name:other"}));
    access.execute("DELETE FROM contents WHERE content_id = 2;");
    access.refreshAppSuggestionsAfterCommittedWrite(keys);
    // Rows are ordered by key and "bundle:" sorts before "name:", so the first line is
    // com.example.App. It still reads Late at 20 although only the event Early at 10 remains: the
    // refresh does not recompute name or time from the events left.
    EXPECT_EQ(index(access), QStringList{before.first()});

    // Deleting its only remaining content removes it from both tables.
    access.refreshAppSuggestionsAfterCommittedWrite(access.fetchAppSuggestionKeys(1));  // nothing deleted yet
    EXPECT_EQ(index(access), QStringList{before.first()});
    const QSet<QString> lastKeys = access.fetchAppSuggestionKeys(1);
    access.execute("DELETE FROM contents WHERE content_id = 1;");
    access.refreshAppSuggestionsAfterCommittedWrite(lastKeys);
    EXPECT_EQ(index(access), QStringList());
    // The snapshot starts from apps and would miss a row left only in app_fts, hence the direct
    // count.
    EXPECT_EQ(access.query("SELECT COUNT(*) FROM app_fts;"), QStringList{"0"});
}

TEST_F(ClipStoreAppIndexTest, OpenRefillsAnEmptyFullTextTableOrRebuildsFromEvents) {
    {
        auto store = openStore();
        ClipStoreTestAccess access(*store);
        // The first two events normalize to the same key, and the one at 30 beats the one at 10,
        // so name and bundle spelling come from it. The event at 40 has a blank bundle and no
        // name, so it has no key and adds no row even though it is the newest. The enclosing block
        // closes the store, leaving events on disk with an empty index for the next open.
        addContent(access, 1,
                   {{10, QStringLiteral("com.example.App"), QStringLiteral("Early")},
                    {30, QStringLiteral(" COM.example.app "), QStringLiteral("Latest")},
                    {20, QVariant(), QStringLiteral("Named")},
                    {40, QStringLiteral("  "), QVariant()}});
    }
    const QStringList rebuilt{
        "bundle:com.example.app|COM.example.app|Latest|30|latest com.example.app|latest com.example.app",
        "name:named|NULL|Named|20|named|named"};
    {
        auto store = openStore();  // apps was empty: rebuilt from the events, each from its newest
        ClipStoreTestAccess access(*store);
        EXPECT_EQ(index(access), rebuilt);
        access.execute("DELETE FROM app_fts;");
        // This text cannot come from the events, which would give "named". Finding it in both
        // tables after the next open shows that app_fts was filled from apps and that apps was not
        // rebuilt.
        access.execute("UPDATE apps SET search_text = 'kept as stored' WHERE app_key = 'name:named';");
    }
    auto store = openStore();  // apps has rows, app_fts none: refilled from apps as they stand
    ClipStoreTestAccess access(*store);
    EXPECT_EQ(index(access), (QStringList{rebuilt[0], "name:named|NULL|Named|20|kept as stored|kept as stored"}));
}

// 2000 ids must be looked up in statements of 800, 800 and 400 placeholders, with the results
// merged into one set.
TEST_F(ClipStoreAppIndexTest, EventKeysAreCollectedInBatchesOf800) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    std::vector<qint64> eventIds;
    access.runTransaction([&] {
        access.executeOnQueue(
            "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, has_text, "
            "has_image) VALUES (1, 0, x'01', 1, 1, 1, 0);");
        // The recursive query counts from 1 to 2000 and uses the number as both id and time.
        // Multiples of 100 get a key of their own, name:app100 up to name:app2000, which makes 20;
        // the other events get an empty string and not NULL.
        access.executeOnQueue(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO events (event_id, content_id, event_type, event_time, app_key) "
            "SELECT i, 1, 0, i, CASE WHEN i % 100 = 0 THEN 'name:app' || i ELSE '' END FROM n;");
    });
    for (qint64 id = 1; id <= 2000; ++id) eventIds.push_back(id);

    std::vector<int> placeholders;
    // SQLite takes a plain function pointer, so the lambda captures nothing and reaches the vector
    // through the context argument. sqlite3_sql returns the text with its parameters unexpanded,
    // so counting question marks gives the size of the batch.
    const auto trace = [](unsigned, void* context, void* statement, void*) {
        const QByteArray sql(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        // The filter passes over unrelated statements on the connection. It depends on the exact
        // wording of the store's query, so rewording that query leaves the vector empty and fails
        // the test.
        if (sql.contains("WHERE event_id IN ("))
            static_cast<std::vector<int>*>(context)->push_back(static_cast<int>(sql.count('?')));
        return 0;
    };
    access.onQueue([&] { sqlite3_trace_v2(access.connectionOnQueue(), SQLITE_TRACE_STMT, trace, &placeholders); });
    const QSet<QString> keys = access.fetchAppSuggestionKeys(eventIds);
    // The trace holds a pointer to a local that is destroyed before the store, so it must be
    // switched off before the test ends.
    access.onQueue([&] { sqlite3_trace_v2(access.connectionOnQueue(), 0, nullptr, nullptr); });

    EXPECT_EQ(placeholders, (std::vector<int>{800, 800, 400}));
    EXPECT_EQ(keys.size(), 20);  // every hundredth event; empty keys are left out
    EXPECT_TRUE(keys.contains(QStringLiteral("name:app2000")));
    EXPECT_EQ(access.fetchAppSuggestionKeys(std::vector<qint64>{}), QSet<QString>());
}

// Writing the events one at a time gives the reference result. An import must end with the same
// index whether the clips arrive in one batch or in a batch each.
TEST_F(ClipStoreAppIndexTest, ImportWritesTheIndexThatOneWritePerEventWould) {
    struct Use {
        qint64 time;
        std::optional<QString> bundle;
        std::optional<QString> name;
    };
    // Out of order, renamed, re-bundled, equal times, a key met only by name,
    // and applications stored before the import, one newer than all it brings.
    const std::vector<Use> stored{{50, QStringLiteral("com.example.Kept"), QStringLiteral("Kept Newer")},
                                  {5, std::nullopt, QStringLiteral("Renamed")}};
    // At time 40 the later entry, com.example.APP, wins the tie, so list order matters between
    // equal times. "renamed " at 15 replaces the stored row at 5 and then holds against RENAMED at
    // 12. The last use has no identity and adds nothing.
    const std::vector<Use> uses{
        {30, QStringLiteral("com.example.App"), QStringLiteral("Middle")},
        {10, QStringLiteral("com.example.App"), QStringLiteral("Oldest")},
        {40, QStringLiteral(" COM.example.app"), QStringLiteral("Newest")},
        {40, QStringLiteral("com.example.APP"), QStringLiteral("Newest Later")},
        {20, QStringLiteral("com.example.App"), QStringLiteral("Between")},
        {20, QStringLiteral("com.example.Kept"), QStringLiteral("Kept Older")},
        {15, std::nullopt, QStringLiteral("renamed ")},
        {12, std::nullopt, QStringLiteral("RENAMED")},
        {25, QStringLiteral("  "), QStringLiteral("Only Named")},
        {35, std::nullopt, std::nullopt},
    };
    // The name gives each store its own database and blobs folder, so the three stores start alike
    // and do not affect one another.
    const auto prepared = [&](const QString& name) {
        auto store = std::make_unique<ClipStore>(dir.filePath(name + QStringLiteral(".db")),
                                                 dir.filePath(name + QStringLiteral("-blobs")), plainVault());
        ClipStoreTestAccess access(*store);
        for (const Use& use : stored) access.upsertAppSuggestion(use.bundle, use.name, use.time);
        // A row left behind without its application, as a damaged index might hold.
        access.execute("INSERT INTO app_fts (app_key, text) VALUES ('name:only named', 'stale');");
        return store;
    };
    std::vector<MigratableClip> clips;
    for (const Use& use : uses) {
        MigratableEvent copy;
        copy.time = use.time;
        copy.appBundle = use.bundle;
        copy.appName = use.name;
        MigratableClip clip;
        clip.kind = ClipKind::textOnly;
        // Two uses share time 40 and two share time 20, so the name is needed to give each clip a
        // different text.
        clip.text = QStringLiteral("clip at %1 from %2").arg(use.time).arg(use.name.value_or(QStringLiteral("-")));
        clip.events = {copy};
        clips.push_back(clip);
    }

    auto perEvent = prepared(QStringLiteral("per-event"));
    ClipStoreTestAccess perEventAccess(*perEvent);
    for (const Use& use : uses) perEventAccess.upsertAppSuggestion(use.bundle, use.name, use.time);
    const QStringList expected = index(perEventAccess);
    // Ten uses and two stored rows come down to four keys: com.example.app, com.example.kept,
    // renamed and only named. The checks below pin the reference itself, so that the import is not
    // merely compared with an unchecked result.
    ASSERT_EQ(expected.size(), 4);
    EXPECT_TRUE(expected.contains("bundle:com.example.kept|com.example.Kept|Kept Newer|50|kept newer "
                                  "com.example.kept|kept newer com.example.kept"));
    EXPECT_TRUE(expected.contains("name:renamed|NULL|renamed|15|renamed|renamed"));
    EXPECT_TRUE(expected.contains("bundle:com.example.app|com.example.APP|Newest Later|40|newest later "
                                  "com.example.app|newest later com.example.app"));
    EXPECT_TRUE(expected.contains("name:only named|NULL|Only Named|25|only named|only named"));

    auto oneBatch = prepared(QStringLiteral("one-batch"));
    // Here the newest use of each key has to be found among clips of the same batch as well as
    // against the stored rows.
    oneBatch->importBatch(QList<MigratableClip>(clips.begin(), clips.end()), 0);
    ClipStoreTestAccess oneBatchAccess(*oneBatch);
    EXPECT_EQ(index(oneBatchAccess), expected);

    auto batchPerClip = prepared(QStringLiteral("batch-per-clip"));
    // Here each batch holds one clip, so the winner is decided against rows that earlier batches
    // have written.
    for (const MigratableClip& clip : clips) batchPerClip->importBatch({clip}, 0);
    ClipStoreTestAccess batchPerClipAccess(*batchPerClip);
    EXPECT_EQ(index(batchPerClipAccess), expected);

    // Found by the trigram index under the new name only.
    const char* matching = "SELECT app_key FROM app_fts WHERE app_fts MATCH ? ORDER BY app_key;";
    EXPECT_EQ(oneBatchAccess.query(matching, {QStringLiteral("\"newest later\"")}),
              QStringList{"bundle:com.example.app"});
    // MATCH goes through the index and not the stored text, so terms left from a replaced name or
    // from the orphan row would surface here.
    EXPECT_EQ(oneBatchAccess.query(matching, {QStringLiteral("\"middle\"")}), QStringList());
    EXPECT_EQ(oneBatchAccess.query(matching, {QStringLiteral("\"stale\"")}), QStringList());
}

// The index changes of an import belong to the import as a whole: when its source throws partway,
// records already taken must leave no trace in either table.
TEST_F(ClipStoreAppIndexTest, FailedImportLeavesTheIndexAsItWas) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    access.upsertAppSuggestion(QStringLiteral("com.example.App"), QStringLiteral("Before"), 10);
    const QStringList before = index(access);

    int served = 0;
    EXPECT_ANY_THROW(store->importStream(
        [&]() -> std::optional<ImportRecord> {
            // The first two calls each deliver a record and the third throws, so the failure comes
            // after valid records were handed over.
            if (++served > 2) throw std::runtime_error("bad line");
            MigratableEvent copy;
            copy.time = 20 + served;
            // The records carry times 21 and 22, both later than the stored 10. Had they been
            // kept, the first would have renamed the existing application and the second would
            // have added a new one.
            copy.appBundle = served == 1 ? QStringLiteral("com.example.App") : QStringLiteral("com.example.New");
            copy.appName = QStringLiteral("After");
            MigratableClip clip;
            clip.kind = ClipKind::textOnly;
            clip.text = QStringLiteral("text %1").arg(served);
            clip.events = {copy};
            return store->prepareImportRecord(clip);
        },
        0));
    EXPECT_EQ(index(access), before);
    // A count of one also rules out an app_fts row for com.example.New without an apps row, which
    // the snapshot cannot show.
    EXPECT_EQ(access.query("SELECT COUNT(*) FROM app_fts;"), QStringList{"1"});

    // The next write outside an import is not held back.
    access.upsertAppSuggestion(QStringLiteral("com.example.New"), QStringLiteral("Later"), 30);
    EXPECT_EQ(index(access).size(), 2);
}
