// A damaged history file is refused with a store error and left exactly as it
// was: no crash, no repair, no recovery run over the user's data.
#include "Services/Storage/RecordingTestSupport.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <random>

namespace kavra::test {
namespace {

// Takes CAP_DAC_OVERRIDE out of the calling thread's effective set while it
// lives, so that a test run as root meets file modes as a user does. (A store
// that finds its queue idle opens on the calling thread.)
class FileModesApply {
public:
    FileModesApply() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~FileModesApply() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool changed_ = false;
};

class ClipStoreCorruptInputTest : public RecordingTest {
protected:
    // A real history of texts and an image, closed cleanly (no -wal left).
    void writeHistory() {
        openStore();
        for (int i = 0; i < 300; ++i)
            copyText(QStringLiteral("clip %1 ").arg(i) + QString(300, QChar(u'a' + i % 26)), 1000 + i);
        copyImage(pngImage(8, 8), 5000);
        store.reset();
        ASSERT_FALSE(QFile::exists(dbPath() + QStringLiteral("-wal")));
    }
    QByteArray bytes() const {
        QFile file(dbPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray bytesOf(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void setBytes(const QByteArray& bytes) {
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(ClipStoreCorruptInputTest, DamagedFilesFailToOpenAndStayUntouched) {
    writeHistory();
    const QByteArray good = bytes();
    ASSERT_GT(good.size(), 8 * 4096);
    std::mt19937 random(8);
    QByteArray noise(good.size(), Qt::Uninitialized);
    for (char& byte : noise) byte = static_cast<char>(random());
    // The schema page of a history, overwritten: the header still says SQLite.
    QByteArray damagedSchema = good;
    for (qsizetype i = 100; i < 4096; ++i) damagedSchema[i] = static_cast<char>(random());

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() / 3 + 1234)},
        {"random bytes", noise},
        {"damaged page", damagedSchema},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        setBytes(damaged.bytes);
        const auto blobsBefore = blobFiles();
        bool refused = false;
        try {
            ClipStore opened(dbPath(), blobsPath(), plainVault(), icons);
        } catch (const ClipStoreError&) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(bytes(), damaged.bytes);
        EXPECT_EQ(blobFiles(), blobsBefore);
        // Nothing was written ahead either: no log holds changes to replay over the file.
        EXPECT_LE(QFileInfo(dbPath() + QStringLiteral("-wal")).size(), 0);
    }
}

}  // namespace
}  // namespace kavra::test

namespace kavra::test {
namespace {

// Files the store must refuse whole: each gives its own error, and neither the
// file nor anything a link points at is written.
TEST_F(ClipStoreCorruptInputTest, FilesItMustNotWriteAreRefusedUntouched) {
    writeHistory();
    const QByteArray good = bytes();
    // user_version is the big-endian 32-bit number at offset 60 of the header.
    const auto withVersion = [&](const QByteArray& version) {
        QByteArray changed = good;
        changed.replace(60, 4, version);
        return changed;
    };
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.db"));
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    const auto link = [](const QString& target, const QString& at) {
        QFile::remove(at);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    struct Case {
        const char* name;
        int code;
        std::function<void()> prepare;
        QString watched;  // the file whose bytes must stay as they are
        QByteArray expected;
    };
    const Case cases[] = {
        {"newer version", ClipStoreErrorCode::unsupportedVersion,
         [&] { setBytes(withVersion(QByteArray("\0\0\0\x08", 4))); }, dbPath(),
         withVersion(QByteArray("\0\0\0\x08", 4))},
        {"negative version", ClipStoreErrorCode::unsupportedVersion, [&] { setBytes(withVersion("\xff\xff\xff\xff")); },
         dbPath(), withVersion("\xff\xff\xff\xff")},
        {"read-only file", ClipStoreErrorCode::readOnlyDatabase,
         [&] {
             setBytes(good);
             ASSERT_EQ(::chmod(QFile::encodeName(dbPath()).constData(), 0400), 0);
         },
         dbPath(), good},
        {"symbolic link", ClipStoreErrorCode::symbolicLink,
         [&] {
             QFile::rename(dbPath(), elsewhere);
             QFile file(elsewhere);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(good);
             file.close();
             link(elsewhere, dbPath());
         },
         elsewhere, good},
        {"dangling link", ClipStoreErrorCode::symbolicLink, [&] { link(missing, dbPath()); }, missing, QByteArray()},
        {"linked -wal", ClipStoreErrorCode::symbolicLink,
         [&] {
             QFile::remove(dbPath());
             setBytes(good);
             link(missing, dbPath() + QStringLiteral("-wal"));
         },
         dbPath(), good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const auto blobsBefore = blobFiles();
        try {
            const FileModesApply modes;
            ClipStore opened(dbPath(), blobsPath(), plainVault(), icons);
            ADD_FAILURE() << "opened";
        } catch (const ClipStoreError& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Failed to open database at ") + dbPath()))
                << error.what();
        }
        EXPECT_EQ(bytesOf(c.watched), c.expected);
        EXPECT_EQ(QFile::exists(missing), false);
        EXPECT_EQ(blobFiles(), blobsBefore);
        EXPECT_LE(QFileInfo(c.watched + QStringLiteral("-wal")).size(), 0);
        ::chmod(QFile::encodeName(dbPath()).constData(), 0600);
        QFile::remove(dbPath() + QStringLiteral("-wal"));
        QFile::remove(dbPath() + QStringLiteral("-shm"));
    }
}

// With the rows of contents unreadable, no blob file can be shown to be an
// orphan: the sweep at open keeps every one, whether the store opens or not.
TEST_F(ClipStoreCorruptInputTest, BlobFilesStayWhenTheirContentCannotBeLookedUp) {
    writeHistory();
    QList<qint64> leafPages;
    int pageSize = 0;
    {
        Database db(dbPath());
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size;")).toInt();
        for (const QString& page :
             db.rows(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'contents' AND pagetype = 'leaf';")))
            leafPages.append(page.toLongLong());
    }
    ASSERT_GT(leafPages.size(), 2);
    QByteArray damaged = bytes();
    for (const qint64 page : leafPages) damaged.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
    setBytes(damaged);
    const QString orphan = blobsPath() + QStringLiteral("/content_999999.png");
    {
        QFile file(orphan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngImage(4, 4));
    }
    const QStringList before = blobFiles();
    try {
        ClipStore opened(dbPath(), blobsPath(), plainVault(), icons);
    } catch (const ClipStoreError&) {
        // Refusing the file is fine too; losing a file is not.
    }
    EXPECT_EQ(blobFiles(), before);
}

// A store released on a worker can still be sweeping while its successor
// opens on the same folder and writes an image whose row is not committed yet.
TEST_F(ClipStoreCorruptInputTest, ASweepLeavesTheFolderAloneWhileAnotherStoreUsesIt) {
    openStore();
    auto successor = std::make_unique<ClipStore>(dbPath(), blobsPath(), plainVault(), icons);
    // What the successor is writing: an image file and its temporary file.
    const QStringList writing{blobsPath() + QStringLiteral("/content_41.png"),
                              blobsPath() + QStringLiteral("/.content_42.png.Ab3xYz")};
    for (const QString& path : writing) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngImage(4, 4));
    }

    EXPECT_TRUE(ClipStoreTestAccess(*store).sweepBlobFiles());
    for (const QString& path : writing) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();

    // Alone on the folder, it sweeps what no committed row names.
    successor.reset();
    EXPECT_FALSE(ClipStoreTestAccess(*store).sweepBlobFiles());
    for (const QString& path : writing) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
}

}  // namespace
}  // namespace kavra::test
