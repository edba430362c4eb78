// The write-ahead log and the full-text index under a burst of copies: the
// log stays bounded while checkpoints run in the background, index merges
// wait for idle time, and nothing recorded is lost or unsearchable. What is
// deleted leaves the log as well as the file once the store is idle, and a
// log a quit left is folded in at the next open.
#include "Services/Search/SearchQuery.h"
#include "Services/Storage/ClipStoreMaintenance.h"
#include "Services/Storage/RecordingTestSupport.h"
#include "support/HighEntropyText.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

// The number of segments on each level of the content index, read from its
// structure record: a 4-byte cookie, then varints.
std::vector<int> segmentsPerLevel(const QByteArray& structure) {
    qsizetype at = 4;
    const auto varint = [&] {
        quint64 value = 0;
        for (int i = 0; i < 9 && at < structure.size(); ++i) {
            const auto byte = static_cast<quint8>(structure[at++]);
            if (i == 8) return (value << 8) | byte;
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80)) break;
        }
        return value;
    };
    const quint64 levels = varint();
    varint();  // segments in all
    varint();  // write counter
    std::vector<int> result;
    for (quint64 level = 0; level < levels && at < structure.size(); ++level) {
        varint();  // segments being merged
        const auto segments = static_cast<int>(varint());
        for (int i = 0; i < segments * 3; ++i) varint();
        result.push_back(segments);
    }
    return result;
}

// SQLite's default file system, except that the first cut of a log to
// nothing after arm() takes `hold` longer, as on a slow disk. The default
// while it lives; connections opened before it keep theirs.
class SlowLogCut {
public:
    SlowLogCut() : base_(sqlite3_vfs_find(nullptr)), vfs_(*base_) {
        vfs_.zName = "kavra-test-slow-log-cut";
        vfs_.szOsFile = int(sizeof(File)) + base_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &openFile;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SlowLogCut() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    SlowLogCut(const SlowLogCut&) = delete;
    SlowLogCut& operator=(const SlowLogCut&) = delete;

    void arm(std::chrono::milliseconds hold) {
        std::lock_guard lock(mutex_);
        hold_ = hold;
        armed_ = true;
    }
    // Whether the held cut began within `timeout`.
    bool waitForTheCut(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return began_.wait_for(lock, timeout, [&] { return cutBegan_; });
    }

private:
    struct File {
        sqlite3_file file;    // our methods
        sqlite3_file* inner;  // the default's file, right behind
        SlowLogCut* owner;
        bool log;
    };
    static sqlite3_file* inner(sqlite3_file* file) { return reinterpret_cast<File*>(file)->inner; }

    static int openFile(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<SlowLogCut*>(vfs->pAppData);
        auto* f = reinterpret_cast<File*>(file);
        f->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
        f->owner = self;
        f->log = (flags & SQLITE_OPEN_WAL) != 0;
        f->file.pMethods = nullptr;
        const int result = self->base_->xOpen(self->base_, name, f->inner, flags, outFlags);
        if (f->inner->pMethods) f->file.pMethods = &methods;
        return result;
    }
    void holdIfArmed() {
        std::chrono::milliseconds hold{};
        {
            std::lock_guard lock(mutex_);
            if (!std::exchange(armed_, false)) return;
            hold = hold_;
            cutBegan_ = true;
        }
        began_.notify_all();
        std::this_thread::sleep_for(hold);
    }
    // A function of its own: clang takes the class as incomplete in the
    // table's initializer below.
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        auto* file = reinterpret_cast<File*>(f);
        if (file->log && size == 0) file->owner->holdIfArmed();
        return inner(f)->pMethods->xTruncate(inner(f), size);
    }

