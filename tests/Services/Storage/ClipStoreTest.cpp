/*
 * Checks the store's foundation: how it creates and opens its files, reports errors, runs
 * transactions and the steps after them, and what its SQL functions, text index and text cache
 * accept. Most tests open a store on a temporary folder and reach its connection through
 * ClipStoreTestAccess. Calls ending in OnQueue belong inside a body already running on the store's
 * queue, given to onQueue or runTransaction; the other calls enter the queue themselves. The last
 * test also hooks into SQLite to read a setting from each connection as it closes.
 */
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/StoreTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <vector>

using namespace kavra;
using namespace kavra::test;

namespace {

// Keeps the permission bits along with set-user-ID, set-group-ID and sticky, so an unexpected
// special bit fails a comparison too. A path that cannot be read gives -1, which equals no mode.
int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

class ClipStoreTest : public ::testing::Test {
protected:
    // The test owns the store and can close it early. Otherwise it closes at the end of the test
    // body, before the fixture and its folder are destroyed.
    std::unique_ptr<ClipStore> openStore() {
        return std::make_unique<ClipStore>(dbPath(), dir.filePath(QStringLiteral("blobs")), plainVault());
    }
    QString dbPath() const { return dir.filePath(QStringLiteral("kavra.db")); }

    TempDir dir;
};

// While it lives, every connection opened starts with secure_delete off, as
// with a library built without it, and the setting of each connection to
// `path` is read as it closes.
class SecureDeleteWatch {
public:
    explicit SecureDeleteWatch(const QString& path) {
        // Set before the hook is registered, because closing() compares against it. It is made
        // absolute as SQLite reports the full path of a database file.
        path_ = QFileInfo(path).absoluteFilePath().toUtf8();
        // SQLite calls an automatic extension for each connection opened from now on in the whole
        // process. Its interface takes a function without parameters, hence the cast.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&SecureDeleteWatch::opened));
    }
    // Without this, connections opened by later tests would start with the setting off as well.
    ~SecureDeleteWatch() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&SecureDeleteWatch::opened)); }
    SecureDeleteWatch(const SecureDeleteWatch&) = delete;
    SecureDeleteWatch& operator=(const SecureDeleteWatch&) = delete;

    // Returns a copy made under the lock, as a connection may close on another thread.
    std::vector<int> settingsAtClose() {
        const std::lock_guard lock(mutex_);
        return settings_;
    }

private:
    // Runs before the opener gets its connection, so a setting of 1 at close can only come from a
    // later statement on that connection.
    static int opened(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_exec(db, "PRAGMA secure_delete=OFF;", nullptr, nullptr, nullptr);
        sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, &SecureDeleteWatch::closing, nullptr);
        return SQLITE_OK;
    }
    // For a close event the third argument is the connection, which still runs statements at this
    // point.
    static int closing(unsigned, void*, void* connection, void*) {
        auto* db = static_cast<sqlite3*>(connection);
        const char* file = sqlite3_db_filename(db, "main");
        // Connections to other files, or to no file, are passed over, so the list holds only those
        // of the watched database.
        if (!file || QByteArray(file) != path_) return 0;
        sqlite3_stmt* statement = nullptr;
        // Stays -1 if the setting cannot be read, so that a failed read shows up in the list
        // instead of vanishing.
        int setting = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA secure_delete;", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            setting = sqlite3_column_int(statement, 0);
        // Has to come before the return: a statement left open would keep sqlite3_close from
        // closing the connection. Finalizing a null statement does nothing.
        sqlite3_finalize(statement);
        const std::lock_guard lock(mutex_);
        settings_.push_back(setting);
        return 0;
    }

    // Static because SQLite calls the two hooks as plain functions without an object. Only one
    // watch at a time can use them.
    static inline QByteArray path_;
    static inline std::mutex mutex_;
    static inline std::vector<int> settings_;
};

}  // namespace

