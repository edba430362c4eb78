#include "Services/Storage/BlobFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

using namespace kavra;
using kavra::test::TempDir;

namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t permissions(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(BlobFiles, NamesCarryTheContentIdAndTheExtension) {
    EXPECT_EQ(imageBlobFileName(42, QStringLiteral("png")), "content_42.png");
    EXPECT_EQ(imageBlobFileName(9007199254740993, QStringLiteral("tiff")), "content_9007199254740993.tiff");
    EXPECT_EQ(thumbnailBlobFileName(42), "content_42.thumb.png");
    for (const QString extension : {"png", "jpg", "gif", "webp", "tiff", "bin"}) {
        EXPECT_TRUE(isValidBlobFileName(imageBlobFileName(7, extension))) << extension.toStdString();
    }
    EXPECT_TRUE(isValidBlobFileName(thumbnailBlobFileName(7)));
}

TEST(BlobFiles, OnlyNamesOfTheStoredFormAreJoinedToTheFolder) {
    const struct {
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"content_1.png", true},
        {u"content_1.thumb.png", true},
        {u"content_0012.bin", true},
        {u"../x", false},
        {u"content_1.png/../../etc", false},
        {u"content_1/../../etc/passwd.png", false},
        {u"/etc/passwd", false},
        {u"/tmp/content_1.png", false},
        {u"content_.png", false},
        {u"content_1.PNG", false},
        {u"Content_1.png", false},
        {u"content_1", false},
        {u"content_1.", false},
        {u"content_1.jpeg", false},
        {u"content_1.png.bak", false},
        {u"content_1.thumb.jpg", false},
        {u"content_1.thumb.png.thumb.png", false},
        {u"content_-1.png", false},
        {u"content_1 .png", false},
        {u"content_\u0661.png", false},  // a digit of another script
        {u"xcontent_1.png", false},
        {u"", false},
    };
    TempDir blobs;
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(isValidBlobFileName(name), c.valid) << name.toStdString();
        const auto path = blobFilePath(blobs.path(), name);
        if (c.valid) {
            EXPECT_EQ(path, blobs.path() + u'/' + name);
        } else {
            EXPECT_EQ(path, std::nullopt) << name.toStdString();
        }
    }
    EXPECT_FALSE(isValidBlobFileName(QStringLiteral("content_1.png") + QChar(0) + QStringLiteral("x")));
}

TEST(BlobFiles, AnAtomicWriteLeavesOnlyAPrivateFileWithTheNewBytes) {
    TempDir blobs;
    const QString path = blobs.filePath(QStringLiteral("content_3.png"));
    writeFile(path, "old bytes");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    const mode_t previousMask = ::umask(0);

    writeBlobFileAtomically(blobs.path(), QStringLiteral("content_3.png"), "new bytes");
    writeBlobFileAtomically(blobs.path(), QStringLiteral("content_3.thumb.png"), QByteArray());
    ::umask(previousMask);

    EXPECT_EQ(entries(blobs.path()), QStringList({"content_3.png", "content_3.thumb.png"}));
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(blobs.filePath(QStringLiteral("content_3.thumb.png"))), 0600u);
    EXPECT_EQ(readBlobFile(blobs.path(), QStringLiteral("content_3.png")), QByteArray("new bytes"));
    EXPECT_EQ(readBlobFile(blobs.path(), QStringLiteral("content_3.thumb.png")), QByteArray());
}

TEST(BlobFiles, AFailedWriteThrowsAndLeavesNoTemporaryFile) {
    TempDir blobs;
    // A folder in the way makes the final rename fail after the bytes were written.
    ASSERT_TRUE(QDir(blobs.path()).mkdir(QStringLiteral("content_5.png")));
    EXPECT_THROW(writeBlobFileAtomically(blobs.path(), QStringLiteral("content_5.png"), QByteArray(100000, 'x')),
                 std::filesystem::filesystem_error);
    EXPECT_EQ(entries(blobs.path()), QStringList({"content_5.png"}));

    EXPECT_THROW(
        writeBlobFileAtomically(blobs.filePath(QStringLiteral("missing")), QStringLiteral("content_5.png"), "x"),
        std::filesystem::filesystem_error);

    try {
        writeBlobFileAtomically(blobs.path(), QStringLiteral("../content_5.png"), "x");
        ADD_FAILURE() << "an invalid name was written";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::invalid_argument);
    }
    EXPECT_EQ(entries(blobs.path()), QStringList({"content_5.png"}));
    EXPECT_FALSE(QFile::exists(QFileInfo(blobs.path()).absolutePath() + QStringLiteral("/content_5.png")));
}