    static constexpr sqlite3_io_methods methods = {
        3,
        [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xRead(inner(f), b, n, o); },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return inner(f)->pMethods->xWrite(inner(f), b, n, o);
        },
        &truncate,
        [](sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); },
        [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xLock(inner(f), lock); },
        [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xUnlock(inner(f), lock); },
        [](sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); },
        [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); },
        [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
        },
        [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); },
        [](sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
            return inner(f)->pMethods->xFetch(inner(f), offset, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
            return inner(f)->pMethods->xUnfetch(inner(f), offset, p);
        },
    };

    sqlite3_vfs* base_;
    sqlite3_vfs vfs_;
    std::mutex mutex_;
    std::condition_variable began_;
    bool armed_ = false;
    bool cutBegan_ = false;
    std::chrono::milliseconds hold_{};
};

class ClipStoreMaintenanceTest : public RecordingTest {
protected:
    int mostSegmentsOnALevel() {
        Database db(dbPath());
        const QByteArray structure =
            db.scalar(QStringLiteral("SELECT block FROM content_fts_data WHERE id = 10;")).toByteArray();
        const std::vector<int> levels = segmentsPerLevel(structure);
        return levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    }
    // How often each of `patterns` occurs in the database, its log and its
    // shared-memory file, read as bytes.
    int occurrences(const QList<QByteArray>& patterns) const {
        int found = 0;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile file(dbPath() + QLatin1String(suffix));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            for (const QByteArray& pattern : patterns) found += int(bytes.count(pattern));
        }
        return found;
    }
    // The bytes that give a stored clip away: its text, and in an encrypted
    // history its sealed preview and a stretch of its sealed text.
    QList<QByteArray> traces(qint64 contentId, const QString& text) {
        QList<QByteArray> patterns{text.toUtf8()};
        Database db(dbPath());
        const QByteArray preview =
            db.scalar(QStringLiteral("SELECT preview_text FROM contents WHERE content_id = ?;"), {contentId})
                .toByteArray();
        const QByteArray data =
            db.scalar(QStringLiteral("SELECT data FROM content_texts WHERE content_id = ?;"), {contentId})
                .toByteArray();
        if (preview != patterns.front()) patterns << preview;
        if (data != patterns.front()) patterns << data.mid(data.size() / 2 - 16, 32);
        return patterns;
    }
    int fullTextMatches(const QString& phrase) {
        settle();
        Database db(dbPath());
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts WHERE content_fts MATCH ?;"),
                    {QLatin1Char('"') + phrase + QLatin1Char('"')})
            .toInt();
    }
    // The copies a search for the phrase finds.
    qsizetype found(const QString& phrase) {
        return store
            ->searchEventsPage(buildSearchQueryPlan(QLatin1Char('"') + phrase + QLatin1Char('"'),
                                                    SearchExperienceMode::rich),
                               std::nullopt, 10, ClipSortMode::lastActivity, ClipFilterMode::all, nullptr)
            .items.size();
    }
    // Whether the condition holds within the time (a large text's words
    // take a sanitized build seconds).
    static bool eventually(const std::function<bool()>& condition, std::chrono::seconds timeout = 300s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    QStringList pendingFullText() {
        return rows(QStringLiteral("SELECT value FROM schema_meta WHERE key = 'full_text_pending';"));
    }
    qint64 fullTextRowsOf(qint64 contentId) {
        settle();
        Database db(dbPath());
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts WHERE rowid >= ? AND rowid < ?;"),
                    {contentId * ClipStore::contentFTSRowIDStride, (contentId + 1) * ClipStore::contentFTSRowIDStride})
            .toLongLong();
    }
};

