/*
 * Checks that opening a ClipStore brings a database file to schema version 7, from an empty
 * directory or from fixtures of versions 0 to 6. The upgrade runs inside the store's constructor,
 * so the tests prepare a file, open and close a store on it, then inspect the result through a
 * separate Database connection. Schemas are compared with one golden dump, and data with the
 * expected rows shared below. Other cases cover an interrupted upgrade, a failed full-text
 * rebuild, encrypted mode, newer files and missing indexes.
 */
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/StoreTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

using namespace kavra;
using namespace kavra::test;

namespace {

class ClipStoreSchemaTest : public ::testing::Test {
protected:
    QString dbPath() const { return dir.filePath(QStringLiteral("kavra.db")); }
    // The store lives only until the end of this function. Its constructor does the work under
    // test, and its destruction leaves the file free for the Database that the tests open next.
    void open(std::shared_ptr<EncryptionManaging> vault = plainVault()) {
        ClipStore store(dbPath(), dir.filePath(QStringLiteral("blobs")), std::move(vault));
    }

    TempDir dir;
};

// What every fixture holds after the upgrade to version 7, whatever its version.
const QStringList expectedAppKeys = {
    QStringLiteral("1|bundle:com.example.editor"), QStringLiteral("2|name:éditeur"),
    QStringLiteral("3|bundle:org.files"),          QStringLiteral("4|NULL"),
    QStringLiteral("5|bundle:com.example.editor"), QStringLiteral("6|NULL"),
};
// Events 1 and 5 share a key, so they give a single row here. Keys and search text are lower-cased
// while the identifier and name keep their case, as in org.Files under bundle:org.files. An
// application known by name alone has NULL for its identifier.
const QStringList expectedApps = {
    QStringLiteral("bundle:com.example.editor|com.example.editor|Editor 2|3000|editor 2 com.example.editor"),
    QStringLiteral("bundle:org.files|org.Files|Files|2000|files org.files"),
    QStringLiteral("name:éditeur|NULL|ÉDITEUR|1500|éditeur"),
};
const QStringList expectedAppFTS = {
    QStringLiteral("bundle:com.example.editor|editor 2 com.example.editor"),
    QStringLiteral("bundle:org.files|files org.files"),
    QStringLiteral("name:éditeur|éditeur"),
};
// Lower-cased, under deterministic rowids; the invalid UTF-8 text of content 4 is skipped.
const QStringList expectedContentFTS = {QStringLiteral("65536|1|0|hello world"),
                                        QStringLiteral("131072|2|0|/tmp/a.txt")};

}  // namespace

TEST_F(ClipStoreSchemaTest, NewDatabaseMatchesTheGoldenSchema) {
    open();
    Database db(dbPath());
    EXPECT_EQ(schemaDump(db), readFixture(QStringLiteral("store_schema_v7.txt")));
    // The upgrade must leave no trigger or view behind.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view');")),
              QStringList());
}

TEST_F(ClipStoreSchemaTest, EveryOlderVersionUpgradesToSeven) {
    const QString golden = readFixture(QStringLiteral("store_schema_v7.txt"));
    for (int version = 0; version <= 6; ++version) {
        SCOPED_TRACE(version);
        TempDir scratch;
        const QString path = scratch.filePath(QStringLiteral("kavra.db"));
        loadFixture(QStringLiteral("store_v%1.sql").arg(version), path);
        // A temporary that is destroyed at the end of the statement: the file is upgraded and
        // closed before the checks open it.
        ClipStore(path, scratch.filePath(QStringLiteral("blobs")), plainVault());

        Database db(path);
        EXPECT_EQ(schemaDump(db), golden);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT content_id, has_files, has_rich, is_sensitive FROM contents;")),
                  (QStringList{QStringLiteral("1|0|0|0"), QStringLiteral("2|1|1|0"), QStringLiteral("3|0|0|0"),
                               QStringLiteral("4|0|0|0")}));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT event_id, app_key FROM events ORDER BY event_id;")), expectedAppKeys);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM apps ORDER BY app_key;")), expectedApps);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT app_key, text FROM app_fts ORDER BY app_key;")), expectedAppFTS);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT rowid, content_id, chunk_idx, text FROM content_fts ORDER BY rowid;")),
                  expectedContentFTS);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT content_id, image_path, thumb_path FROM content_images;")),
                  QStringList{QStringLiteral("3|content_3.png|NULL")});

        // Files from version 1 on already carry identifiers, which must survive unchanged. Those
        // of version 0 have to be generated, so only their form and uniqueness can be checked.
        const QStringList externalIds = db.rows(QStringLiteral("SELECT external_id FROM events ORDER BY event_id;"));
        if (version == 0) {
            // Every older event gets its own 32 random lower-case hexadecimal digits.
            const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
            for (const QString& id : externalIds) EXPECT_TRUE(hex.match(id).hasMatch()) << id.toStdString();
            // A set drops duplicates, so a size of 6 means that the six identifiers differ.
            EXPECT_EQ(QSet<QString>(externalIds.begin(), externalIds.end()).size(), 6);
        } else {
            EXPECT_EQ(externalIds, (QStringList{"e1", "e2", "e3", "e4", "e5", "e6"}));
        }
    }
}

