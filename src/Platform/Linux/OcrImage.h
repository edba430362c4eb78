#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kavra {

// Decodes image bytes for text recognition: upright (the image's orientation
// tag applied), at full size when neither declared edge exceeds
// `maxPixelSize`, else scaled so that the longer edge is `maxPixelSize`
// (ratio kept, the shorter edge rounded down). A missing declared size counts
// as 0. None for bytes that are no image in the format their signature
// declares (Platform/ImageDecoder) or an image whose decode would pass Qt's
// allocation limit (a decompression bomb). Any thread.
std::optional<QImage> ocrImage(const QByteArray& data, double maxPixelSize);

}  // namespace kavra