TEST_F(ClipStoreMaintenanceTest, ACopyAfterALargeTextIsListedBeforeTheLargeTextsWordsAreWrittenAndTheirEndIsAnnounced) {
    // The trigrams of a few megabytes of base64 took seconds, and the copies
    // after it waited for them.
    openStore();
    std::atomic<int> announced = 0;
    store->setOnPutOffIndexingDone([&announced] { ++announced; });
    ClipStoreWriteTestAccess(*store).holdFullTextSlices(true);
    const QString large = QString::fromLatin1(highEntropyText("large text start", 400 * 1024, 1));
    const QString middle = large.mid(large.size() / 2, 24);
    const RecordCopyResult largeCopy = copyText(large, 1000);
    const RecordCopyResult smallCopy = copyText(QStringLiteral("small copy after it"), 2000);
    const QList<ClipListItem> listed = store->fetchRecentEvents(5, 0, ClipSortMode::lastCopy, ClipFilterMode::all);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, smallCopy.eventId);
    EXPECT_EQ(listed[1].id, largeCopy.eventId);
    EXPECT_EQ(found(QStringLiteral("small copy after")), 1);
    EXPECT_EQ(found(middle), 0) << "the large text's words were written with its copy";
    EXPECT_EQ(announced, 0);

    // Announced once all its words are written: a search run then finds it.
    ClipStoreWriteTestAccess(*store).holdFullTextSlices(false);
    EXPECT_TRUE(eventually([&] { return announced > 0; }));
    // Its pages, which filled the page cache, are not held idle.
    EXPECT_TRUE(eventually([&] { return ClipStoreTestAccess(*store).pageCacheBytes() < 256 * 1024; }))
        << ClipStoreTestAccess(*store).pageCacheBytes();
    EXPECT_EQ(found(middle), 1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(found(QStringLiteral("large text start")), 1);
    EXPECT_EQ(found(large.right(20)), 1);
    EXPECT_TRUE(eventually([&] { return pendingFullText().isEmpty(); }));
    store->setOnPutOffIndexingDone(nullptr);
    Database db(dbPath());
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
}

TEST_F(ClipStoreMaintenanceTest, LargeTextsLeftPartlyIndexedAtACloseAreIndexedAfterTheNextOpenUnlessDeleted) {
    openStore();
    ClipStoreWriteTestAccess(*store).holdFullTextSlices(true);
    const QString kept = QString::fromLatin1(highEntropyText("kept large text", 200 * 1024, 2));
    const QString deleted = QString::fromLatin1(highEntropyText("deleted large text", 200 * 1024, 3));
    const qint64 keptId = copyText(kept, 1000).contentId;
    const qint64 deletedId = copyText(deleted, 2000).contentId;
    copyText(QStringLiteral("small copy after both"), 3000);
    ClipStoreWriteTestAccess(*store).runFullTextSlice();
    const qint64 partly = fullTextRowsOf(keptId);
    EXPECT_GT(partly, 0);
    store->deleteContent(deletedId);
    store.reset();
    EXPECT_EQ(pendingFullText(), QStringList{QStringLiteral("%1 %2").arg(keptId).arg(deletedId)});

    openStore();
    EXPECT_TRUE(eventually([&] { return pendingFullText().isEmpty(); }));
    EXPECT_GT(fullTextRowsOf(keptId), partly);
    EXPECT_EQ(fullTextRowsOf(deletedId), 0);
    EXPECT_EQ(fullTextMatches(kept.mid(kept.size() / 2, 24)), 1);
    EXPECT_EQ(fullTextMatches(kept.right(20)), 1);
    EXPECT_EQ(fullTextMatches(QStringLiteral("kept large text")), 1);
    EXPECT_EQ(fullTextMatches(QStringLiteral("small copy after both")), 1);
    EXPECT_EQ(fullTextMatches(QStringLiteral("deleted large")), 0);
    Database db(dbPath());
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
}

TEST_F(ClipStoreMaintenanceTest, BurstOfCopiesKeepsTheLogBoundedAndEveryClipSearchable) {
    openStore();
    constexpr int copies = 1500;
    const QString log = dbPath() + QStringLiteral("-wal");
    qint64 largestLog = 0;
    // The most one copy's commits added to the log. Which commit takes the
    // log past its bound depends on how far the background had copied, so
    // on the load, and some write several times what an ordinary copy does
    // (a batch of the index, a merge of its segments: a burst leaves no
    // idle time for them): a fixed allowance for two held only by chance.
    qint64 largestCopy = 0;
    for (int i = 0; i < copies; ++i) {
        const qint64 before = QFileInfo(log).size();
        copyText(QStringLiteral("burst clip number %1 ").arg(i) + QString(160, QLatin1Char('a' + i % 26)), 1000 + i);
        const qint64 after = QFileInfo(log).size();
        largestLog = std::max(largestLog, after);
        largestCopy = std::max(largestCopy, after - before);
    }
    // The bound, and the two transactions that cross it before the writer waits.
    constexpr qint64 frameBytes = 4096 + 24;
    EXPECT_GT(largestLog, 0);
    EXPECT_LE(largestLog, 32 + ClipStoreMaintenance::walFrameLimit * frameBytes + 2 * largestCopy)
        << "one copy wrote at most " << largestCopy / frameBytes << " frames";
    // A copy on a history this small writes a few dozen pages, the largest
    // some two hundred.
    EXPECT_LT(largestCopy, 1000 * frameBytes);

    Database db(dbPath());
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
    EXPECT_EQ(fullTextMatches(QStringLiteral("burst clip number")), copies);
    EXPECT_EQ(fullTextMatches(QStringLiteral("number 417 ")), 1);
}