TEST_F(ClipStoreSchemaTest, InterruptedUpgradeResumesAtTheFirstUnfinishedStep) {
    loadFixture(QStringLiteral("store_v0.sql"), dbPath());
    {
        // This connection is closed at the end of the block, before the store opens the same file.
        Database db(dbPath());
        // A crash inside the first step, after its first statement.
        db.exec(QStringLiteral("ALTER TABLE contents ADD COLUMN has_files INTEGER NOT NULL DEFAULT 0;"));
        // The exact application keys of the fifth step cannot be written.
        db.exec(
            QStringLiteral("CREATE TRIGGER interrupt BEFORE UPDATE OF app_key ON events "
                           "WHEN NEW.app_key = 'bundle:org.files' BEGIN SELECT RAISE(ABORT, 'interrupted'); END;"));
    }
    try {
        open();
        // FAIL() records the failure and returns from the test without throwing, so the handler
        // below sees only errors from the store.
        FAIL() << "the upgrade did not stop";
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(error.code(), 6);
        // Status 19 is SQLite's constraint error, which RAISE(ABORT) produces, and the text after
        // it is the trigger's own message.
        EXPECT_TRUE(error.description().startsWith(QLatin1String("step updateEventAppKey [status=19]: interrupted")))
            << error.what();
    }
    {
        Database db(dbPath());
        // Each finished step records its version. Four steps are kept although the fifth failed,
        // so the next opening can start at the fifth.
        EXPECT_EQ(db.userVersion(), 4);
        // The SQL approximation: spaces trimmed and ASCII lower-cased only; the
        // failed recompute left every key as it was.
        EXPECT_EQ(
            db.rows(QStringLiteral("SELECT event_id, app_key FROM events ORDER BY event_id;")),
            (QStringList{"1|bundle:com.example.editor", "2|name:Éditeur", QStringLiteral("3|bundle:\torg.files\n"),
                         "4|NULL", "5|bundle:com.example.editor", "6|name:"}));
        // The first step got past the column that already existed and still ran its remaining
        // statements: content 2 has its flag set.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT content_id, has_files FROM contents WHERE has_files = 1;")),
                  QStringList{"2|1"});
        // With the trigger gone the fifth step can succeed, and the final schema holds no trace of
        // the interruption.
        db.exec(QStringLiteral("DROP TRIGGER interrupt;"));
        // Were the first step to run again, it would give this event a new id.
        db.exec(QStringLiteral("UPDATE events SET external_id = NULL WHERE event_id = 1;"));
    }
    open();

    Database db(dbPath());
    EXPECT_EQ(db.userVersion(), 7);
    // Still NULL, so the upgrade went on from version 4 and did not repeat the first step.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT external_id FROM events WHERE event_id = 1;")), QStringList{"NULL"});
    // The fifth step has now replaced the approximate keys: name:Éditeur became name:éditeur, the
    // tab and newline around org.files are gone, and the empty name: became NULL.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT event_id, app_key FROM events ORDER BY event_id;")), expectedAppKeys);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM apps ORDER BY app_key;")), expectedApps);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT rowid, content_id, chunk_idx, text FROM content_fts ORDER BY rowid;")),
              expectedContentFTS);
}

