#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace kavra::test {

// The image encoded in `format` ("PNG", "TIFF", …); empty when it does not encode.
inline QByteArray encodedImage(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small picture of one colour, as PNG.
inline QByteArray solidPng(QColor colour, QSize size = QSize(6, 4)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodedImage(image);
}

}  // namespace kavra::test
