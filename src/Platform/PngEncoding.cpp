/*
 * Encodes images as PNG in memory; squareIconPNG first draws the icon onto a transparent square
 * and hands that to encodePNG, so a failed encoding gives none from both.
 */
#include "Platform/PngEncoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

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

std::optional<QByteArray> squareIconPNG(const QImage& icon, int size) {
    if (icon.isNull() || size <= 0) return std::nullopt;
    QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    const QImage scaled = icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    // Half the leftover space goes before the icon: 200 × 100 at size 64 scales to 64 × 32 and is
    // drawn at (0, 16).
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    return encodePNG(square);
}

}  // namespace kavra