TEST_F(ClipStoreMaintenanceTest, IndexMergesWaitForIdleTimeAndThenRun) {
    openStore();
    for (int i = 0; i < 5 * int(ClipStore::fullTextBatchRows); ++i)
        copyText(QStringLiteral("segment maker %1.").arg(i), 1000 + i);
    // One small segment per batch of copies, none merged inside the commits.
    EXPECT_GE(mostSegmentsOnALevel(), 4);

    const auto deadline = std::chrono::steady_clock::now() + ClipStoreMaintenance::idleDelay + 20s;
    while (mostSegmentsOnALevel() >= 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_LT(mostSegmentsOnALevel(), 4);

    Database db(dbPath());
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
    EXPECT_EQ(fullTextMatches(QStringLiteral("segment maker 17.")), 1);
}

TEST_F(ClipStoreMaintenanceTest, ASearchFindsEveryCopyRecordedBetweenListReads) {
    openStore();
    // As the app does: each copy is followed by reads of the list and of its event.
    for (int i = 0; i < 100; ++i) {
        const RecordCopyResult copy = copyText(QStringLiteral("listed clip %1.").arg(i), 1000 + i);
        ASSERT_TRUE(store->fetchEvent(copy.eventId));
        ASSERT_EQ(store->fetchRecentEvents(10, 0, ClipSortMode::lastActivity, ClipFilterMode::all).size(),
                  std::min(i + 1, 10));
    }
    const auto found = [&](const QString& query) {
        return store
            ->searchEventsPage(buildSearchQueryPlan(query, SearchExperienceMode::rich), std::nullopt, 200,
                               ClipSortMode::lastActivity, ClipFilterMode::all, nullptr)
            .items.size();
    };
    EXPECT_EQ(found(QStringLiteral("\"listed clip\"")), 100);
    EXPECT_EQ(found(QStringLiteral("\"clip 99.\"")), 1);
    EXPECT_EQ(found(QStringLiteral("\"clip 0.\"")), 1);
}

TEST_F(ClipStoreMaintenanceTest, CopiesWhoseFullTextRowsWereHeldBackAreFoundAfterACrash) {
    openStore();
    const int batch = int(ClipStore::fullTextBatchRows);
    const int copies = batch + 10;
    for (int i = 0; i < batch; ++i) copyText(QStringLiteral("held clip %1 end").arg(i), 1000 + i);
    store->deleteContent(copyText(QStringLiteral("held clip deleted"), 5000).contentId);
    for (int i = batch; i < copies; ++i) copyText(QStringLiteral("held clip %1 end").arg(i), 1000 + i);
    ClipStoreWriteTestAccess(*store).forgetHeldBackFullText();
    store.reset();
    {
        Database db(dbPath());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM content_fts;")).toInt(), batch);
    }

    openStore();
    EXPECT_EQ(fullTextMatches(QStringLiteral("held clip")), copies);
    EXPECT_EQ(fullTextMatches(QStringLiteral("clip %1 end").arg(copies - 1)), 1);
    EXPECT_EQ(fullTextMatches(QStringLiteral("held clip deleted")), 0);
    Database db(dbPath());
    db.exec(QStringLiteral("INSERT INTO content_fts(content_fts) VALUES('integrity-check');"));
}

TEST_F(ClipStoreMaintenanceTest, ReopenedStoreFindsEverythingAfterTheLogWasCheckpointed) {
    openStore();
    for (int i = 0; i < 300; ++i) copyText(QStringLiteral("kept clip %1").arg(i), 1000 + i);
    store.reset();
    EXPECT_FALSE(QFileInfo::exists(dbPath() + QStringLiteral("-wal")));  // the last close folds the log in
    openStore();
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM contents;")), QStringList{QStringLiteral("300")});
    EXPECT_EQ(fullTextMatches(QStringLiteral("kept clip 299")), 1);
}

TEST_F(ClipStoreMaintenanceTest, ADeletedClipLeavesNoByteInAnyFileOnceIdleAndAfterAQuitAndTheNextOpen) {
    const struct {
        const char* name;
        SecurityMode mode;
        bool prune;
    } cases[] = {
        {"deleted, plain", SecurityMode::plain, false},
        {"pruned, plain", SecurityMode::plain, true},
        {"deleted, encrypted", SecurityMode::encrypted, false},
    };
    qint64 at = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(dbPath() + QLatin1String(suffix));
        openStore(c.mode);
        // Deleted while the store is left idle, then deleted right before a quit.
        for (const bool atQuit : {false, true}) {
            SCOPED_TRACE(atQuit ? "at a quit" : "when idle");
            const QString needle = QStringLiteral("needle %1 %2 never to be found again").arg(c.name).arg(at);
            // The fillers are newer than any needle: a prune takes the needle alone.
            copyText(QStringLiteral("filler one before %1").arg(at), 1'000'000 + at);
            const qint64 contentId = copyText(needle, at).contentId;
            copyText(QStringLiteral("filler two after %1").arg(at), 1'000'001 + at);
            settle();
            const QList<QByteArray> patterns = traces(contentId, needle);
            ASSERT_GT(occurrences(patterns), 0);
            if (c.prune) {
                EXPECT_EQ(store->pruneEvents(at + 1).removedContentIds, std::vector<qint64>{contentId});
            } else {
                store->deleteContent(contentId);
            }
            at += 100;
            if (atQuit) {
                store->stopLongWork();
                store.reset();
                openStore(c.mode);
                EXPECT_EQ(occurrences(patterns), 0) << "after the next open";
            } else {
                const auto deadline = std::chrono::steady_clock::now() + ClipStoreMaintenance::idleDelay + 20s;
                while (occurrences(patterns) > 0 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(50ms);
                EXPECT_EQ(occurrences(patterns), 0) << "once idle";
            }
            store->stopLongWork();
            store.reset();
            EXPECT_EQ(occurrences(patterns), 0) << "after a quit";
            openStore(c.mode);
            EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM contents WHERE content_id = ?;"), {contentId}),
                      QStringList{QStringLiteral("0")});
        }
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM contents;")), QStringList{QStringLiteral("4")});
        store.reset();
    }
}

