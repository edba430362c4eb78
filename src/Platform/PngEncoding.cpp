#include "Platform/PngEncoding.h"

#include <QBuffer>
#include <QImageWriter>

namespace kavra {

std::optional<QByteArray> encodePNG(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return std::nullopt;
    buffer.close();
    return bytes;
}

}  // namespace kavra
