#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kavra {

// Decodes clipboard images and re-encodes them: capture turns any image type
// into PNG, copy-back offers TIFF beside PNG. Decoding is bounded: an image
// whose pixels exceed maxPixels() (or Qt's allocation limit) is refused before
// its pixels are allocated. Only the first frame is used, with its stored
// orientation applied. Implementations are stateless: any thread.
class ImageTranscoder {
public:
    virtual ~ImageTranscoder() = default;
    ImageTranscoder() = default;
    ImageTranscoder(const ImageTranscoder&) = delete;
    ImageTranscoder& operator=(const ImageTranscoder&) = delete;

    // The most pixels (width × height) a decoded image may have.
    static constexpr qint64 maxPixels = 64LL * 1024 * 1024;

    // Whether images of this pasteboard type can be decoded: "public.png",
    // "public.tiff", "public.jpeg" and the "image/…" MIME types of the
    // installed readers. Any thread.
    virtual bool canDecode(const QString& typeId) const = 0;

    // The data of that type as PNG bytes; none when the data does not decode
    // (wrong type, corrupt, over the pixel bound) or does not encode. Any thread.
    virtual std::optional<QByteArray> pngData(const QString& typeId, const QByteArray& data) const = 0;

    // The same as TIFF bytes. Any thread.
    virtual std::optional<QByteArray> tiffData(const QString& typeId, const QByteArray& data) const = 0;
};

// The backend over Qt Gui's image readers and writers.
std::shared_ptr<const ImageTranscoder> makeQtImageTranscoder();

}  // namespace kavra
