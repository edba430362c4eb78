#pragma once

#include "Platform/PngEncoding.h"
#include "Services/Security/EncryptionManaging.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace kavra {

// Images up to this size that are not TIFF are stored exactly as captured.
inline constexpr qsizetype kMaxImageBytesStoredAsCaptured = 2 * 1024 * 1024;
// The longer side of the stored thumbnails.
inline constexpr int kThumbnailMaxPixelSize = 160;

// What is made from captured image bytes before the content id is known.
struct PreparedImageBlob {
    // Chosen from the normalized plaintext: "png", "jpg", "gif", "webp", "tiff" or "bin".
    QString extension;
    // The normalized image, sealed by the vault (unchanged in plain mode).
    QByteArray imageData;
    // A sealed PNG of at most kThumbnailMaxPixelSize pixels; none when the
    // bytes could not be decoded.
    std::optional<QByteArray> thumbnailData;

    bool operator==(const PreparedImageBlob&) const = default;
};

// The image helpers of the clip store. All are pure computations (plus the
// vault's sealing) and may run on any thread, outside the store queue.
// Only data in the format its signature declares is decoded (PNG, JPEG, GIF,
// WebP, TIFF, BMP, MNG; first frame only; Platform/ImageDecoder).
// An image whose pixels would exceed QImageReader::allocationLimit() (a
// process-wide setting, 128 MB by default) counts as undecodable, so a small
// file declaring huge dimensions cannot exhaust memory.

// The extension named by the data's leading bytes: 89 50 4E 47 "png",
// FF D8 FF "jpg", "GIF" "gif", "RIFF" "webp" (the form type is not examined),
// 49 49 2A 00 or 4D 4D 00 2A "tiff", anything else (shorter data included) "bin".
QString imageFileExtension(const QByteArray& data);

// The bytes to store for a capture. Data that is not TIFF and holds at most
// kMaxImageBytesStoredAsCaptured bytes is returned unchanged; anything else is
// decoded (first frame, EXIF or TIFF orientation applied) and re-encoded as
// PNG. Data that cannot be decoded or encoded is returned unchanged.
QByteArray normalizedImageDataForStorage(const QByteArray& data);

// A PNG thumbnail of the data's first frame with its orientation applied and
// its longer side at most maxPixelSize (smaller images keep their size).
// Large JPEGs are decoded at reduced scale. None when the data cannot be
// decoded or maxPixelSize is not positive.
std::optional<QByteArray> makeThumbnailData(const QByteArray& data, int maxPixelSize);

// Normalizes the data, seals it with vault.encryptData, makes a thumbnail from
// the normalized bytes (else from the data as given) and seals it too. Throws
// only the vault's sealing errors (EncryptionError, e.g. locked), before any
// thumbnail work when the image itself cannot be sealed.
PreparedImageBlob prepareImageBlob(const QByteArray& data, const EncryptionManaging& vault);

}  // namespace kavra
