#include "Services/Security/VaultFixture.h"
#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/BlobImages.h"
#include "support/ImageBytes.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;

namespace {

const QByteArray kPNGMagic("\x89PNG", 4);
const QByteArray kJPEGMagic("\xFF\xD8\xFF", 3);

QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

QImage decoded(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes);
    return image;
}

// Quadrants green (top left), red (top right), blue (bottom left) and yellow,
// so any rotation or mirroring moves a known colour into each corner. noise
// adds grain that keeps the colours recognisable but defeats compression.
QImage quadrants(int width, int height, int noise = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb colours[2][2] = {{qRgb(30, 200, 30), qRgb(220, 30, 30)}, {qRgb(30, 30, 220), qRgb(220, 220, 30)}};
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb base = colours[y >= height / 2][x >= width / 2];
            if (noise == 0) {
                line[x] = base;
                continue;
            }
            const auto jitter = [&](int value) {
                return std::clamp(value + random.bounded(-noise, noise + 1), 0, 255);
            };
            line[x] = qRgb(jitter(qRed(base)), jitter(qGreen(base)), jitter(qBlue(base)));
        }
    }
    return image;
}

QSize fittedThumbnailSize(const QSize& size) {
    return size.scaled(kThumbnailMaxPixelSize, kThumbnailMaxPixelSize, Qt::KeepAspectRatio);
}

// 'G', 'R', 'B' or 'Y' for the quadrant colours, '?' otherwise.
char colourName(QRgb pixel) {
    const bool red = qRed(pixel) > 128, green = qGreen(pixel) > 128, blue = qBlue(pixel) > 128;
    if (red && green && !blue) return 'Y';
    if (red && !green && !blue) return 'R';
    if (!red && green && !blue) return 'G';
    if (!red && !green && blue) return 'B';
    return '?';
}

// The colours near the corners: top left, top right, bottom left, bottom right.
std::string corners(const QImage& image) {
    const int right = image.width() - 3, bottom = image.height() - 3;
    return {colourName(image.pixel(2, 2)), colourName(image.pixel(right, 2)), colourName(image.pixel(2, bottom)),
            colourName(image.pixel(right, bottom))};
}

// A camera-style JPEG: an Exif segment with the orientation tag right after
// the start-of-image marker.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray exif(
        "\xFF\xE1\x00\x22"
        "Exif\x00\x00"
        "MM\x00\x2A\x00\x00\x00\x08"
        "\x00\x01"
        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
        "\x00\x00\x00\x00",
        36);
    exif[28] = char(orientation >> 8);
    exif[29] = char(orientation & 0xFF);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

void putBigEndian(QByteArray& bytes, qsizetype offset, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[offset + i] = char(value >> (8 * (width - 1 - i)));
}

// A tiny PNG whose header declares width × height pixels.
QByteArray pngDeclaring(std::uint32_t width, std::uint32_t height) {
    QByteArray png = encoded(quadrants(2, 2), "png");
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    putBigEndian(png, 29, crc32(png.mid(12, 17)), 4);  // the IHDR chunk's type and data
    return png;
}

// A small JPEG whose frame header declares width × height pixels.
QByteArray jpegDeclaring(quint16 width, quint16 height) {
    QByteArray jpeg = encoded(quadrants(16, 16), "jpeg");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(frame, 0);
    putBigEndian(jpeg, frame + 5, height, 2);
    putBigEndian(jpeg, frame + 7, width, 2);
    return jpeg;
}

// A GIF of one red pixel, its screen and frame declared width × height.
QByteArray gifDeclaring(quint16 width, quint16 height) {
    QByteArray gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        35);
    for (const qsizetype offset : {6, 24}) {
        gif[offset] = char(width & 0xFF);
        gif[offset + 1] = char(width >> 8);
        gif[offset + 2] = char(height & 0xFF);
        gif[offset + 3] = char(height >> 8);
    }
    return gif;
}

const QByteArray kRedPixelGIF = gifDeclaring(1, 1);

