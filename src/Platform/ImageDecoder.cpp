/*
 * Finds an image's format from its signature, type id or file name, and sets up a Qt reader for
 * that format alone. Bytes and files both go through the private constructor, which makes the
 * reader, and then refuseOverPixelBound(), which drops it when the image is too large. A null
 * reader_ marks a refused image, and canDecode() and read() go by it.
 */
#include "Platform/ImageDecoder.h"

#include "Platform/PasteboardTypeMap.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

namespace kavra {
namespace {

bool startsWith(QByteArrayView data, std::initializer_list<unsigned char> bytes) {
    if (data.size() < static_cast<qsizetype>(bytes.size())) return false;
    // Where char is signed, a byte such as 0x89 would compare as negative without the cast.
    return std::equal(bytes.begin(), bytes.end(), data.begin(), [](unsigned char expected, char actual) {
        return expected == static_cast<unsigned char>(actual);
    });
}

// `format` when a reader for it is installed, else empty.
QByteArray installed(QByteArray format) {
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format)) return {};
    return format;
}

}  // namespace

QByteArray imageFormatOfBytes(QByteArrayView data) {
    if (startsWith(data, {0x89, 0x50, 0x4E, 0x47})) return QByteArrayLiteral("png");
    if (startsWith(data, {0xFF, 0xD8, 0xFF})) return QByteArrayLiteral("jpeg");
    if (startsWith(data, {0x47, 0x49, 0x46})) return QByteArrayLiteral("gif");
    if (startsWith(data, {0x52, 0x49, 0x46, 0x46})) return QByteArrayLiteral("webp");
    if (startsWith(data, {0x49, 0x49, 0x2A, 0x00}) || startsWith(data, {0x4D, 0x4D, 0x00, 0x2A}))
        return QByteArrayLiteral("tiff");
    if (startsWith(data, {0x8A, 0x4D, 0x4E, 0x47})) return QByteArrayLiteral("mng");
    if (startsWith(data, {'B', 'M'})) return QByteArrayLiteral("bmp");
    return {};
}

QByteArray imageFormatOfType(const QString& typeId) {
    if (typeId == PasteboardTypeId::png) return installed("png");
    if (typeId == PasteboardTypeId::tiff) return installed("tiff");
    if (typeId == PasteboardTypeId::jpeg) return installed("jpeg");
    if (!typeId.startsWith(QLatin1String("image/"))) return {};
    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(typeId.toLatin1());
    return formats.isEmpty() ? QByteArray() : installed(formats.first());
}

QByteArray imageFormatOfFileName(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix == "jpg") return installed("jpeg");
    if (suffix == "tif") return installed("tiff");
    return installed(suffix);
}

ImageDecoder::ImageDecoder(QByteArray bytes, QByteArray format)
    : ImageDecoder(std::make_unique<QBuffer>(), format.isEmpty() ? imageFormatOfBytes(bytes) : std::move(format)) {
    if (!reader_) return;
    // Set before open(), as a QBuffer ignores new data while it is open.
    static_cast<QBuffer*>(device_.get())->setData(std::move(bytes));
    if (!device_->open(QIODevice::ReadOnly)) reader_.reset();
    refuseOverPixelBound();
}

// QImageReader opens a closed device itself, so the QFile is not opened here. A missing file keeps
// its reader: canDecode() is true and read() gives a null image.
ImageDecoder ImageDecoder::ofFile(const QString& path) {
    ImageDecoder decoder(std::make_unique<QFile>(path), imageFormatOfFileName(path));
    decoder.refuseOverPixelBound();
    return decoder;
}

ImageDecoder::ImageDecoder(std::unique_ptr<QIODevice> device, QByteArray format)
    : format_(std::move(format)), device_(std::move(device)) {
    if (format_.isEmpty()) return;
    reader_ = std::make_unique<QImageReader>(device_.get(), format_);
    // The declared format is the only one tried.
    reader_->setAutoDetectImageFormat(false);
}

void ImageDecoder::refuseOverPixelBound() {
    if (!reader_) return;
    // Read from the header alone; a reader that cannot tell is left to the
    // allocation limit.
    const QSize declared = reader_->size();
    // The product needs 64 bits: 60000 x 60000 is 3,600,000,000, past a 32-bit int. An image of
    // exactly 16384 x 8192 still passes.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxDecodedImagePixels) {
        overPixelBound_ = true;
        reader_.reset();
    }
}

// The reader holds a plain pointer to the device, which stays valid because the move hands over
// the heap object without relocating it.
ImageDecoder::ImageDecoder(ImageDecoder&&) noexcept = default;

ImageDecoder::~ImageDecoder() {
    // The reader holds the device; it goes first.
    reader_.reset();
}

void ImageDecoder::releaseBytes() {
    // The reader is detached before its device closes, and close() comes before setData(), which
    // an open QBuffer ignores. canDecode() stays true afterwards, but read() gives a null image.
    if (reader_) reader_->setDevice(nullptr);
    device_->close();
    if (auto* buffer = qobject_cast<QBuffer*>(device_.get())) buffer->setData(QByteArray());
}

QImage ImageDecoder::read() {
    if (!reader_) return {};
    return reader_->read();
}

}  // namespace kavra
