#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <optional>

namespace kavra {

// The longest side, in pixels, worth decoding for an image shown in at most
// `maxDisplaySize` points on a screen of `backingScaleFactor`: twice the
// larger side at a factor of at least 1, kept within 1024 to 4096. Pure.
int previewMaxPixelSize(QSizeF maxDisplaySize, double backingScaleFactor);

// Decodes image bytes for the preview, upright (the photo's orientation
// applied): in full when the larger side is at most `maxPixelSize`, else
// reduced while decoding so the larger side is `maxPixelSize`. Qt's
// allocation limit holds, so an image too large to hold gives none. None for
// bytes that are no image in the format their signature declares. The bytes are let go once decoded, before the
// image is brought to its size, so a large file and two images of it are not
// held at once. `pictureSize`, when given, receives the picture's own size
// in pixels, upright (larger than the image when it was reduced). Pure; any
// thread.
std::optional<QImage> decodePreviewImage(QByteArray bytes, int maxPixelSize, QSize* pictureSize = nullptr);

}  // namespace kavra