// A small lossless WebP whose header declares width × height pixels (at most 16384).
QByteArray webpDeclaring(std::uint32_t width, std::uint32_t height) {
    QByteArray webp = encoded(quadrants(16, 16), "webp", 100);
    EXPECT_EQ(webp.mid(12, 4), "VP8L");
    const std::uint32_t bits = (width - 1) | ((height - 1) << 14);
    for (int i = 0; i < 4; ++i) webp[21 + i] = char(i == 3 ? (webp[24] & 0xF0) | (bits >> 24) : bits >> (8 * i));
    return webp;
}

}  // namespace

TEST(BlobImages, TheExtensionFollowsTheLeadingBytes) {
    const struct {
        QByteArray data;
        const char* extension;
    } cases[] = {
        {QByteArray("\x89PNG\r\n", 6), "png"},
        {QByteArray("\x89PNG", 4), "png"},
        {QByteArray("\x89PN", 3), "bin"},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), "jpg"},
        {QByteArray("\xFF\xD8\xFF", 3), "jpg"},
        {QByteArray("\xFF\xD8", 2), "bin"},
        {QByteArray("GIF89a"), "gif"},
        {QByteArray("GIF"), "gif"},
        {QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16), "webp"},
        {QByteArray("RIFF"), "webp"},
        {QByteArray("II\x2A\x00", 4), "tiff"},
        {QByteArray("MM\x00\x2A", 4), "tiff"},
        {QByteArray("II\x2A", 3), "bin"},
        {QByteArray("MM\x2A\x00", 4), "bin"},
        {QByteArray("BM\x00\x00", 4), "bin"},
        {QByteArray("abcd"), "bin"},
        {QByteArray(), "bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(imageFileExtension(c.data), c.extension) << c.data.toHex().toStdString();
}

TEST(BlobImages, SmallImagesOtherThanTIFFAreStoredAsCaptured) {
    const QImage image = quadrants(64, 48);
    for (const char* format : {"png", "jpeg", "webp", "bmp"}) {
        const QByteArray bytes = encoded(image, format);
        EXPECT_EQ(normalizedImageDataForStorage(bytes), bytes) << format;
    }
    EXPECT_EQ(normalizedImageDataForStorage(kRedPixelGIF), kRedPixelGIF);
}

TEST(BlobImages, TIFFAndLargeImagesAreStoredAsPNG) {
    const QImage small = quadrants(64, 48);
    // Stored uncompressed, a 1000 × 800 picture is well over 2 MiB.
    const QImage large = quadrants(1000, 800, 40);
    const QByteArray largePNG = encoded(large, "png", 100);
    const QByteArray largeBMP = encoded(large, "bmp");
    ASSERT_GT(largePNG.size(), kMaxImageBytesStoredAsCaptured);
    ASSERT_GT(largeBMP.size(), kMaxImageBytesStoredAsCaptured);

    const struct {
        QByteArray data;
        QImage image;
    } cases[] = {{encoded(small, "tiff"), small}, {largePNG, large}, {largeBMP, large}};
    for (const auto& c : cases) {
        const QByteArray stored = normalizedImageDataForStorage(c.data);
        EXPECT_EQ(imageFileExtension(stored), "png");
        EXPECT_NE(stored, c.data);
        EXPECT_EQ(decoded(stored).convertToFormat(QImage::Format_RGB32), c.image);
    }
}

TEST(BlobImages, BytesThatDoNotDecodeAreKeptAsGiven) {
    QByteArray noise(3 * 1024 * 1024, '\0');
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // A headerless bitmap format that Qt reads would take these bytes for an 8 × 8 picture.
    const QByteArray bitmapShaped = QByteArray("\x00\x00\x08\x08", 4) + QByteArray(8, '\x55');
    const QByteArray tiffHeaderOnly("II\x2A\x00\x08\x00\x00\x00", 8);

    const struct {
        QByteArray data;
        const char* extension;
    } cases[] = {
        {QByteArray("abcd"), "bin"}, {noise, "bin"},
        {bitmapShaped, "bin"},       {QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16), "webp"},
        {tiffHeaderOnly, "tiff"},
    };
    for (const auto& c : cases) {
        const PreparedImageBlob blob = prepareImageBlob(c.data, PlainEncryptionManager());
        EXPECT_EQ(blob.extension, c.extension);
        EXPECT_TRUE(blob.imageData == c.data) << c.extension;
        EXPECT_EQ(blob.thumbnailData, std::nullopt) << c.extension;
    }
}

