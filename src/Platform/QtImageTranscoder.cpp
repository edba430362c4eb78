// The image transcoder over Qt Gui's readers and writers.
#include "Platform/ImageTranscoder.h"

#include "Platform/ImageDecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace kavra {

namespace {

std::optional<QImage> decode(const QString& typeId, const QByteArray& data) {
    // The declared type is the only format tried, so a headerless reader
    // cannot turn arbitrary data into noise.
    const QByteArray format = imageFormatOfType(typeId);
    // An empty format name means the type is not supported.
    if (format.isEmpty() || data.isEmpty()) return std::nullopt;
    ImageDecoder decoder(data, format);
    if (!decoder.canDecode()) return std::nullopt;
    QImageReader& reader = decoder.reader();
    // Applies the orientation stored in the metadata, so the encoded copy is upright without it.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Checked from the header, before memory is spent on the pixels. The product is taken in 64
    // bits: 70000 by 70000 is 4.9 billion, too much for an int.
    if (size.isValid() && qint64(size.width()) * size.height() > ImageTranscoder::maxPixels) return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    // Not every format tells its size before decoding, so the limit is checked again on the real
    // image.
    if (qint64(image.width()) * image.height() > ImageTranscoder::maxPixels) return std::nullopt;
    return image;
}

std::optional<QByteArray> encode(const QImage& image, const char* format) {
    // Declared before the buffer that writes into it, so it outlives the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return std::nullopt;
    buffer.close();
    return bytes;
}

class QtImageTranscoder final : public ImageTranscoder {
public:
    // Answers from the type alone; data of a supported type can still fail to decode.
    bool canDecode(const QString& typeId) const override { return !imageFormatOfType(typeId).isEmpty(); }

    std::optional<QByteArray> pngData(const QString& typeId, const QByteArray& data) const override {
        // PNG input is decoded and encoded again too, so it passes the same checks as the other
        // types.
        const auto image = decode(typeId, data);
        if (!image) return std::nullopt;
        return encode(*image, "png");
    }

    std::optional<QByteArray> tiffData(const QString& typeId, const QByteArray& data) const override {
        const auto image = decode(typeId, data);
        if (!image) return std::nullopt;
        return encode(*image, "tiff");
    }
};

}  // namespace

std::shared_ptr<const ImageTranscoder> makeQtImageTranscoder() { return std::make_shared<QtImageTranscoder>(); }

}  // namespace kavra
