#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kavra {

// The image as PNG bytes; none for a null image or a failed encoding.
// Any thread.
std::optional<QByteArray> encodePNG(const QImage& image);

}  // namespace kavra