// Another connection holding the log's write lock, as the checkpoint
// connection does for a moment when it reads the log header mid-commit: a
// copy waits for a brief hold and fails clearly, losing nothing, past the bound.
TEST_F(ClipStoreMaintenanceTest, CopyWaitsOutAnotherConnectionsWriteLockForABoundedTime) {
    openStore();
    copyText(QStringLiteral("kept before"), 1000);
    const struct {
        const char* name;
        int holdMilliseconds;
        bool stored;
    } cases[] = {
        {"brief hold", 150, true},
        {"hold past the bound", ClipStore::lockWaitMilliseconds + 700, false},
    };
    qint64 at = 1001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Database other(dbPath());
        other.exec(QStringLiteral("BEGIN IMMEDIATE;"));
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMilliseconds));
            other.exec(QStringLiteral("COMMIT;"));
        });
        std::optional<QString> error;
        try {
            copyText(QString::fromLatin1(c.name), at++);
        } catch (const ClipStoreError& thrown) {
            error = thrown.description();
        }
        release.join();
        if (c.stored) {
            EXPECT_EQ(error, std::nullopt);
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_TRUE(error->contains(QStringLiteral("database is locked"))) << error->toStdString();
        }
    }
    copyText(QStringLiteral("kept after"), at);
    EXPECT_EQ(rows(QStringLiteral("SELECT preview_text FROM contents ORDER BY content_id;")),
              (QStringList{QStringLiteral("kept before"), QStringLiteral("brief hold"), QStringLiteral("kept after")}));
}

