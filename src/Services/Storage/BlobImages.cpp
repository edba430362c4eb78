// Naming, normalizing, thumbnailing and sealing captured image bytes.
#include "Services/Storage/BlobImages.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace kavra {

namespace {

bool startsWith(const QByteArray& data, std::initializer_list<unsigned char> bytes) {
    if (data.size() < static_cast<qsizetype>(bytes.size())) return false;
    return std::equal(bytes.begin(), bytes.end(), data.begin(), [](unsigned char expected, char actual) {
        return expected == static_cast<unsigned char>(actual);
    });
}

// The reader format for the data. Only formats with a real signature are
// decoded: Qt's reader for the headerless WBMP format takes almost any bytes of
// a fitting length for a picture, turning a non-image blob into noise.
QByteArray readerFormat(const QByteArray& data) {
    const QString extension = imageFileExtension(data);
    if (extension == u"jpg") return QByteArrayLiteral("jpeg");
    if (extension == u"bin") return startsWith(data, {'B', 'M'}) ? QByteArrayLiteral("bmp") : QByteArray();
    return extension.toLatin1();
}

// The size, within maxPixelSize on the longer side, that keeps size's aspect
// ratio; size itself when it already fits.
QSize fittedSize(const QSize& size, int maxPixelSize) {
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixelSize) return size;
    const double scale = static_cast<double>(maxPixelSize) / longer;
    return QSize(std::clamp(qRound(size.width() * scale), 1, maxPixelSize),
                 std::clamp(qRound(size.height() * scale), 1, maxPixelSize));
}

QImage scaledToFit(const QImage& image, int maxPixelSize) {
    const QSize target = fittedSize(image.size(), maxPixelSize);
    if (target == image.size()) return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The first frame with its orientation applied. With maxPixelSize, readers
// that can decode at reduced scale (JPEG) decode no larger than needed, so a
// large photo is thumbnailed without holding its full pixels. Qt's readers
// refuse images beyond QImageReader::allocationLimit() before allocating.
std::optional<QImage> decodeFirstFrame(const QByteArray& data, std::optional<int> maxPixelSize) {
    const QByteArray format = readerFormat(data);
    if (format.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (maxPixelSize && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize stored = reader.size();
        const QSize fitted = fittedSize(stored, *maxPixelSize);
        if (stored.isValid() && fitted != stored) reader.setScaledSize(fitted);
    }

    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return image;
}

struct NormalizedImage {
    QByteArray bytes;
    // The decoded picture when bytes is its PNG re-encoding.
    std::optional<QImage> decoded;
};

NormalizedImage normalize(const QByteArray& data) {
    if (imageFileExtension(data) != u"tiff" && data.size() <= kMaxImageBytesStoredAsCaptured) return {data, {}};
    // The orientation is applied here because the PNG written below carries none.
    auto image = decodeFirstFrame(data, std::nullopt);
    if (!image) return {data, {}};
    auto png = encodePNG(*image);
    if (!png) return {data, {}};
    return {std::move(*png), std::move(image)};
}

}  // namespace

QString imageFileExtension(const QByteArray& data) {
    if (startsWith(data, {0x89, 0x50, 0x4E, 0x47})) return QStringLiteral("png");
    if (startsWith(data, {0xFF, 0xD8, 0xFF})) return QStringLiteral("jpg");
    if (startsWith(data, {0x47, 0x49, 0x46})) return QStringLiteral("gif");
    if (startsWith(data, {0x52, 0x49, 0x46, 0x46})) return QStringLiteral("webp");
    if (startsWith(data, {0x49, 0x49, 0x2A, 0x00})) return QStringLiteral("tiff");
    if (startsWith(data, {0x4D, 0x4D, 0x00, 0x2A})) return QStringLiteral("tiff");
    return QStringLiteral("bin");
}

QByteArray normalizedImageDataForStorage(const QByteArray& data) { return normalize(data).bytes; }

std::optional<QByteArray> makeThumbnailData(const QByteArray& data, int maxPixelSize) {
    if (maxPixelSize <= 0) return std::nullopt;
    const auto image = decodeFirstFrame(data, maxPixelSize);
    if (!image) return std::nullopt;
    return encodePNG(scaledToFit(*image, maxPixelSize));
}

PreparedImageBlob prepareImageBlob(const QByteArray& data, const EncryptionManaging& vault) {
    const NormalizedImage normalized = normalize(data);
    PreparedImageBlob blob;
    blob.extension = imageFileExtension(normalized.bytes);
    blob.imageData = vault.encryptData(normalized.bytes);

    // A re-encoded image is thumbnailed from the picture already decoded: the
    // same pixels as its PNG, without decoding that again.
    std::optional<QByteArray> thumbnail;
    if (normalized.decoded) thumbnail = encodePNG(scaledToFit(*normalized.decoded, kThumbnailMaxPixelSize));
    if (!thumbnail) thumbnail = makeThumbnailData(data, kThumbnailMaxPixelSize);
    if (thumbnail) blob.thumbnailData = vault.encryptData(*thumbnail);
    return blob;
}

}  // namespace kavra
