// The image transcoder over Qt Gui's readers and writers.
#include "Platform/ImageTranscoder.h"

#include "Platform/PasteboardTypeMap.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace kavra {

namespace {

// The Qt reader format for a type; empty when none is installed.
QByteArray readerFormat(const QString& typeId) {
    QByteArray format;
    if (typeId == PasteboardTypeId::png)
        format = "png";
    else if (typeId == PasteboardTypeId::tiff)
        format = "tiff";
    else if (typeId == PasteboardTypeId::jpeg)
        format = "jpeg";
    else if (typeId.startsWith(QLatin1String("image/"))) {
        const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(typeId.toLatin1());
        if (!formats.isEmpty()) format = formats.first();
    }
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format)) return {};
    return format;
}

std::optional<QImage> decode(const QString& typeId, const QByteArray& data) {
    const QByteArray format = readerFormat(typeId);
    if (format.isEmpty() || data.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Never guess the format from the bytes: the declared type is the only
    // one tried, so a headerless reader cannot turn arbitrary data into noise.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > ImageTranscoder::maxPixels) return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    if (qint64(image.width()) * image.height() > ImageTranscoder::maxPixels) return std::nullopt;
    return image;
}

std::optional<QByteArray> encode(const QImage& image, const char* format) {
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
    bool canDecode(const QString& typeId) const override { return !readerFormat(typeId).isEmpty(); }

    std::optional<QByteArray> pngData(const QString& typeId, const QByteArray& data) const override {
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
