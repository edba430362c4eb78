#include "Views/Components/PreviewImageDecoding.h"

#include "Platform/ImageDecoder.h"
#include "Platform/PayloadBuffer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kavra {
namespace {

constexpr int kSmallestMaxPixelSize = 1024;
constexpr int kLargestMaxPixelSize = 4096;

// JPEG decoders scale by k/8 while decoding, and the eighths 1, 2 and 4 are
// the fast ones. Decoding 12000 px at 2/8 (3000 px) and stretching to 3072 px
// took half the time of decoding at 3/8 and reducing. The stretch is kept
// small enough not to be seen: the preview keeps twice the pixels it draws.
constexpr double kLargestJpegStretch = 1.0625;

// The size a JPEG of `stored` pixels is best decoded at before it is
// brought to `target`, when that is a stretch of a fast eighth; else none
// (the reader decodes and reduces in one go). The sizes are rounded down, so
// the reader picks exactly that eighth.
std::optional<QSize> jpegDecodeSize(QSize stored, QSize target) {
    const int wanted = std::max(target.width(), target.height());
    for (int eighths : {4, 2, 1}) {
        const QSize reduced(stored.width() * eighths / 8, stored.height() * eighths / 8);
        const int reducedLarger = std::max(reduced.width(), reduced.height());
        if (reduced.isEmpty() || reducedLarger > wanted) continue;
        if (double(wanted) / reducedLarger > kLargestJpegStretch) return std::nullopt;
        return reduced;
    }
    return std::nullopt;
}

struct ResidentPixels {
    void* data;
    qint64 bytes;
};

// An image of `size` and `format` whose pages are resident before anything
// is written to it: a decoder handed an image of the size and format it
// makes writes into it, and tens of megabytes of fresh pages faulted in one
// at a time took a third as long again as the decoding. Null past the
// reader's allocation limit (the reader then refuses the image itself) or
// when the memory cannot be had (the decoder allocates its own).
QImage residentImage(QSize size, QImage::Format format) {
    if (size.isEmpty() || format == QImage::Format_Invalid) return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * size.height();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && bytes > limit) return {};
    void* data = mapResidentMemory(bytes);
    if (!data) return {};
    auto* pixels = new ResidentPixels{data, bytes};
    const auto release = [](void* info) {
        auto* held = static_cast<ResidentPixels*>(info);
        unmapResidentMemory(held->data, held->bytes);
        delete held;
    };
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), qsizetype(bytesPerLine), format, release,
                  pixels);
}

// `image` stretched a little to `size`, into a resident image where the
// painter draws straight into its format. Bilinear, as QImage::scaled enlarges.
QImage stretched(const QImage& image, QSize size) {
    const bool painted =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    QImage out = painted ? residentImage(size, image.format()) : QImage();
    if (out.isNull()) return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(), size), image);
    return out;
}

// Whether a PNG of `stored` pixels is best decoded whole and then reduced:
// the PNG reader reduces row by row on one thread, which took twice as long
// for a 3840 x 2160 screenshot as decoding it whole and reducing it after.
// Only when the whole image is within the reader's allocation limit (at 32
// bits a pixel); a larger one is still reduced row by row, which holds less.
bool decodePngWhole(QSize stored) {
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 wholeBytes = qint64(stored.width()) * stored.height() * 4;
    return limit == 0 || wholeBytes <= limit;
}

// `bytes` is emptied when an image is read from it.
std::optional<QImage> read(QByteArray& bytes, int maxPixelSize, QSize& pictureSize) {
    ImageDecoder decoder(bytes);
    if (!decoder.canDecode()) return std::nullopt;
    QImageReader& reader = decoder.reader();
    // Both paths show the photo upright, whatever its size.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || std::max(stored.width(), stored.height()) <= maxPixelSize) {
        QImage image = reader.read();
        if (image.isNull()) return std::nullopt;
        return image;
    }
    const QSize target = stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
    std::optional<QSize> decodeSize;
    if (reader.format() == "jpeg") decodeSize = jpegDecodeSize(stored, target);
    if (reader.format() == "png" && decodePngWhole(stored)) decodeSize = stored;
    reader.setScaledSize(decodeSize.value_or(target));
    QImage image;
    // Only where the reader writes the eighth it was asked for: there its
    // format and size are known before it starts.
    if (decodeSize && reader.format() == "jpeg") image = residentImage(*decodeSize, reader.imageFormat());
    if (!reader.read(&image)) return std::nullopt;
    if (!decodeSize) return image;
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    pictureSize = turned ? stored.transposed() : stored;
    decoder.releaseBytes();
    bytes = QByteArray();
    // A quarter turn swaps the sides of the size the photo ends at.
    const QSize upright = turned ? target.transposed() : target;
    if (image.size() == upright) return image;
    if (image.width() <= upright.width() && image.height() <= upright.height()) return stretched(image, upright);
    return image.scaled(upright, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

int previewMaxPixelSize(QSizeF maxDisplaySize, double backingScaleFactor) {
    const double larger = std::max(maxDisplaySize.width(), maxDisplaySize.height());
    const double factor = std::max(backingScaleFactor, 1.0);
    const double value = 2.0 * larger * factor;
    if (!std::isfinite(value)) return kLargestMaxPixelSize;
    const double truncated = std::trunc(std::min(value, double(kLargestMaxPixelSize)));
    return std::max(int(truncated), kSmallestMaxPixelSize);
}

std::optional<QImage> decodePreviewImage(QByteArray bytes, int maxPixelSize, QSize* pictureSize) {
    QSize reduced;
    std::optional<QImage> image = read(bytes, maxPixelSize, reduced);
    if (!image) {
        // A format the reader cannot size first may still load whole.
        QImage whole = ImageDecoder(bytes).read();
        if (!whole.isNull()) image = std::move(whole);
    }
    if (image && pictureSize) *pictureSize = reduced.isValid() ? reduced : image->size();
    return image;
}

}  // namespace kavra
