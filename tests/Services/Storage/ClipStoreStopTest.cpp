// A quit stops a running import: the statement running is interrupted or
// the next record is not written, everything of the import is rolled back,
// what was recorded before stays and the file stays sound.
#include "Services/Storage/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <thread>

using namespace kavra;
using namespace kavra::test;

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
