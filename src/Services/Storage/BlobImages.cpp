// Naming, normalizing, thumbnailing and sealing captured image bytes.
#include "Services/Storage/BlobImages.h"

#include "Platform/ImageDecoder.h"

#include <algorithm>
#include <utility>

namespace kavra {

namespace {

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
    ImageDecoder decoder(data);
    if (!decoder.canDecode()) return std::nullopt;
    QImageReader& reader = decoder.reader();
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
    const QByteArray format = imageFormatOfBytes(data);
    if (format == "jpeg") return QStringLiteral("jpg");
    // BMP and MNG files are stored under no name of their own.
    if (format.isEmpty() || format == "bmp" || format == "mng") return QStringLiteral("bin");
    return QString::fromLatin1(format);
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