TEST(BlobImages, ThumbnailsFitTheLongerSideAndKeepSmallImages) {
    const struct {
        QByteArray data;
        int maxPixelSize;
        QSize size;
    } cases[] = {
        {encoded(quadrants(640, 480), "png"), 160, {160, 120}},
        {encoded(quadrants(480, 640), "webp"), 160, {120, 160}},
        {encoded(quadrants(640, 480), "tiff"), 64, {64, 48}},
        {encoded(quadrants(640, 480), "bmp"), 160, {160, 120}},
        {encoded(quadrants(4000, 2), "png"), 160, {160, 1}},
        {encoded(quadrants(40, 20), "png"), 160, {40, 20}},
        {kRedPixelGIF, 160, {1, 1}},
    };
    for (const auto& c : cases) {
        const auto thumbnail = makeThumbnailData(c.data, c.maxPixelSize);
        ASSERT_TRUE(thumbnail.has_value()) << c.data.left(4).toHex().toStdString();
        EXPECT_TRUE(thumbnail->startsWith(kPNGMagic));
        const QImage image = decoded(*thumbnail);
        EXPECT_EQ(image.size(), c.size);
        if (c.size.width() >= 20 && c.size.height() >= 20) {
            EXPECT_EQ(corners(image), "GRBY");
        }
    }
    EXPECT_EQ(colourName(decoded(*makeThumbnailData(kRedPixelGIF, 160)).pixel(0, 0)), 'R');
    EXPECT_EQ(makeThumbnailData(encoded(quadrants(64, 48), "png"), 0), std::nullopt);
}

// Camera photos stored sideways with orientation 6 (turn 90° clockwise to
// show). Whatever path each takes, the thumbnail stands upright.
TEST(BlobImages, CameraPhotosGetUprightThumbnails) {
    const struct {
        const char* what;
        QSize size;
        int noise;  // grain that takes the JPEG over 2 MiB
        int allocationLimitMiB;
        const char* extension;
    } cases[] = {
        // Kept as captured; thumbnailed at reduced scale, as a whole decode
        // would exceed the limit.
        {"small file", {5000, 3000}, 0, 16, "jpg"},
        {"large file", {2000, 1250}, 40, 0, "png"},
        // Too big to decode whole, so kept as captured, yet still thumbnailed.
        {"large file beyond the limit", {2000, 1250}, 40, 8, "jpg"},
    };
    const int defaultLimit = QImageReader::allocationLimit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture = quadrants(c.size.width(), c.size.height(), c.noise);
        const QByteArray photo = withExifOrientation(encoded(picture, "jpeg", c.noise > 0 ? 100 : 90), 6);
        ASSERT_EQ(photo.size() > kMaxImageBytesStoredAsCaptured, c.noise > 0) << photo.size();

        if (c.allocationLimitMiB > 0) QImageReader::setAllocationLimit(c.allocationLimitMiB);
        const PreparedImageBlob blob = prepareImageBlob(photo, PlainEncryptionManager());
        QImageReader::setAllocationLimit(defaultLimit);

        ASSERT_TRUE(blob.thumbnailData.has_value());
        const QImage thumbnail = decoded(*blob.thumbnailData);
        EXPECT_EQ(thumbnail.size(), fittedThumbnailSize(c.size.transposed()));
        // Clockwise: the stored top-left green lands top right.
        EXPECT_EQ(corners(thumbnail), "BGYR");
        EXPECT_EQ(blob.extension, c.extension);
        if (blob.extension == u"jpg") {
            EXPECT_TRUE(blob.imageData == photo);
            continue;
        }
        // The PNG carries no orientation, so its pixels are stored upright.
        const QImage stored = decoded(blob.imageData);
        EXPECT_EQ(stored.size(), c.size.transposed());
        EXPECT_EQ(corners(stored), "BGYR");
    }
}