TEST_F(ClipStoreSchemaTest, FailedFullTextRebuildLeavesTheRowsAsTheyWere) {
    loadFixture(QStringLiteral("store_v6.sql"), dbPath());
    {
        // Each content owns 65536 rowids, so content 1 starts at 65536 and content 2 at 131072.
        // The id used here is 2^47 - 1: its range starts at 2^63 - 65536, and the end of that
        // range, 2^63, is one more than the largest signed 64-bit integer.
        Database db(dbPath());
        // A content id whose rowid range does not fit in 64 bits.
        db.exec(
            QStringLiteral("INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, has_text, "
                           "has_image) VALUES (140737488355327, 0, x'ff', 1, 1, 1, 0);"
                           "INSERT INTO content_texts VALUES (140737488355327, CAST('huge' AS BLOB));"));
    }
    EXPECT_THROW(open(), ClipStoreError);
    Database db(dbPath());
    // The version and the old full-text rows stay together: the stale row is back in place, so a
    // later opening will find version 6 and try the whole rebuild again.
    EXPECT_EQ(db.userVersion(), 6);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT rowid, text FROM content_fts;")), QStringList{"5|stale row"});
}

TEST_F(ClipStoreSchemaTest, EncryptedModeRebuildLeavesNoFullTextRows) {
    loadFixture(QStringLiteral("store_v6.sql"), dbPath());
    // The vault is locked, so the upgrade has to reach version 7 without a key. The version 6
    // fixture holds a full-text row, and the count of zero below shows that it was removed.
    open(lockedEncryptedVault());
    Database db(dbPath());
    EXPECT_EQ(db.userVersion(), 7);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts;")).toLongLong(), 0);
}

TEST_F(ClipStoreSchemaTest, OpeningAgainOrRefusingANewerFileChangesNothing) {
    for (const int version : {7, 8}) {
        SCOPED_TRACE(version);
        TempDir scratch;
        const QString path = scratch.filePath(QStringLiteral("kavra.db"));
        loadFixture(QStringLiteral("store_v6.sql"), path);
        // Upgrades the fixture once, so that both cases start from a finished version 7 file.
        ClipStore(path, scratch.filePath(QStringLiteral("blobs")), plainVault());
        QString schemaBefore, dataBefore;
        {
            Database db(path);
            if (version == 8) {
                // A later version's file: a key this version would rewrite, and
                // a table and column it does not know.
                db.exec(
                    QStringLiteral("PRAGMA user_version = 8;"
                                   "UPDATE events SET app_key = 'bundle:ÉCRIT' WHERE event_id = 2;"
                                   "ALTER TABLE events ADD COLUMN later TEXT;"
                                   "CREATE TABLE later_things (x INTEGER);"));
            }
            // Taken after the edits for version 8, so the dumps describe the file exactly as the
            // next opening will find it.
            schemaBefore = schemaDump(db);
            dataBefore = dataDump(db);
        }
        if (version == 8) {
            try {
                ClipStore(path, scratch.filePath(QStringLiteral("blobs")), plainVault());
                // ADD_FAILURE does not leave the test, so the comparisons below still run and show
                // what the opening changed.
                ADD_FAILURE() << "a newer file was opened";
            } catch (const ClipStoreError& error) {
                EXPECT_EQ(error.code(), ClipStoreErrorCode::unsupportedVersion);
            }
        } else {
            ClipStore(path, scratch.filePath(QStringLiteral("blobs")), plainVault());
        }
        Database db(path);
        EXPECT_EQ(db.userVersion(), version);
        EXPECT_EQ(schemaDump(db), schemaBefore);
        EXPECT_EQ(dataDump(db), dataBefore);
    }
}

TEST_F(ClipStoreSchemaTest, VersionSevenFileWithoutTheListIndexesGainsThemAndKeepsItsData) {
    // A file written before the list indexes existed: same version, same data.
    loadFixture(QStringLiteral("store_v6.sql"), dbPath());
    open();
    QString dataBefore;
    {
        Database db(dbPath());
        // The version stays at 7, so no upgrade step is due. The indexes have to be restored by
        // work that is done on opening whatever the version.
        db.exec(QStringLiteral("DROP INDEX idx_events_time_id_type_content; DROP INDEX idx_contents_image_ids;"));
        dataBefore = dataDump(db);
    }
    open();
    Database db(dbPath());
    EXPECT_EQ(schemaDump(db), readFixture(QStringLiteral("store_schema_v7.txt")));
    EXPECT_EQ(dataDump(db), dataBefore);
}
