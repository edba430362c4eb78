#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kavra {

// The image as PNG bytes; none for a null image or a failed encoding.
// Any thread.
std::optional<QByteArray> encodePNG(const QImage& image);

// An icon scaled to fit size × size, centred on a transparent square, as PNG
// bytes; none for a null image or a size below 1. Any thread.
std::optional<QByteArray> squareIconPNG(const QImage& icon, int size);

}  // namespace kavra
