// Kills a recording child process at random moments and checks, after each
// kill, that the reopened store is intact: the database passes its integrity
// check, every clip whose record call returned is stored with its blob files,
// every returned delete stuck, every import batch is whole or absent (and
// there once its call returned), and no blob file is left without its content.
#include "Services/Search/SearchQuery.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreTestSupport.h"
#include "support/HighEntropyText.h"
#include "support/SignalChild.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

struct LoggedCalls {
    QSet<qint64> recorded;  // content ids
    QSet<qint64> images;
    QSet<qint64> deleted;
    QSet<qint64> importedBatches;  // the child's index of each batch
    qint64 lines = 0;
    bool ready = false;
};

// Whole lines only: a line cut by the kill was never a returned call.
LoggedCalls readLog(const QString& path) {
    LoggedCalls calls;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return calls;
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = bytes.left(bytes.lastIndexOf('\n') + 1).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields[0] == "ready") {
            calls.ready = true;
            continue;
        }
        if (fields.size() < 2) continue;
        ++calls.lines;
        const qint64 id = fields[1].toLongLong();
        if (fields[0] == "import") {
            calls.importedBatches.insert(id);
        } else if (fields[0] == "deleting") {
            // Until the call returns the content may or may not be gone.
            calls.recorded.remove(id);
            calls.images.remove(id);
        } else if (fields[0] == "delete") {
            calls.deleted.insert(id);
            calls.recorded.remove(id);
            calls.images.remove(id);
        } else {
            calls.recorded.insert(id);
            calls.deleted.remove(id);
            if (fields[0] == "image") calls.images.insert(id);
        }
    }
    return calls;
}

// `what`: the index of the first clip, or "large".
pid_t startChild(const QString& folder, const QString& log, const QByteArray& what) {
    const QByteArray program = KAVRA_CRASH_CHILD;
    const QByteArray folderArg = QFile::encodeName(folder);
    const QByteArray logArg = QFile::encodeName(log);
    const QByteArray& indexArg = what;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program.constData(), program.constData(), folderArg.constData(), logArg.constData(),
                indexArg.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

void waitForLines(const QString& log, qint64 lines, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && QFileInfo(log).size() < lines)
        std::this_thread::sleep_for(1ms);
}

TEST(ClipStoreCrashTest, KilledWhileRecordingLosesNothingAndLeavesNoOrphanedBlobFile) {
    TempDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("kavra.db"));
    const QString blobsPath = dir.filePath(QStringLiteral("blobs"));
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    std::mt19937 random(20261212);
    constexpr int kills = 60;
    qint64 nextIndex = 0;

    for (int kill = 0; kill < kills; ++kill) {
        const qint64 logBytes = QFileInfo(log).size();
        const pid_t child = startChild(dir.path(), log, QByteArray::number(nextIndex));
        ASSERT_GT(child, 0);
        // Most kills land while clips are recorded; some while the store opens.
        // Waiting for two lines past "ready" keeps that true on a loaded machine.
        if (kill % 5 != 0) {
            qint64 seen = logBytes;
            for (int line = 0; line < 3; ++line) {
                waitForLines(log, seen + 1, 20s);
                seen = QFileInfo(log).size();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
        ASSERT_TRUE(test::signalChild(child, SIGKILL));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;

        const LoggedCalls calls = readLog(log);
        nextIndex += 10000;  // fresh clip texts and images for the next child

        // Reopening is what mends the folder.
        { ClipStore store(dbPath, blobsPath, std::make_shared<PlainEncryptionManager>()); }

        Database db(dbPath);
        ASSERT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check;")).toString(), QStringLiteral("ok"))
            << "after kill " << kill;
        QSet<qint64> stored;
        for (const QString& row : db.rows(QStringLiteral("SELECT content_id FROM contents;")))
            stored.insert(row.toLongLong());
        for (qint64 id : calls.recorded)
            ASSERT_TRUE(stored.contains(id)) << "content " << id << " lost at kill " << kill;
        for (qint64 id : calls.deleted) ASSERT_FALSE(stored.contains(id)) << "content " << id << " came back";
        for (qint64 id : calls.images) {
            const QStringList paths = db.rows(
                QStringLiteral(
                    "SELECT image_path || '|' || IFNULL(thumb_path, '') FROM content_images WHERE content_id = ?;"),
                {id});
            ASSERT_EQ(paths.size(), 1) << "image row of content " << id;
            for (const QString& name : paths.front().split(QLatin1Char('|'), Qt::SkipEmptyParts))
                ASSERT_TRUE(QFileInfo::exists(QDir(blobsPath).filePath(name))) << name.toStdString() << " missing";
        }
        // An import batch is all there or not there at all; a returned one is there.
        QHash<qint64, int> batchClips;
        for (const QString& text : db.rows(QStringLiteral("SELECT CAST(data AS TEXT) FROM content_texts WHERE "
                                                          "CAST(data AS TEXT) LIKE 'import batch %';")))
            ++batchClips[text.section(QLatin1Char(' '), 2, 2).toLongLong()];
        for (auto it = batchClips.cbegin(); it != batchClips.cend(); ++it)
            ASSERT_EQ(it.value(), 40) << "import batch " << it.key() << " partly stored at kill " << kill;
        for (qint64 batch : calls.importedBatches)
            ASSERT_TRUE(batchClips.contains(batch)) << "import batch " << batch << " lost at kill " << kill;
        ASSERT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_images ci JOIN content_texts ct "
                                           "ON ct.content_id = ci.content_id WHERE CAST(ct.data AS TEXT) "
                                           "LIKE 'import batch %';"))
                      .toInt(),
                  batchClips.size());
        // The full-text index the batches wrote in bulk agrees with its rows.
        db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
        ASSERT_FALSE(HasFailure()) << "after kill " << kill;
        for (const QString& name : QDir(blobsPath).entryList(QDir::Files | QDir::Hidden)) {
            ASSERT_TRUE(isValidBlobFileName(name)) << "stray file " << name.toStdString() << " at kill " << kill;
            const qint64 id = name.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0).toLongLong();
            ASSERT_TRUE(stored.contains(id)) << "orphaned " << name.toStdString() << " at kill " << kill;
        }
        if (kill == kills - 1) {
            EXPECT_GT(calls.lines, kills) << "the kills should land among recorded clips";
            EXPECT_FALSE(calls.importedBatches.isEmpty()) << "no import batch returned before a kill";
        }
    }
}

