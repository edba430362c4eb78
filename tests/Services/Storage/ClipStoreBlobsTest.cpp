/*
 * Checks how the store keeps image files in its blobs folder in step with the names recorded in
 * content_images. Each test opens a store on a plain or an encrypting vault, with one content row
 * ready to receive an image. Images then arrive through the store's own write path, or as files
 * and rows planted by hand to set up damaged or incomplete states. The tests cover rollback,
 * sealing, refused names, late thumbnail creation and the sweep of left-over temporary files.
 */
#include "Services/Storage/ClipStore.h"

#include "Services/Security/VaultFixture.h"
#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/RecordingTestSupport.h"
#include "Services/Storage/StoreTestSupport.h"
#include "Services/Storage/StoreWriteTestAccess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <stdexcept>
#include <thread>

using namespace kavra;
using namespace kavra::test;

namespace {

class ClipStoreBlobsTest : public VaultTest {
protected:
    // The store is null until this runs, so a test calls it before the other helpers. The inserted
    // content is marked as having an image but has no content_images row yet.
    void open(std::shared_ptr<EncryptionManaging> manager) {
        vault = std::move(manager);
        store = std::make_unique<ClipStore>(dir.filePath(QStringLiteral("kavra.db")), blobsPath(), vault);
        ClipStoreTestAccess(*store).execute(
            "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, has_text, has_image) "
            "VALUES (1, 1, x'01', 1, 1, 0, 1);");
    }
    QString blobsPath() const { return dir.filePath(QStringLiteral("blobs")); }
    // Hidden files are included because temporary files start with a dot and would otherwise go
    // unnoticed. The list comes sorted by name, so tests can compare it directly.
    QStringList blobFiles() const { return QDir(blobsPath()).entryList(QDir::Files | QDir::Hidden); }
    // A file of content 1 put in the folder as it is, with no temporary file
    // that the sweep begun at open could take for a crash's left-over.
    void putBlobFile(const QString& name, const QByteArray& bytes) {
        QFile file(QDir(blobsPath()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // Replacing lets a test record several names for content 1 in turn. An absent thumbnail is
    // stored as NULL.
    void recordImageRow(const QString& image, const std::optional<QString>& thumbnail) {
        ClipStoreTestAccess(*store).query(
            "INSERT OR REPLACE INTO content_images (content_id, image_path, thumb_path) VALUES (1, ?, ?) RETURNING 1;",
            {image, thumbnail ? QVariant(*thumbnail) : QVariant()});
    }

    TempDir dir;
    std::shared_ptr<EncryptionManaging> vault;
    // Declared last and so destroyed first, while the vault and the directory still exist.
    std::unique_ptr<ClipStore> store;
};

}  // namespace

// SQLite's rollback does not reach the file system, so the store itself has to delete the files
// written in a transaction that fails.
TEST_F(ClipStoreBlobsTest, RollbackRemovesTheFilesWrittenAndCommitKeepsThem) {
    open(plainVault());
    ClipStoreWriteTestAccess access(*store);
    EXPECT_THROW(access.runTransaction([&] {
        access.storeImageOnQueue(1, pngImage(400, 300));
        throw std::runtime_error("a later statement failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(blobFiles().isEmpty());
    EXPECT_TRUE(access.imagePaths(1).empty());

    access.runTransaction([&] { access.storeImageOnQueue(1, pngImage(400, 300)); });
    EXPECT_EQ(blobFiles(), (QStringList{"content_1.png", "content_1.thumb.png"}));
    EXPECT_EQ(access.imagePaths(1),
              (std::vector<QString>{blobsPath() + "/content_1.png", blobsPath() + "/content_1.thumb.png"}));
    const QImage thumbnail = QImage::fromData(readBlobFile(blobsPath(), QStringLiteral("content_1.thumb.png")).value());
    // The 400 by 300 image is scaled by 0.4 to a width of 160, which keeps its proportions and
    // gives a height of 120.
    EXPECT_EQ(thumbnail.size(), QSize(160, 120));
}

TEST_F(ClipStoreBlobsTest, EncryptedModeFilesAreSealedUnderPlaintextNames) {
    auto sealing = std::shared_ptr<EncryptionManager>(createdVault());
    open(sealing);
    const QByteArray image = pngImage(400, 300);
    ClipStoreWriteTestAccess(*store).storeImage(1, image);
    EXPECT_EQ(blobFiles(), (QStringList{"content_1.png", "content_1.thumb.png"}));
    // A raw PNG holds both its signature and the IHDR chunk name, so finding either would mean
    // that the image or its thumbnail was written unsealed.
    for (const QString& name : blobFiles()) {
        const QByteArray bytes = readBlobFile(blobsPath(), name).value();
        EXPECT_FALSE(bytes.contains("\x89PNG") || bytes.contains("IHDR")) << name.toStdString();
    }
    EXPECT_EQ(sealing->decryptData(*readBlobFile(blobsPath(), QStringLiteral("content_1.png"))), image);
}

// A recorded name that lacks the expected form is treated as if there were no image, both when
// paths are listed and when a thumbnail is requested.
TEST_F(ClipStoreBlobsTest, StoredNamesOfAnotherFormAreNeverJoinedToTheFolder) {
    open(plainVault());
    ClipStoreWriteTestAccess access(*store);
    // A file beside the blobs folder that a crafted name would reach.
    {
        // This is a real, decodable image, so an empty answer below comes from refusing the name
        // and not from a failed decode.
        QFile outside(dir.filePath(QStringLiteral("content_1.png")));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write(pngImage(50, 50));
    }
    // The first three names lead to the outside file by a relative path, an absolute path and a
    // climb behind a valid-looking start. The others differ from the accepted form in letter case,
    // a missing id and the extension.
    for (const QString& name : {QStringLiteral("../content_1.png"), dir.filePath(QStringLiteral("content_1.png")),
                                QStringLiteral("content_1.png/../../content_1.png"), QStringLiteral("CONTENT_1.PNG"),
                                QStringLiteral("content_.png"), QStringLiteral("content_1.exe")}) {
        SCOPED_TRACE(name.toStdString());
        recordImageRow(name, name);
        EXPECT_TRUE(access.imagePaths(1).empty());
        EXPECT_EQ(store->backfillImageThumbnail(1), std::nullopt);
    }
    EXPECT_TRUE(blobFiles().isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("content_1.png"))));
}

TEST_F(ClipStoreBlobsTest, BackfillMakesAThumbnailOnceAndRecordsTheFirst) {
    auto sealing = std::shared_ptr<EncryptionManager>(createdVault());
    open(sealing);
    putBlobFile(QStringLiteral("content_1.png"), sealing->encryptData(pngImage(800, 400)));
    recordImageRow(QStringLiteral("content_1.png"), QString());  // an empty name counts as missing

    // Two backfills at once: both answer with the one recorded thumbnail.
    std::optional<QUrl> first, second;
    std::thread other([&] { second = store->backfillImageThumbnail(1); });
    first = store->backfillImageThumbnail(1);
    // The join has to come before second is read, since the other thread writes it.
    other.join();
    const QUrl expected = QUrl::fromLocalFile(blobsPath() + QStringLiteral("/content_1.thumb.png"));
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
    // Decrypting first shows that a backfilled thumbnail is sealed like the image it was made
    // from; 800 by 400 scales by 0.2 to 160 by 80.
    const QImage thumbnail = QImage::fromData(
        sealing->decryptData(readBlobFile(blobsPath(), QStringLiteral("content_1.thumb.png")).value()));
    EXPECT_EQ(thumbnail.size(), QSize(160, 80));

    // A recorded name is answered without looking at the file.
    QFile::remove(expected.toLocalFile());
    EXPECT_EQ(store->backfillImageThumbnail(1), expected);
    EXPECT_FALSE(QFile::exists(expected.toLocalFile()));
}

// Three causes give the same empty answer: no image row, bytes that do not decode, and a recorded
// file that is missing. The final listing shows that none of them left a thumbnail or a temporary
// file behind.
TEST_F(ClipStoreBlobsTest, BackfillWithoutADecodableImageLeavesNoFile) {
    open(plainVault());
    EXPECT_EQ(store->backfillImageThumbnail(1), std::nullopt);  // no image row
    putBlobFile(QStringLiteral("content_1.bin"), "not an image");
    recordImageRow(QStringLiteral("content_1.bin"), std::nullopt);
    EXPECT_EQ(store->backfillImageThumbnail(1), std::nullopt);
    recordImageRow(QStringLiteral("content_1.png"), std::nullopt);  // recorded, but the file is missing
    EXPECT_EQ(store->backfillImageThumbnail(1), std::nullopt);
    EXPECT_EQ(blobFiles(), QStringList{"content_1.bin"});
}

// The sweep begun at open steps while the store is idle, and a backfill
// writes its thumbnail off the queue: its temporary file is no crash's
// left-over, and the sweep comes back for the folder after the write.
TEST_F(ClipStoreBlobsTest, ASweepStepDuringABackfillLeavesItsFileAloneAndGoesOnAfter) {
    open(plainVault());
    putBlobFile(QStringLiteral("content_1.png"), pngImage(800, 400));
    recordImageRow(QStringLiteral("content_1.png"), std::nullopt);
    ClipStoreTestAccess access(*store);
    bool sweptDuringTheWrite = false;
    // The hook runs before the thumbnail takes its final name, and the joined thread makes the
    // sweep step finish inside that window. The sweep returns true while it has to come back, so
    // the negated result stays false.
    ClipStoreWriteTestAccess(*store).beforeBackfillReplace(
        [&] { std::thread([&] { sweptDuringTheWrite = !access.sweepBlobFiles(); }).join(); });
    const QString thumbnail = blobsPath() + QStringLiteral("/content_1.thumb.png");
    EXPECT_EQ(store->backfillImageThumbnail(1), QUrl::fromLocalFile(thumbnail));
    EXPECT_FALSE(sweptDuringTheWrite);
    EXPECT_TRUE(QImage(thumbnail).size() == QSize(160, 80));

    putBlobFile(QStringLiteral(".content_1.png.a1B2c3"), "a write a crash cut off");
    // With no backfill running, the sweep reports that nothing is left to do. The planted
    // temporary file is gone, while the image and its thumbnail remain.
    EXPECT_FALSE(access.sweepBlobFiles());
    EXPECT_EQ(blobFiles(), (QStringList{"content_1.png", "content_1.thumb.png"}));
}
