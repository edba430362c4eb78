// The image preview's decode size and decoding, on images made in memory.
#include "Views/Components/PreviewImageDecoding.h"

#include "support/ImageBytes.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace kavra::test {
namespace {

QByteArray encoded(const QImage& image, const char* format,
                   QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transform);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

QImage filled(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(PreviewImageDecoding, MaxPixelSizeFollowsTheDisplayAndScale) {
    EXPECT_EQ(previewMaxPixelSize({300, 200}, 1.0), 1024);
    EXPECT_EQ(previewMaxPixelSize({800, 600}, 2.0), 3200);
    EXPECT_EQ(previewMaxPixelSize({1152, 720}, 2.0), 4096);
    EXPECT_EQ(previewMaxPixelSize({800, 600}, 0.5), previewMaxPixelSize({800, 600}, 1.0));
}

TEST(PreviewImageDecoding, OnlyALargerImageIsReducedWhileDecoding) {
    const auto whole = decodePreviewImage(encoded(filled(1024, 10), "png"), 1024);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), QSize(1024, 10));
    const auto reduced = decodePreviewImage(encoded(filled(1025, 10), "png"), 1024);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->width(), 1024);
    const auto tall = decodePreviewImage(encoded(filled(100, 3000), "jpeg"), 1024);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->height(), 1024);
}

TEST(PreviewImageDecoding, AReducedImageEndsAtTheLargestSideWhateverTheDecodingPath) {
    // With m = 256: JPEGs decoded at a fast eighth and stretched a little
    // (1000 at 2/8 is 250), decoded at an eighth that lands on m (1024 at
    // 2/8), reduced by the reader (750: 2/8 is too far from m), turned a
    // quarter; a PNG decoded whole and reduced.
    struct Case {
        const char* format;
        QSize stored;
        QImageIOHandler::Transformations transform;
        QSize shown;
    };
    const Case cases[] = {
        {"jpeg", {1000, 500}, QImageIOHandler::TransformationNone, {256, 128}},
        {"jpeg", {1024, 512}, QImageIOHandler::TransformationNone, {256, 128}},
        {"jpeg", {750, 375}, QImageIOHandler::TransformationNone, {256, 128}},
        {"jpeg",
         {1001, 499},
         QImageIOHandler::TransformationNone,
         QSize(1001, 499).scaled(256, 256, Qt::KeepAspectRatio)},
        {"jpeg", {1000, 500}, QImageIOHandler::TransformationRotate90, {128, 256}},
        {"png", {500, 250}, QImageIOHandler::TransformationNone, {256, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2x%3").arg(c.format).arg(c.stored.width()).arg(c.stored.height()).toStdString());
        const auto image =
            decodePreviewImage(encoded(filled(c.stored.width(), c.stored.height()), c.format, c.transform), 256);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.shown);
        // Still the picture: blue throughout, no edge left unfilled.
        const QColor corner = image->pixelColor(image->width() - 1, image->height() - 1);
        EXPECT_GT(corner.blue(), 240);
        EXPECT_LT(corner.red(), 16);
    }
}

TEST(PreviewImageDecoding, APhotoIsUprightOnBothPaths) {
    // Stored 40x20 with "rotate 90": shown 20x40 whether reduced or not.
    const QByteArray small = encoded(filled(40, 20), "jpeg", QImageIOHandler::TransformationRotate90);
    const auto upright = decodePreviewImage(small, 1024);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(20, 40));
    const QByteArray large = encoded(filled(2000, 1000), "jpeg", QImageIOHandler::TransformationRotate90);
    const auto reduced = decodePreviewImage(large, 1024);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->size(), QSize(512, 1024));
}

TEST(PreviewImageDecoding, BadBytesAndImageBombsGiveNone) {
    EXPECT_FALSE(decodePreviewImage(QByteArrayLiteral("not an image"), 1024));
    EXPECT_FALSE(decodePreviewImage({}, 1024));
    // A small PNG whose header claims 100,000 x 100,000 pixels.
    QByteArray bomb = encoded(filled(64, 64), "png");
    ASSERT_EQ(bomb.mid(12, 4), QByteArrayLiteral("IHDR"));
    qToBigEndian<quint32>(100'000, bomb.data() + 16);
    qToBigEndian<quint32>(100'000, bomb.data() + 20);
    qToBigEndian<quint32>(crc32(bomb.mid(12, 17)), bomb.data() + 29);
    EXPECT_LT(bomb.size(), 8 * 1024);
    EXPECT_FALSE(decodePreviewImage(bomb, 4096));
    // One whose data is all there, which reduced row by row took seconds.
    EXPECT_FALSE(decodePreviewImage(pngBomb(20000, 20000), 4096));
}

}  // namespace
}  // namespace kavra::test
