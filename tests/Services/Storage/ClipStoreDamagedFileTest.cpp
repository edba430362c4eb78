// A history with one inner page zeroed never reads as a shorter history: a
// read either gives the whole answer or the "history damaged" error; once
// the damage is seen nothing more is written, and the file stays byte for
// byte as it was.
#include "Services/Storage/SearchFixture.h"

#include <gtest/gtest.h>
#include <QFile>

#include <sqlite3.h>

#include <functional>

namespace kavra::test {
namespace {

// Event ids and times both run from 1 to this number, and the tests below derive their expected
// sizes from that.
constexpr int clipCount = 1500;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ClipStoreDamagedFileTest : public SearchTest {
protected:
    void SetUp() override {
        // One transaction around all the inserts spares a commit for each of the 1,500 clips.
        access->execute("BEGIN;");
        for (int i = 1; i <= clipCount; ++i)
            addClip({QStringLiteral("clip %1 of a quarterly report, with enough words to fill a few pages of the "
                                    "history file: lorem ipsum dolor sit amet %2")
                         .arg(i)
                         .arg(i * 7919),
                     i, QStringLiteral("org.example.app%1").arg(i % 40), QStringLiteral("App %1").arg(i % 40)});
        access->execute("COMMIT;");
        // The helpers that work on the store go before the store itself. Only after the store has
        // closed does the main file hold the whole history, which the check for a missing -wal
        // below confirms.
        history.reset();
        access.reset();
        store.reset();  // the log is copied into the file and removed
        pristine = readFile(dbPath());
        ASSERT_FALSE(pristine.isEmpty());
        ASSERT_FALSE(QFile::exists(dbPath() + QStringLiteral("-wal")));
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("kavra.db")); }

    // The root page of a table or index with more than one level, zeroed.
    QByteArray zeroRootPage(const char* name) {
        // A read-only connection of its own finds the page, so looking it up cannot alter the file
        // that is about to be compared byte for byte.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                           "WHERE name = ?;",
                           -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW) << name;
        const qint64 root = sqlite3_column_int64(statement, 0);
        const qint64 pageSize = sqlite3_column_int64(statement, 1);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        // Each call starts from the undamaged copy, so the damage of one case never adds to that
        // of the next.
        QByteArray bytes = pristine;
        // SQLite numbers pages from 1: with pages of 4096 bytes, root page 5 starts at byte 16384.
        // Page 1 also holds the file header, but the roots of named tables and indexes lie after
        // it.
        const qint64 offset = (root - 1) * pageSize;
        // 0x05 an inner table page, 0x02 an inner index page.
        EXPECT_TRUE(bytes[offset] == 0x05 || bytes[offset] == 0x02) << name << " has a single level";
        bytes.replace(offset, pageSize, QByteArray(pageSize, '\0'));
        QFile file(dbPath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return bytes;
    }

    // The closed, undamaged file as SetUp left it, from which every damaged version is made.
    QByteArray pristine;
};

TEST_F(ClipStoreDamagedFileTest, AZeroedInnerPageGivesTheDamagedErrorWritesNothingAndLeavesTheFile) {
    for (const char* name : {"contents", "events", "idx_events_time_id_type_content", "content_fts_data"}) {
        SCOPED_TRACE(name);
        const QByteArray damaged = zeroRootPage(name);
        // Counts the reads that gave the damaged error, so that a case in which no read touched
        // the zeroed page cannot pass unnoticed.
        int damagedErrors = 0;
        // Every read gives its whole answer or the damaged error.
        const auto check = [&](const char* read, const std::function<bool()>& whole) {
            SCOPED_TRACE(read);
            try {
                EXPECT_TRUE(whole()) << "a damaged history read as a shorter one";
            } catch (const ClipStoreError& error) {
                EXPECT_EQ(error.code(), ClipStoreErrorCode::historyDamaged) << error.what();
                EXPECT_TRUE(error.description().startsWith(QLatin1String("History damaged: "))) << error.what();
                ++damagedErrors;
            }
        };
        try {
            open(plainVault());
        } catch (const ClipStoreError& error) {
            EXPECT_EQ(error.code(), ClipStoreErrorCode::historyDamaged) << error.what();
            EXPECT_EQ(readFile(dbPath()), damaged);
            // Refusing the file at open is a valid outcome too. There is no store to read from
            // then, so the remaining checks are skipped.
            continue;
        }
        for (const ClipSortMode sort : {ClipSortMode::lastActivity, ClipSortMode::lastCopy}) {
            check("recent page", [&] {
                // The limit is one more than the clips that exist, so a page of exactly 1,500 is
                // the whole history and not one cut off by its limit.
                return store->fetchRecentEvents(clipCount + 1, 0, sort, ClipFilterMode::all).size() == clipCount;
            });
            check("keyset page", [&] {
                return store->fetchRecentEvents(std::nullopt, clipCount + 1, sort, ClipFilterMode::text).size() ==
                       clipCount;
            });
        }
        check("single events", [&] {
            // Every 37th id gives 41 lookups spread from 1 to 1481, enough to reach different
            // parts of the tree. An event reported as absent counts as a shortened history.
            for (qint64 id = 1; id <= clipCount; id += 37)
                if (!store->fetchEvent(id)) return false;
            return true;
        });
        check("history around an event", [&] {
            // Event 750 has time 750 and is in neither list: 750 newer events (751 to 1500) and
            // 749 older ones (1 to 749) make up the rest.
            const ContextEvents around = store->fetchContextEvents(750, 750, clipCount, clipCount,
                                                                   ClipSortMode::lastActivity, ClipFilterMode::all);
            return around.newer.size() == clipCount - 750 && around.older.size() == 749;
        });
        check("search", [&] {
            const SearchQueryPlan plan = rich(QStringLiteral("quarterly report"));
            const SearchPreparedContext context = prepare(plan, clipCount + 1);
            // Search reports a failure in its outcome instead of throwing. Throwing the stored
            // error here lets check judge it like that of any other read.
            if (context.outcome == SearchOutcome::failed) throw *context.error;
            const SearchEventsPage page = store->searchEventsPage(
                plan, context, std::nullopt, clipCount + 1, ClipSortMode::lastActivity, ClipFilterMode::all, nullptr);
            if (page.outcome == SearchOutcome::failed) throw *page.error;
            return page.items.size() == clipCount;
        });
        EXPECT_GT(damagedErrors, 0);
        // Once the damage is seen, nothing more is written into the file.
        check("a copy", [&] {
            // The copy has to throw. Coming back normally reaches the false below, which check
            // reports as a failure.
            store->recordCopy({.text = QStringLiteral("new"), .createdAt = clipCount + 1});
            return false;
        });
        // Closing comes before the comparison because a store may still write to its file when it
        // closes, and such a write must show up as well.
        history.reset();
        access.reset();
        store.reset();
        EXPECT_EQ(readFile(dbPath()), damaged) << "the damaged file was changed";
    }
}

}  // namespace
}  // namespace kavra::test