// Killed while a large text's words are written after its copy, the next
// open writes the rest: the index holds its start, middle and end.
TEST(ClipStoreCrashTest, ALargeTextKilledPartlyIndexedIsFoundAfterTheNextOpen) {
    TempDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("kavra.db"));
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    const pid_t child = startChild(dir.path(), log, "large");
    ASSERT_GT(child, 0);
    qint64 contentId = 0;
    qint64 partly = 0;
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (std::chrono::steady_clock::now() < deadline) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("large ")) contentId = line.mid(6).toLongLong();
        if (contentId > 0) {
            Database db(dbPath);
            partly = db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts WHERE rowid >= ? AND rowid < ?;"),
                               {contentId * ClipStore::contentFTSRowIDStride,
                                (contentId + 1) * ClipStore::contentFTSRowIDStride})
                         .toLongLong();
            if (partly > 0) break;
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(test::signalChild(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;
    ASSERT_GT(partly, 0) << "the large text's words were never begun";
    {
        Database db(dbPath);
        ASSERT_EQ(
            db.scalar(QStringLiteral("SELECT value FROM schema_meta WHERE key = 'full_text_pending';")).toString(),
            QString::number(contentId))
            << "the kill came after the large text's last words";
    }

    // Read from the index itself: a search may also find a partly indexed
    // text by reading its stored text.
    ClipStore store(dbPath, dir.filePath(QStringLiteral("blobs")), std::make_shared<PlainEncryptionManager>());
    Database db(dbPath);
    const auto pending = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM schema_meta WHERE key = 'full_text_pending';")).toInt();
    };
    const auto until = std::chrono::steady_clock::now() + 300s;
    while (pending() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(pending(), 0) << "the large text's words were not written after the next open";
    const QString text = QString::fromLatin1(highEntropyText("crash large text", 2 * 1024 * 1024, 9));
    for (const QString& phrase : {text.left(16), text.mid(text.size() / 2, 16), text.right(16)})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT content_id FROM content_fts WHERE content_fts MATCH ?;"),
                            {QLatin1Char('"') + phrase + QLatin1Char('"')})
                      .toLongLong(),
                  contentId)
            << phrase.toStdString();
    const SearchEventsPage found =
        store.searchEventsPage(buildSearchQueryPlan(QLatin1Char('"') + text.mid(text.size() / 2, 16) + QLatin1Char('"'),
                                                    SearchExperienceMode::rich),
                               std::nullopt, 5, ClipSortMode::lastActivity, ClipFilterMode::all, nullptr);
    ASSERT_EQ(found.items.size(), 1);
    EXPECT_EQ(found.items.first().contentId, contentId);
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
}

// What a crash leaves in the blob folder goes at the next open; nothing else does.
TEST(ClipStoreCrashTest, OpeningRemovesOnlyOrphanedBlobFiles) {
    TempDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("kavra.db"));
    const QDir blobs(dir.filePath(QStringLiteral("blobs")));
    qint64 stored = 0;
    {
        ClipStore store(dbPath, blobs.path(), std::make_shared<PlainEncryptionManager>());
        stored =
            store.recordCopy({.appName = QStringLiteral("Editor"), .text = QStringLiteral("kept"), .createdAt = 1000})
                .contentId;
    }
    const QString storedName = QStringLiteral("content_%1.png").arg(stored);
    const QStringList kept{storedName, QStringLiteral("content_x.png"), QStringLiteral("notes.txt"),
                           QStringLiteral(".content_5.png"), QStringLiteral(".content_5.png.abc")};
    const QStringList orphaned{QStringLiteral("content_999.png"), QStringLiteral("content_999.thumb.png"),
                               QStringLiteral(".content_7.png.Ab3xYz"), QStringLiteral(".content_7.thumb.png.q1w2e3")};
    for (const QString& name : kept + orphaned) {
        QFile file(blobs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ASSERT_TRUE(QDir().mkpath(blobs.filePath(QStringLiteral("content_998.png"))));  // a folder is never removed

    { ClipStore store(dbPath, blobs.path(), std::make_shared<PlainEncryptionManager>()); }

    QStringList expected = kept;
    expected.append(QStringLiteral("content_998.png"));
    expected.sort();
    EXPECT_EQ(blobs.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
}

}  // namespace
}  // namespace kavra::test