// Copies recorded while the log is checkpointed without pause from a second
// connection, on top of the store's own background checkpoints.
TEST_F(ClipStoreMaintenanceTest, CopiesNeverFailWhileCheckpointsRun) {
    openStore();
    std::atomic<bool> done{false};
    std::atomic<int> checkpoints{0};
    std::thread checkpointer([&] {
        Database other(dbPath());
        while (!done.load()) {
            other.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
            checkpoints.fetch_add(1);
        }
    });
    constexpr int copies = 800;
    int failures = 0;
    for (int i = 0; i < copies; ++i) {
        try {
            copyText(QStringLiteral("checkpointed clip %1").arg(i), 1000 + i);
        } catch (const ClipStoreError& error) {
            if (failures++ == 0) ADD_FAILURE() << "copy " << i << ": " << error.description().toStdString();
        }
    }
    done = true;
    checkpointer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checkpoints.load(), 0);
    EXPECT_EQ(fullTextMatches(QStringLiteral("checkpointed clip")), copies);
}

// The idle cut of the log holds its write lock while the log is truncated,
// which a slow disk makes long: a copy recorded meanwhile waits for the cut
// and is stored, instead of waiting out the busy timeout and failing.
TEST_F(ClipStoreMaintenanceTest, ACopyRecordedWhileTheLogIsCutIsStored) {
    SlowLogCut slow;
    openStore();
    copyText(QStringLiteral("recorded before the cut"), 1000);
    slow.arm(std::chrono::milliseconds(3 * ClipStore::lockWaitMilliseconds));
    ASSERT_TRUE(slow.waitForTheCut(ClipStoreMaintenance::idleDelay + 30s));
    std::optional<QString> error;
    try {
        copyText(QStringLiteral("recorded while the log is cut"), 1001);
    } catch (const ClipStoreError& thrown) {
        error = thrown.description();
    }
    EXPECT_EQ(error, std::nullopt);
    store.reset();
    openStore();
    EXPECT_EQ(
        rows(QStringLiteral("SELECT preview_text FROM contents ORDER BY content_id;")),
        (QStringList{QStringLiteral("recorded before the cut"), QStringLiteral("recorded while the log is cut")}));
    store.reset();  // its connections use the file system above
}

// A reader still in the log keeps it from being cut: the tries back off
// instead of coming every idle delay, and the next commit after the reader
// left brings the cut at the next idle moment.
TEST_F(ClipStoreMaintenanceTest, AReaderInTheLogMakesTheCutBackOffUntilTheNextCommit) {
    openStore();
    copyText(QStringLiteral("recorded before the reader"), 1000);
    Database reader(dbPath());
    reader.exec(QStringLiteral("BEGIN;"));
    ASSERT_EQ(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM contents;")).toInt(), 1);
    ClipStoreTestAccess access(*store);
    const int before = access.logCutTries();
    // One try each idle delay would be six.
    std::this_thread::sleep_for(6 * ClipStoreMaintenance::idleDelay);
    const int tries = access.logCutTries() - before;
    EXPECT_GE(tries, 1);
    EXPECT_LE(tries, 3);
    EXPECT_GT(QFileInfo(dbPath() + QStringLiteral("-wal")).size(), 0);

    reader.exec(QStringLiteral("COMMIT;"));
    copyText(QStringLiteral("recorded after the reader"), 1001);
    const auto deadline = std::chrono::steady_clock::now() + ClipStoreMaintenance::idleDelay + 20s;
    while (QFileInfo(dbPath() + QStringLiteral("-wal")).size() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(QFileInfo(dbPath() + QStringLiteral("-wal")).size(), 0);
}

}  // namespace
}  // namespace kavra::test
