/*
 * Checks the conversion of clipboard images to PNG and TIFF by the declared type of the data.
 * Pictures are encoded with Qt, passed through the transcoder and decoded again, so that pixels
 * are compared and not bytes. Refusals come back as an empty optional.
 */
#include "Platform/ImageTranscoder.h"

#include "Platform/PasteboardTypeMap.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace kavra {
namespace {

// The writer's result is not checked: if Qt cannot write the format, the bytes stay empty and the
// calling test fails on them.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// One blue pixel on red: swapped red and blue channels would show when it is read back.
QImage transcoderSample() {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(3, 2, qRgb(0, 0, 255));
    return image;
}

// Lets Qt find the format from the bytes, so the check does not lean on the transcoder's own
// choice.
QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes); }

TEST(ImageTranscoderTest, DecodesEachReadableTypeToTheSamePixels) {
    const auto transcoder = makeQtImageTranscoder();
    struct Case {
        QString typeId;
        const char* format;
    };
    for (const Case& c :
         {Case{PasteboardTypeId::png, "png"}, Case{PasteboardTypeId::tiff, "tiff"},
          Case{QStringLiteral("image/bmp"), "bmp"}, Case{QStringLiteral("image/x-portable-pixmap"), "ppm"}}) {
        SCOPED_TRACE(c.typeId.toStdString());
        ASSERT_TRUE(transcoder->canDecode(c.typeId));
        const auto png = transcoder->pngData(c.typeId, encoded(transcoderSample(), c.format));
        ASSERT_TRUE(png);
        EXPECT_TRUE(png->startsWith("\x89PNG"));
        const QImage back = decoded(*png);
        EXPECT_EQ(back.size(), QSize(7, 5));
        EXPECT_EQ(back.pixel(3, 2), qRgb(0, 0, 255));
        const auto tiff = transcoder->tiffData(c.typeId, encoded(transcoderSample(), c.format));
        ASSERT_TRUE(tiff);
        EXPECT_EQ(decoded(*tiff).pixel(3, 2), qRgb(0, 0, 255));
    }
}

TEST(ImageTranscoderTest, RefusesUnknownTypesCorruptDataAndTheWrongDeclaredType) {
    const auto transcoder = makeQtImageTranscoder();
    EXPECT_FALSE(transcoder->canDecode(PasteboardTypeId::utf8PlainText));
    EXPECT_FALSE(transcoder->canDecode(QStringLiteral("image/x-no-such-format")));
    EXPECT_FALSE(transcoder->pngData(PasteboardTypeId::utf8PlainText, encoded(transcoderSample(), "png")));
    // Starts like a PNG but has no valid content, so the refusal must come from decoding and not
    // from the type.
    EXPECT_FALSE(transcoder->pngData(PasteboardTypeId::png, QByteArray("\x89PNG not really", 15)));
    EXPECT_FALSE(transcoder->pngData(PasteboardTypeId::png, {}));
    // The declared type is the only one tried.
    EXPECT_FALSE(transcoder->pngData(PasteboardTypeId::tiff, encoded(transcoderSample(), "png")));
}

TEST(ImageTranscoderTest, RefusesAnImageDeclaringMorePixelsThanTheBound) {
    // A BMP header claiming 16384 × 16384 pixels (268 M) with hardly any data.
    QByteArray bmp = encoded(QImage(1, 1, QImage::Format_RGB32), "bmp");
    auto putLittleEndian = [&](int offset, quint32 value) {
        // Lowest byte first, as BMP headers store numbers: 16384 is 0x4000 and becomes 00 40 00
        // 00.
        for (int i = 0; i < 4; ++i) bmp[offset + i] = char((value >> (8 * i)) & 0xFF);
    };
    // In a BMP file the width lies at byte 18 and the height at byte 22.
    putLittleEndian(18, 16384);
    putLittleEndian(22, 16384);
    EXPECT_FALSE(makeQtImageTranscoder()->pngData(QStringLiteral("image/bmp"), bmp));
}

}  // namespace
}  // namespace kavra
