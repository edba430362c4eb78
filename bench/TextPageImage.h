#pragma once
// A white page of numbered black text lines, the input of the benches that
// feed text recognition.

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace kavra::bench {

inline QImage textPageImage(QSize size, int pixelSize, const QString& line) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int y = pixelSize + 10, n = 0; y < size.height() - 10; y += pixelSize * 3 / 2, ++n)
        painter.drawText(20, y, QString::number(n) + QStringLiteral(". ") + line);
    return image;
}

inline QByteArray encodedImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace kavra::bench
