/*
 * Checks that images are decoded only in a declared format, be it by the signature of the bytes,
 * the caller or a file name, and never by guessing. Small pictures are encoded in memory and given
 * to the decoder, which reports whether it can decode before anything is read. Refusal shows as a
 * null image, not as an error. The last test covers the bound on the pixels a header may declare.
 */
#include "Platform/ImageDecoder.h"

#include "Platform/PasteboardTypeMap.h"
#include "support/ImageBytes.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kavra {
namespace {

// Not square, so a result with width and height swapped would not pass for the right size.
QImage sample() {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

TEST(ImageDecoder, NamesOnlyTheFormatsTheBytesSignatureDeclares) {
    const struct {
        QByteArray bytes;
        QByteArray format;
    } cases[] = {
        {test::encodedImage(sample(), "PNG"), "png"},
        {test::encodedImage(sample(), "JPEG"), "jpeg"},
        {test::encodedImage(sample(), "TIFF"), "tiff"},
        {test::encodedImage(sample(), "BMP"), "bmp"},
        {QByteArray("GIF89a"), "gif"},
        {QByteArray("RIFF\x10\x00\x00\x00WEBP", 12), "webp"},
        {QByteArray("MM\x00\x2A", 4), "tiff"},
        {QByteArray("\x8AMNG\r\n\x1A\n", 8), "mng"},
        // Headerless or unknown: never a format.
        {test::encodedImage(sample(), "WBMP"), ""},
        {test::encodedImage(sample(), "PPM"), ""},
        {QByteArray("\x89PN", 3), ""},
        {QByteArray(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.left(8).toHex().toStdString());
        EXPECT_EQ(imageFormatOfBytes(c.bytes), c.format);
        // Decodability follows the signature alone: the six bytes of the GIF case hold no picture,
        // yet count as decodable.
        EXPECT_EQ(ImageDecoder(c.bytes).canDecode(), !c.format.isEmpty());
    }
}

TEST(ImageDecoder, DecodesTheDeclaredFormatAndNeverGuessesAnother) {
    const QByteArray png = test::encodedImage(sample(), "PNG");
    EXPECT_EQ(ImageDecoder(png).read().size(), QSize(7, 5));
    // A type or a caller that names another format gets nothing.
    EXPECT_TRUE(ImageDecoder(png, "jpeg").read().isNull());
    // A picture Qt could read by guessing, without a signature.
    EXPECT_TRUE(ImageDecoder(test::encodedImage(sample(), "PPM")).read().isNull());
    // The same bytes refused without a format are read once the caller names it: the signature is
    // needed only when nothing else declares one.
    EXPECT_EQ(ImageDecoder(test::encodedImage(sample(), "PPM"), "ppm").read().size(), QSize(7, 5));

    EXPECT_EQ(imageFormatOfType(PasteboardTypeId::png), "png");
    EXPECT_EQ(imageFormatOfType(QStringLiteral("image/bmp")), "bmp");
    EXPECT_EQ(imageFormatOfType(QStringLiteral("image/x-unknown")), "");
    EXPECT_EQ(imageFormatOfType(QStringLiteral("public.utf8-plain-text")), "");
}

TEST(ImageDecoder, AFileIsReadInTheFormatItsNameDeclares) {
    test::TempDir dir;
    // Returns the full path of the written file. The file object closes it on leaving, so the
    // bytes are on disk before the decoder opens it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray png = test::encodedImage(sample(), "PNG");
    // The suffix counts whatever its case. In the next two cases the bytes are a valid PNG all the
    // same, but a wrong suffix or none gets nothing.
    EXPECT_EQ(ImageDecoder::ofFile(write(QStringLiteral("icon.PNG"), png)).read().size(), QSize(7, 5));
    EXPECT_TRUE(ImageDecoder::ofFile(write(QStringLiteral("icon.jpg"), png)).read().isNull());
    EXPECT_FALSE(ImageDecoder::ofFile(write(QStringLiteral("icon"), png)).canDecode());
    EXPECT_TRUE(ImageDecoder::ofFile(dir.filePath(QStringLiteral("missing.png"))).read().isNull());
}

TEST(ImageDecoder, AnImageDeclaringMorePixelsThanEverDecodedIsNotOpened) {
    // The bound is twice an 8192 x 8192 screenshot; the area is what counts.
    const struct {
        // 16384 x 8192 is 134217728 pixels, exactly the bound and still allowed; one row more is
        // refused. 60000 x 60000 is 3.6 billion, more than a signed 32-bit integer holds, so the
        // area needs a wider type.
        std::uint32_t width, height;
        bool decoded;
    } cases[] = {{8192, 8192, true}, {16384, 8192, true}, {16384, 8193, false}, {1000000, 200, false},
                 {60000, 60000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Only its first rows: the header is all that is read.
        ImageDecoder decoder(test::pngBomb(c.width, c.height, 2));
        EXPECT_EQ(decoder.canDecode(), c.decoded);
        // Tells a picture refused for its size from one whose format is unknown, as both answer
        // false to canDecode.
        EXPECT_EQ(decoder.isOverPixelBound(), !c.decoded);
        if (!c.decoded) {
            EXPECT_TRUE(decoder.read().isNull());
        }
    }
}

}  // namespace
}  // namespace kavra