TEST_F(ClipStoreTest, OpensMissingFoldersPrivatelyWithWalAndForeignKeys) {
    const QString root = dir.filePath(QStringLiteral("a/b"));
    const QString path = root + QStringLiteral("/kavra.db");
    const mode_t previous = ::umask(0);  // even a permissive umask must not widen the modes
    ClipStore store(path, root + QStringLiteral("/blobs"), plainVault());
    ::umask(previous);

    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("a"))), 0700);
    EXPECT_EQ(modeOf(root), 0700);
    EXPECT_EQ(modeOf(root + QStringLiteral("/blobs")), 0700);
    // The log and shared-memory files exist only while the database is in use, so the modes are
    // read with the store still open.
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(modeOf(path + QLatin1String(suffix)), 0600) << suffix;

    ClipStoreTestAccess access(store);
    EXPECT_EQ(access.query("PRAGMA journal_mode;"), QStringList{QStringLiteral("wal")});
    EXPECT_EQ(access.query("PRAGMA synchronous;"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(access.query("PRAGMA user_version;"), QStringList{QStringLiteral("7")});
    try {
        // No content 99 exists. SQLite leaves foreign keys unchecked by default and the setting
        // belongs to the connection, so the refusal shows that the store turned it on for its own.
        access.execute("INSERT INTO events (content_id, event_type, event_time) VALUES (99, 0, 1);");
        FAIL() << "an event without its content was stored";
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(error.code(), 4);
        EXPECT_TRUE(error.description().contains(QLatin1String("FOREIGN KEY constraint failed")));
    }
}

TEST_F(ClipStoreTest, OpenFailuresReportTheirCodeAndLoseNothing) {
    // Not a database: the version read fails, and the file is left as it was.
    const QByteArray garbage = QByteArray("this is no database, only a text file that is long enough. ").repeated(20);
    {
        // The inner block closes the file, which writes out its buffer before the store opens the
        // same path.
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    try {
        openStore();
        FAIL() << "a text file opened as a database";
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(ClipStoreError::domain(), QStringLiteral("ClipStore"));
        EXPECT_EQ(error.code(), ClipStoreErrorCode::historyDamaged);
        EXPECT_EQ(error.description(), QStringLiteral("History damaged: sqlite3_exec failed [status=26]: file is not "
                                                      "a database | SQL: PRAGMA user_version;"));
    }
    // Read back whole: a failed open must not replace or repair a file it does not understand.
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);

    // A folder where the file should be: SQLite cannot open it at all.
    const QString folder = dir.filePath(QStringLiteral("folder.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        ClipStore store(folder, dir.filePath(QStringLiteral("blobs")), plainVault());
        FAIL() << "a folder opened as a database";
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.description(), QStringLiteral("Failed to open database at ") + folder +
                                           QStringLiteral(": unable to open database file"));
    }

    // A file where a folder must be created.
    EXPECT_THROW(
        ClipStore(dbPath() + QStringLiteral("/inner/kavra.db"), dir.filePath(QStringLiteral("blobs")), plainVault()),
        std::filesystem::filesystem_error);
}

// The format is the failing call, SQLite's result code in brackets, its message and, after a bar,
// the statement.
TEST_F(ClipStoreTest, ErrorDescriptionsFollowOneFormat) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    const ClipStoreError prepareError = access.onQueue([&] { return access.prepareErrorOnQueue("SELEC 1;"); });
    EXPECT_EQ(prepareError.code(), 5);
    EXPECT_EQ(prepareError.description(),
              QStringLiteral("sqlite3_prepare_v2 failed [status=1]: near \"SELEC\": syntax error | SQL: SELEC 1;"));
    EXPECT_STREQ(prepareError.what(), prepareError.description().toUtf8().constData());
}

TEST_F(ClipStoreTest, FailingTransactionRollsBackEverythingAndKeepsTheFirstError) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    access.execute("CREATE TABLE t (x INTEGER NOT NULL);");
    bool stepRan = false;

    try {
        access.runTransaction([&] {
            access.executeOnQueue("INSERT INTO t VALUES (1);");
            access.executeOnQueue("INSERT INTO t VALUES (2);");
            // Registered before the failing statement, so the step is already waiting when the
            // transaction fails and must be dropped with it.
            access.afterCommitOnQueue([&] { stepRan = true; });
            access.executeOnQueue("INSERT INTO t VALUES (NULL);");
        });
        FAIL() << "a failing statement committed";
    } catch (const ClipStoreError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("sqlite3_exec failed [status=19]: NOT NULL constraint failed: t.x | SQL: INSERT INTO "
                                 "t VALUES (NULL);"));
    }
    // The rows 1 and 2 were accepted before the NULL was refused, so an empty table shows that
    // they were undone too.
    EXPECT_TRUE(access.query("SELECT x FROM t;").isEmpty());
    EXPECT_FALSE(stepRan);

    // The body ends the transaction itself, so the ROLLBACK fails too: the
    // error that reaches the caller is still the first one.
    try {
        access.runTransaction([&] {
            access.executeOnQueue("COMMIT;");
            access.executeOnQueue("INSERT INTO missing VALUES (1);");
        });
        FAIL();
    } catch (const ClipStoreError& error) {
        EXPECT_TRUE(error.description().contains(QLatin1String("no such table: missing"))) << error.what();
    }
}