TEST(BlobImages, HeadersDeclaringHugeImagesGiveNoThumbnail) {
    QByteArray paddedPNG = pngDeclaring(100000, 100000);
    paddedPNG.append(QByteArray(3 * 1024 * 1024, '\0'));
    const struct {
        QByteArray data;
        QSize declared;  // as Qt's reader sees the header; invalid when it refuses it
    } cases[] = {
        {pngDeclaring(100000, 100000), {100000, 100000}},
        {paddedPNG, {100000, 100000}},
        {pngDeclaring(0x7FFFFFFF, 1), {}},
        {jpegDeclaring(65000, 65000), {65000, 65000}},
        {gifDeclaring(30000, 30000), {30000, 30000}},
        {webpDeclaring(16384, 16384), {16384, 16384}},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(c.data);
        EXPECT_EQ(QImageReader(&buffer).size(), c.declared);
        const PreparedImageBlob blob = prepareImageBlob(c.data, PlainEncryptionManager());
        EXPECT_TRUE(blob.imageData == c.data);
        EXPECT_EQ(blob.thumbnailData, std::nullopt);
    }
}

TEST(BlobImages, AnImageOverThePixelBoundIsKeptWithoutAThumbnailAndAScreenshotGetsOne) {
    // All its rows are there: reduced row by row, its thumbnail took seconds.
    const QByteArray bomb = pngBomb(20000, 20000);
    const PreparedImageBlob blob = prepareImageBlob(bomb, PlainEncryptionManager());
    EXPECT_TRUE(blob.imageData == bomb);
    EXPECT_EQ(blob.extension, QStringLiteral("png"));
    EXPECT_EQ(blob.thumbnailData, std::nullopt);
    // A screenshot of 8192 x 8192 is well within it.
    const PreparedImageBlob screenshot = prepareImageBlob(pngBomb(8192, 8192), PlainEncryptionManager());
    ASSERT_TRUE(screenshot.thumbnailData);
    EXPECT_EQ(decoded(*screenshot.thumbnailData).size(), QSize(160, 160));
}

class SealedImageBlobs : public VaultTest {};

TEST_F(SealedImageBlobs, EncryptedModeFilesHoldNoImageBytes) {
    const auto vault = createdVault();
    TempDir blobs;
    const QByteArray inputs[] = {encoded(quadrants(320, 200), "png"), encoded(quadrants(320, 200), "jpeg"),
                                 encoded(quadrants(320, 200), "tiff")};
    qint64 contentId = 0;
    for (const QByteArray& data : inputs) {
        const PreparedImageBlob blob = prepareImageBlob(data, *vault);
        const PreparedImageBlob plain = prepareImageBlob(data, PlainEncryptionManager());
        ASSERT_TRUE(blob.thumbnailData.has_value());
        EXPECT_EQ(blob.extension, plain.extension);

        const QString imageName = imageBlobFileName(++contentId, blob.extension);
        const QString thumbnailName = thumbnailBlobFileName(contentId);
        writeBlobFileAtomically(blobs.path(), imageName, blob.imageData);
        writeBlobFileAtomically(blobs.path(), thumbnailName, *blob.thumbnailData);
        for (const QString& name : {imageName, thumbnailName}) {
            const QByteArray file = readBlobFile(blobs.path(), name).value();
            EXPECT_FALSE(file.startsWith(kPNGMagic) || file.startsWith(kJPEGMagic)) << name.toStdString();
            EXPECT_FALSE(file.contains("IHDR") || file.contains("JFIF")) << name.toStdString();
        }
        EXPECT_TRUE(vault->decryptData(*readBlobFile(blobs.path(), imageName)) == plain.imageData);
        EXPECT_TRUE(vault->decryptData(*readBlobFile(blobs.path(), thumbnailName)) == *plain.thumbnailData);
    }

    vault->lockVault();
    EXPECT_THROW(prepareImageBlob(inputs[0], *vault), EncryptionError);
}
