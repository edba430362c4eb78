#include "Views/Components/PreviewImageDecoding.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace kavra {
namespace {

constexpr int kSmallestMaxPixelSize = 1024;
constexpr int kLargestMaxPixelSize = 4096;

std::optional<QImage> read(const QByteArray& bytes, int maxPixelSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    // Both paths show the photo upright, whatever its size.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize) {
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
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

std::optional<QImage> decodePreviewImage(const QByteArray& bytes, int maxPixelSize) {
    if (auto image = read(bytes, maxPixelSize)) return image;
    // A format the reader cannot size first may still load whole.
    QImage whole = QImage::fromData(bytes);
    if (whole.isNull()) return std::nullopt;
    return whole;
}

}  // namespace kavra