TEST_F(ClipStoreTest, StepsAfterCommitSeeTheCommittedRowsAndTheirFailuresAreOnlyLogged) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    access.execute("CREATE TABLE t (x INTEGER NOT NULL);");
    QStringList seen;
    access.runTransaction([&] {
        access.executeOnQueue("INSERT INTO t VALUES (7);");
        // This exception must neither reach the caller of runTransaction nor keep the next step
        // from running; the row with 7 is already committed by then.
        access.afterCommitOnQueue([&] { throw ClipStoreError(4, QStringLiteral("after-commit failure")); });
        access.afterCommitOnQueue([&] {
            // A nonzero value means that no transaction is open, so the step runs after the COMMIT
            // and not just before it.
            EXPECT_NE(sqlite3_get_autocommit(access.connectionOnQueue()), 0);
            seen.append(QStringLiteral("ran"));
        });
    });
    EXPECT_EQ(seen, QStringList{QStringLiteral("ran")});
    EXPECT_EQ(access.query("SELECT x FROM t;"), QStringList{QStringLiteral("7")});

    // Outside a transaction the change is committed already; inside one begun
    // by hand the step could never run.
    access.onQueue([&] { access.afterCommitOnQueue([&] { seen.append(QStringLiteral("at once")); }); });
    EXPECT_EQ(seen.size(), 2);
    EXPECT_THROW(access.onQueue([&] {
        // Refusing here is better than accepting a step that nothing would run, as only
        // runTransaction handles the steps at its end. The ROLLBACK closes the transaction begun
        // by hand, and the exception is thrown on for the check outside.
        access.executeOnQueue("BEGIN;");
        try {
            access.afterCommitOnQueue([] {});
        } catch (...) {
            access.executeOnQueue("ROLLBACK;");
            throw;
        }
    }),
                 std::logic_error);
}

TEST_F(ClipStoreTest, TextAfterANulCharacterIsStoredAndIndexed) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    const QString text = QStringLiteral("BEFORE") + QChar(0) + QStringLiteral("AFTER");

    access.execute("CREATE TABLE t (x TEXT);");
    access.query("INSERT INTO t VALUES (?);", {text});
    EXPECT_EQ(access.queryText("SELECT x FROM t;"), text);
    // Six letters, the NUL and five letters make 12 bytes. The cast is needed because length() of
    // a text value stops at the first NUL and would give 6.
    EXPECT_EQ(access.query("SELECT length(CAST(x AS BLOB)) FROM t;"), QStringList{"12"});
    EXPECT_EQ(access.queryText("SELECT kavra_normalize_search(?);", {text}),
              QStringLiteral("before") + QChar(0) + QStringLiteral("after"));

    access.indexContentText(3, QStringLiteral("before") + QChar(0) + QStringLiteral("after words"));
    // The row id is the content id times 65536, here 196608 for content 3. Finding "after" shows
    // that indexing did not end at the NUL.
    EXPECT_EQ(access.query("SELECT rowid FROM content_fts WHERE content_fts MATCH ?;", {QStringLiteral("\"after\"")}),
              QStringList{QString::number(3 * 65536)});
}

TEST_F(ClipStoreTest, SqlFunctions) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);

    struct NormalizeCase {
        QVariant argument;
        QString expected;
    };
    // Null gives an empty string and a number its digits. Letters are made lower case but keep
    // their accents.
    const NormalizeCase normalizeCases[] = {
        {QVariant(), QString()},
        {QStringLiteral("ÀBÇ DÉJÀ Ñü"), QStringLiteral("àbç déjà ñü")},
        {QVariant(qint64(42)), QStringLiteral("42")},
    };
    for (const auto& c : normalizeCases) {
        EXPECT_EQ(access.queryText("SELECT kavra_normalize_search(?);", {c.argument}), std::optional(c.expected))
            << c.argument.toString().toStdString();
    }

    // Builds the prefix followed by the base64 form of the given number of bytes. 27 bytes are
    // refused and 28 accepted, which pins the shortest length allowed.
    const auto sealed = [](int bytes) {
        return QStringLiteral("enc:v1:") + QString::fromLatin1(QByteArray(bytes, 'k').toBase64());
    };
    struct SealedCase {
        QVariant argument;
        int expected;
    };
    // The prefix takes 7 characters and 28 bytes become 40 more, padding included. Cuts at 12 and
    // 20 therefore fall inside the base64 part, dropping one character leaves 39, and mid(7) is
    // that part alone.
    const QString twentyEight = sealed(28);
    const SealedCase sealedCases[] = {
        {QVariant(), 0},
        {QStringLiteral("enc:v1:"), 0},
        {sealed(27), 0},
        {sealed(28), 1},
        {sealed(100), 1},
        {twentyEight.left(20) + QLatin1Char('\n') + twentyEight.mid(20), 0},  // a line break
        {twentyEight.chopped(1), 0},                                          // not whole groups of four
        {twentyEight.left(12) + QLatin1Char('*') + twentyEight.mid(13), 0},   // outside the alphabet
        {QStringLiteral("ENC:v1:") + twentyEight.mid(7), 0},
        {QString::fromLatin1(QByteArray(40, 'k').toBase64()), 0},  // no prefix
    };
    for (const auto& c : sealedCases) {
        EXPECT_EQ(access.query("SELECT kavra_is_encrypted_preview_storage(?);", {c.argument}),
                  QStringList{QString::number(c.expected)})
            << c.argument.toString().toStdString();
    }
}

