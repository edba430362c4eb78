// A quit stops a running import: the statement running is interrupted or
// the next record is not written, everything of the import is rolled back,
// what was recorded before stays and the file stays sound. The log a quit
// leaves is folded in at the next open.
#include "Services/Storage/ClipStoreMaintenance.h"
#include "Services/Storage/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

ImportRecord textRecord(const QString& text, qint64 time) {
    MigratableClip clip;
    clip.kind = ClipKind::textOnly;
    clip.text = text;
    MigratableEvent event;
    event.type = ClipEventType::copy;
    event.time = time;
    clip.events = {event};
    return ImportRecord{.clip = clip};
}

class ClipStoreStopTest : public RecordingTest {};

}  // namespace

TEST_F(ClipStoreStopTest, AStopEndsTheImportBetweenRecordsOrInsideAStatementAndRollsItAllBack) {
    openStore();
    copyText(QStringLiteral("recorded before the import"), 1);
    store.reset();
    const QString before = snapshot();

    for (const bool insideAStatement : {false, true}) {
        SCOPED_TRACE(insideAStatement ? "inside a statement" : "between records");
        openStore();
        // The fourth record's insert runs for as long as nothing stops it.
        ClipStoreTestAccess(*store).execute(
            "CREATE TEMP TRIGGER endless BEFORE INSERT ON contents WHEN NEW.created_at = 777 BEGIN "
            "SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
            "SELECT x FROM n); END;");
        std::atomic<bool> endlessRecordHanded{false};
        int handed = 0;
        std::optional<int> code;
        std::thread importing([&] {
            try {
                store->importStream(
                    [&]() -> std::optional<ImportRecord> {
                        ++handed;
                        if (handed <= 3) return textRecord(QStringLiteral("imported %1").arg(handed), 10 + handed);
                        if (handed > 4) return std::nullopt;
                        if (!insideAStatement) {
                            store->stopLongWork();
                            return textRecord(QStringLiteral("after the stop"), 20);
                        }
                        endlessRecordHanded = true;
                        return textRecord(QStringLiteral("endless"), 777);
                    },
                    0);
            } catch (const ClipStoreError& error) {
                code = error.code();
            }
        });
        if (insideAStatement) {
            while (!endlessRecordHanded) std::this_thread::yield();
            store->stopLongWork();  // as the quit does, from another thread
        }
        importing.join();
        EXPECT_EQ(code, ClipStoreErrorCode::stopped);
        EXPECT_EQ(handed, 4);
        store.reset();
        EXPECT_EQ(snapshot(), before);
        Database db(dbPath());
        EXPECT_EQ(db.rows(QStringLiteral("PRAGMA integrity_check;")), QStringList{QStringLiteral("ok")});
    }

    // A store of a later run imports as usual.
    openStore();
    EXPECT_EQ(store->importBatch({textRecord(QStringLiteral("a later import"), 30).clip}, 0).size(), 1);
}

TEST_F(ClipStoreStopTest, AStoreReleasedAtAQuitLeavesItsLogForTheNextOpen) {
    // Copying a large log into the file on close took seconds after an import.
    openStore();
    copyText(QStringLiteral("recorded before the quit"), 1);
    store->stopLongWork();
    store.reset();
    EXPECT_TRUE(QFileInfo::exists(dbPath() + QStringLiteral("-wal")));

    openStore();
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM events;")), QStringList{QStringLiteral("1")});
    store.reset();
    // Without a quit the log goes into the file on close, as before.
    EXPECT_FALSE(QFileInfo::exists(dbPath() + QStringLiteral("-wal")));
}

TEST_F(ClipStoreStopTest, ACopyRecordedAtAQuitIsStoredAtOnceAndItsWordsIndexedAtTheNextOpen) {
    // The trigrams of thirty large texts took a busy machine longer than a
    // quit may last, and the copies waiting behind them were lost.
    openStore();
    copyText(QStringLiteral("recorded before the quit"), 1);
    store->stopLongWork();
    copyText(QStringLiteral("recorded during the quit"), 2);
    store.reset();
    const auto indexed = [this](const char* phrase) {
        return rows(QStringLiteral("SELECT COUNT(*) FROM content_fts WHERE content_fts MATCH ?;"),
                    {QStringLiteral("\"%1\"").arg(QLatin1String(phrase))});
    };
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM events;")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(indexed("during the quit"), QStringList{QStringLiteral("0")});

    openStore();
    EXPECT_EQ(indexed("during the quit"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(indexed("before the quit"), QStringList{QStringLiteral("1")});
}

TEST_F(ClipStoreStopTest, TheNextOpenFoldsTheLogInFirstOrOnceAReaderInTheWayIsGone) {
    const auto logBytes = [&] { return QFileInfo(dbPath() + QStringLiteral("-wal")).size(); };
    for (const bool readerInTheWay : {false, true}) {
        SCOPED_TRACE(readerInTheWay ? "a reader in the way" : "alone");
        openStore();
        copyText(QStringLiteral("recorded before the quit %1").arg(readerInTheWay), 1 + readerInTheWay);
        store->stopLongWork();
        store.reset();
        ASSERT_GT(logBytes(), 0);

        std::optional<Database> reader;
        if (readerInTheWay) {
            reader.emplace(dbPath());
            reader->exec(QStringLiteral("BEGIN; SELECT COUNT(*) FROM events;"));
        }
        openStore();  // a busy log does not fail the open
        if (!readerInTheWay) {
            EXPECT_EQ(logBytes(), 0);
            store.reset();
            continue;
        }
        EXPECT_GT(logBytes(), 0);
        reader.reset();
        const auto deadline = std::chrono::steady_clock::now() + ClipStoreMaintenance::idleDelay + 20s;
        while (logBytes() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
        EXPECT_EQ(logBytes(), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM events;")), QStringList{QStringLiteral("2")});
        store.reset();
    }
}
