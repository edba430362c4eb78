// A damaged history file is refused with a store error and left exactly as it
// was: no crash, no repair, no recovery run over the user's data.
#include "Services/Storage/RecordingTestSupport.h"

#include <QFile>

#include <random>

namespace kavra::test {
namespace {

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