TEST_F(ClipStoreTest, ContentIdBeyondTheRowIdRangeIsRefused) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    const qint64 largest = ClipStore::maxIndexableContentId;
    EXPECT_EQ(largest, 140737488355326LL);

    // The row id must fit a signed 64-bit number: 140737488355326 × 65536 is 2^63 − 131072, just
    // within the range.
    access.indexContentText(largest, QStringLiteral("fits"));
    EXPECT_EQ(access.query("SELECT rowid FROM content_fts;"), QStringList{QString::number(largest * 65536)});

    // One above the largest id, the highest 64-bit number and one below the smallest id. A product
    // that wrapped round could land on the rows of another content, so these must fail instead.
    for (const qint64 id : {largest + 1, std::numeric_limits<qint64>::max(), ClipStore::minIndexableContentId - 1}) {
        try {
            access.indexContentText(id, QStringLiteral("wraps"));
            FAIL() << id;
        } catch (const ClipStoreError& error) {
            EXPECT_EQ(error.code(), 6);
            EXPECT_TRUE(error.description().startsWith(QLatin1String("step indexContentText [status=25]")));
        }
    }
    // Only the accepted text is there: the refused calls left no row behind.
    EXPECT_EQ(access.query("SELECT text FROM content_fts;"), QStringList{QStringLiteral("fits")});
}

TEST_F(ClipStoreTest, NormalizedTextCacheCountsUtf8BytesAndEmptiesOnLock) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    store->cacheNormalizedText(QStringLiteral("aé€😀"), 1);  // 1 + 2 + 3 + 4 bytes
    EXPECT_EQ(access.normalizedTextCacheCost(), 10u);
    EXPECT_EQ(store->cachedNormalizedText(1), QStringLiteral("aé€😀"));
    // Lone surrogates and a low one before a high one are written as U+FFFD, 3 bytes each.
    store->cacheNormalizedText(QString::fromUtf16(u"\xD800x\xDC00\xD800"), 3);
    // Three surrogates at 3 bytes and the "x" at 1 add 10 to the 10 already counted.
    EXPECT_EQ(access.normalizedTextCacheCost(), 20u);
    store->cacheNormalizedText(QStringLiteral("b"), 2);
    // Id 5 was never cached and is passed over, while 2 is not named and stays.
    store->invalidateNormalizedTextCache(std::vector<qint64>{1, 3, 5});
    EXPECT_EQ(store->cachedNormalizedText(1), std::nullopt);
    EXPECT_EQ(store->cachedNormalizedText(2), QStringLiteral("b"));
    store->handleVaultLock();
    EXPECT_EQ(store->cachedNormalizedText(2), std::nullopt);
    EXPECT_EQ(access.normalizedTextCacheCost(), 0u);
}

TEST_F(ClipStoreTest, BodiesThatEnterTheQueueAgainAreRefused) {
    auto store = openStore();
    ClipStoreTestAccess access(*store);
    // The inner call would wait for a queue that its own caller is holding and never return, so it
    // is refused with an exception.
    EXPECT_THROW(access.onQueue([&] { access.execute("SELECT 1;"); }), SerialQueueReentryError);
    EXPECT_EQ(access.query("SELECT 1;"), QStringList{QStringLiteral("1")});  // still usable
}

TEST_F(ClipStoreTest, EveryConnectionOverwritesWhatItDeletes) {
    const QString needle = QStringLiteral("zebra-quartz-%1-needle").arg(7391);
    std::vector<int> settings;
    {
        // Has to exist before the store opens, since only connections opened after it get the
        // hook.
        SecureDeleteWatch watch(dbPath());
        {
            const std::unique_ptr<ClipStore> store = openStore();
            const qint64 contentId =
                store->recordCopy(RecordCopyRequest{.text = needle.repeated(200), .createdAt = 1000}).contentId;
            store->deleteContent(contentId);
        }
        // Read after the inner block has closed the store, when its connections have reported
        // their setting.
        settings = watch.settingsAtClose();
    }
    // The store's own connection and the one that checkpoints.
    EXPECT_EQ(settings, (std::vector<int>{1, 1}));
    for (const char* suffix : {"", "-wal"}) {
        QFile file(dbPath() + QLatin1String(suffix));
        // The log may be gone after the close. A file that cannot be opened is skipped, not
        // counted as a failure.
        if (!file.open(QIODevice::ReadOnly)) continue;
        EXPECT_FALSE(file.readAll().contains(needle.toUtf8())) << suffix;
    }
}