TEST(BlobFiles, ReadsRefuseNamesOutsideTheStoredFormAndMissingFiles) {
    TempDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("blobs")));
    const QString blobs = root.filePath(QStringLiteral("blobs"));
    writeFile(root.filePath(QStringLiteral("secret.png")), "secret");
    writeFile(blobs + QStringLiteral("/notes.png"), "notes");

    EXPECT_EQ(readBlobFile(blobs, QStringLiteral("../secret.png")), std::nullopt);
    EXPECT_EQ(readBlobFile(blobs, root.filePath(QStringLiteral("secret.png"))), std::nullopt);
    EXPECT_EQ(readBlobFile(blobs, QStringLiteral("notes.png")), std::nullopt);
    EXPECT_EQ(readBlobFile(blobs, QStringLiteral("content_9.png")), std::nullopt);
    ASSERT_TRUE(QDir(blobs).mkdir(QStringLiteral("content_8.png")));
    EXPECT_EQ(readBlobFile(blobs, QStringLiteral("content_8.png")), std::nullopt);
}

TEST(BlobFiles, OnlyARegularFileIsRead) {
    TempDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    writeFile(plain, "bytes");
    EXPECT_EQ(readRegularFile(plain), QByteArray("bytes"));
    // Large enough to be read into room made resident first.
    QByteArray large(2 * 1024 * 1024 + 3, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = char(i % 253);
    writeFile(plain, large);
    EXPECT_EQ(readRegularFile(plain), large);

    // A FIFO would block the reading thread until a writer came.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, dir.path(), dir.filePath(QStringLiteral("missing")), QStringLiteral("/dev/zero")})
        EXPECT_EQ(readRegularFile(path), std::nullopt) << path.toStdString();
}

// The sweep at open runs in steps between other store work: a file may go
// before a step reaches it.
TEST(BlobFiles, ASweepInStepsRemovesOnlyOrphansAndSkipsFilesGoneMeanwhile) {
    TempDir blobs;
    for (int id = 1; id <= 6; ++id) writeFile(blobs.filePath(QStringLiteral("content_%1.png").arg(id)), "x");
    writeFile(blobs.filePath(QStringLiteral(".content_9.png.Ab3xYz")), "x");
    ASSERT_TRUE(QDir().mkpath(blobs.filePath(QStringLiteral("content_8.png"))));
    const QByteArray link = QFile::encodeName(blobs.filePath(QStringLiteral("content_7.png")));
    ASSERT_EQ(::symlink("content_8.png", link.constData()), 0);  // a link to a folder is left alone too
    const auto stored = [](qint64 id) { return id % 2 == 0; };   // odd ids are orphans

    OrphanedBlobSweep sweep(blobs.path());
    ASSERT_TRUE(sweep.step(1, stored));
    // Whichever the first step saw, these two go now: an orphan and a deleted content's.
    for (const char* name : {"content_5.png", "content_6.png"}) QFile::remove(blobs.filePath(QLatin1String(name)));
    int steps = 1;
    while (sweep.step(1, stored)) ++steps;

    EXPECT_GE(steps, 6);
    EXPECT_GE(sweep.removed(), 3);  // 1, 3 and the temporary file; 5 too when the first step took it
    EXPECT_LE(sweep.removed(), 4);
    EXPECT_EQ(entries(blobs.path()), QStringList({"content_2.png", "content_4.png", "content_7.png", "content_8.png"}));
}
