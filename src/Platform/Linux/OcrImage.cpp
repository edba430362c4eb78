/*
 * Turns encoded image bytes into an upright QImage for text recognition, shrunk during the decode
 * when its declared size passes the caller's limit.
 */
#include "Platform/Linux/OcrImage.h"

#include "Platform/ImageDecoder.h"

namespace kavra {

std::optional<QImage> ocrImage(const QByteArray& data, double maxPixelSize) {
    ImageDecoder decoder(data);
    if (!decoder.canDecode()) return std::nullopt;
    QImageReader& reader = decoder.reader();
    if (!reader.canRead()) return std::nullopt;
    // A photo's orientation tag is applied at every size, or it would be
    // recognized sideways.
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    const int width = declared.isValid() ? declared.width() : 0;
    const int height = declared.isValid() ? declared.height() : 0;
    const int maxEdge = static_cast<int>(maxPixelSize);
    // With a limit of 2000, 4000 by 3000 is read as 2000 by 1500. A limit below 1 truncates to 0
    // and leaves the size alone.
    if (std::max(width, height) > maxPixelSize && maxEdge > 0) {
        reader.setScaledSize(QSize(width, height).scaled(maxEdge, maxEdge, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace kavra
