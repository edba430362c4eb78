/*
 * Drives RowThumbnailLoader with files held in memory and checks which images it reports, caches,
 * scales or refuses. A load() that misses the cache returns false and leaves the work for later;
 * its result shows up in thumbnailReady and cached() after drain() has waited for the work and
 * turned the event loop. The tests therefore look at results after a drain. The fakes make the
 * awkward moments repeatable: a read held back at will, and a vault that can be locked and
 * unlocked.
 */
#include "Views/Components/RowThumbnailLoader.h"

#include "ViewModels/BlobFileReader.h"
#include "fakes/FakeVault.h"
#include "support/ImageBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <condition_variable>
#include <mutex>

namespace kavra {
namespace {

// One flat colour in a lossless format, so a decoded pixel can be compared exactly with the colour
// given here.
QByteArray png(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Files in memory; a chosen path blocks until released.
struct FakeFiles {
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, QByteArray> files;
    QString gatedPath;
    bool open = true;
    int reads = 0;

    BlobFileReader::FileReader reader() {
        return [this](const QString& path) -> std::optional<QByteArray> {
            std::unique_lock lock(mutex);
            ++reads;
            // Waiting gives up the mutex, so gate(), release() and reads of other paths go on
            // while this one sleeps. It also relies on reads running off the test thread: load()
            // must return while its file is held, or release() would never be reached.
            changed.wait(lock, [&] { return open || path != gatedPath; });
            // An unknown path is a failed read, not an empty file.
            if (!files.contains(path)) return std::nullopt;
            return files.value(path);
        };
    }
    void gate(const QString& path) {
        std::lock_guard lock(mutex);
        gatedPath = path;
        open = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        // Notified after the lock is dropped, so a woken reader can take the mutex at once.
        changed.notify_all();
    }
};

// Sealed bytes are the plain bytes reversed; locked, opening fails.
class ReversingVault final : public FakeVault {
public:
    bool locked = false;
    QByteArray encryptData(const QByteArray& data) const override { return reversed(data); }
    QByteArray decryptData(const QByteArray& data) const override {
        if (locked) throw std::runtime_error("locked");
        return reversed(data);
    }
    // Reversing twice gives the first bytes back, so one function both seals and opens. The copy
    // taken by value leaves the caller's data as it was.
    static QByteArray reversed(QByteArray data) {
        std::reverse(data.begin(), data.end());
        return data;
    }
};

// Waiting covers the loader's own work; the turns after it deliver pending events, including those
// posted while an earlier turn ran.
void drain(RowThumbnailLoader& loader) {
    loader.waitForIdle();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(RowThumbnailLoader, OnlyTheLastOfTwoQuickLoadsIsShownAndCached) {
    FakeFiles files;
    files.files.insert(QStringLiteral("/a.png"), png(40, 40, Qt::red));
    files.files.insert(QStringLiteral("/b.png"), png(40, 40, Qt::blue));
    RowThumbnailLoader loader(std::make_shared<BlobFileReader>(nullptr, files.reader()));
    QStringList ready;
    QObject::connect(&loader, &RowThumbnailLoader::thumbnailReady,
                     [&](qint64, const QString& path) { ready.append(path); });
    // Gated before the first load, so /a.png cannot finish before /b.png is asked for.
    files.gate(QStringLiteral("/a.png"));
    EXPECT_FALSE(loader.load(1, QStringLiteral("/a.png"), 160));
    // The same id as the load before, which makes this request replace it.
    EXPECT_FALSE(loader.load(1, QStringLiteral("/b.png"), 160));
    files.release();
    drain(loader);
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first(), QStringLiteral("/b.png"));
    EXPECT_FALSE(loader.cached(QStringLiteral("/a.png")));
    // A hit shows at once, whatever the size asked for.
    EXPECT_TRUE(loader.load(2, QStringLiteral("/b.png"), 40));
}

TEST(RowThumbnailLoader, FailuresShowTheFallbackAndCacheNothing) {
    FakeFiles files;
    files.files.insert(QStringLiteral("/junk.png"), QByteArray("not an image"));
    ReversingVault vault;
    files.files.insert(QStringLiteral("/sealed.png"), ReversingVault::reversed(png(20, 20, Qt::green)));
    // The empty deleter lets a shared pointer refer to a local object. The vault is declared
    // first, so it outlives the loader and the reader that use it.
    auto shared = std::shared_ptr<ReversingVault>(&vault, [](ReversingVault*) {});
    RowThumbnailLoader loader(std::make_shared<BlobFileReader>(shared, files.reader()));
    QStringList ready;
    QObject::connect(&loader, &RowThumbnailLoader::thumbnailReady,
                     [&](qint64, const QString& path) { ready.append(path); });
    vault.locked = true;
    for (const char* path : {"/missing.png", "/junk.png", "/sealed.png"})
        loader.load(1, QString::fromLatin1(path), 160);
    drain(loader);
    EXPECT_EQ(ready.size(), 0);
    EXPECT_EQ(loader.cacheCount(), 0u);
    // The same path now loads, so the earlier failure was not remembered. The one signal counted
    // below comes from this load.
    vault.locked = false;
    loader.load(1, QStringLiteral("/sealed.png"), 160);
    drain(loader);
    EXPECT_EQ(ready.size(), 1);
}

TEST(RowThumbnailLoader, AnImageBombIsNotDecoded) {
    // At four bytes a pixel this image would take 1.6 GB.
    EXPECT_TRUE(RowThumbnailLoader::decodeThumbnail(test::pngBomb(20000, 20000), 160).isNull());
    // The same builder with a modest size does decode. The long side becomes 160 and the short one
    // 200 * 160 / 300 = 106.67, cut to 106.
    EXPECT_EQ(RowThumbnailLoader::decodeThumbnail(test::pngBomb(300, 200), 160).size(), QSize(160, 106));
}

TEST(RowThumbnailLoader, SizesAndCosts) {
    // 2 * 160 / 1000 is 0.32, which would round down to nothing; a side is kept at one pixel or
    // more.
    EXPECT_EQ(RowThumbnailLoader::downscaledSize({1000, 2}, 160), QSize(160, 1));
    // Already within 160, so it is not scaled up.
    EXPECT_EQ(RowThumbnailLoader::downscaledSize({100, 50}, 160), QSize(100, 50));
    // 160 * 120 pixels at four bytes each.
    EXPECT_EQ(RowThumbnailLoader::decodedCost({160, 120}), 76'800u);
    const QImage decoded = RowThumbnailLoader::decodeThumbnail(png(1000, 500, Qt::red), 160);
    EXPECT_EQ(decoded.size(), QSize(160, 80));
    // A header claiming a huge image stays within the reader's allocation limit: no image.
    QByteArray bomb = png(1, 1, Qt::red);
    // In a PNG the width starts at byte 16, after the 8-byte signature and the length and type of
    // the first chunk, and the height at byte 20. Both are big-endian, so 00 01 00 00 is 65536.
    bomb[16] = 0x00;
    bomb[17] = 0x01;
    bomb[18] = 0x00;
    bomb[19] = 0x00;  // width 65536
    bomb[20] = 0x00;
    bomb[21] = 0x01;
    bomb[22] = 0x00;
    bomb[23] = 0x00;  // height 65536
    EXPECT_TRUE(RowThumbnailLoader::decodeThumbnail(bomb, 160).isNull());
}

TEST(RowThumbnailLoader, AfterAResetTheOldNameShowsTheNewPicture) {
    FakeFiles files;
    const QString path = QStringLiteral("/blobs/content_1.thumb.png");
    files.files.insert(path, png(10, 10, Qt::red));
    RowThumbnailLoader loader(std::make_shared<BlobFileReader>(nullptr, files.reader()));
    loader.load(1, path, 160);
    drain(loader);
    ASSERT_TRUE(loader.cached(path));
    EXPECT_EQ(loader.cached(path)->toImage().pixelColor(5, 5), QColor(Qt::red));
    // Replaces the bytes under the same path. The loader is idle after the drain, so no read is
    // using the table.
    files.files.insert(path, png(10, 10, Qt::blue));
    loader.invalidateAll();  // the store was reset
    // A false here shows the red picture has left the cache; a kept entry would have been a hit.
    EXPECT_FALSE(loader.load(1, path, 160));
    drain(loader);
    EXPECT_EQ(loader.cached(path)->toImage().pixelColor(5, 5), QColor(Qt::blue));
}

}  // namespace
}  // namespace kavra
