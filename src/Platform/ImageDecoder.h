#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImageReader>
#include <QString>

#include <memory>

class QIODevice;

namespace kavra {

// The Qt reader format that image bytes declare by their signature: PNG,
// JPEG, GIF, WebP ("RIFF"; the form type is not examined), TIFF, BMP ("BM")
// or MNG; empty for anything else. Formats without a signature are never
// named: Qt's reader for the headerless WBMP format takes almost any bytes
// of a fitting length for a picture, turning a non-image blob into noise.
// Pure; any thread.
QByteArray imageFormatOfBytes(QByteArrayView data);

// The Qt reader format a MIME type or pasteboard type id names; empty when
// it names none or no reader for it is installed. Pure; any thread.
QByteArray imageFormatOfType(const QString& typeId);

// The Qt reader format a file's name declares by its suffix ("jpg" and
// "tif" included); empty when no reader for it is installed. Pure.
QByteArray imageFormatOfFileName(const QString& path);

// The most pixels an image may declare and still be decoded: twice an
// 8192 x 8192 screenshot (16384 x 8192). Decoding at a reduced size still
// reads every pixel, so a small file declaring far more (a compressed
// "bomb" of 60000 x 60000) would cost a minute of processor time.
inline constexpr qint64 kMaxDecodedImagePixels = qint64(16384) * 8192;

// The one way image bytes are opened for decoding: read in the format they
// declare (or the one given), never guessed from the content. An image whose
// header declares more than kMaxDecodedImagePixels is not decoded at all;
// Qt's allocation limit (QImageReader::allocationLimit(), process-wide)
// holds for every read, so an image whose pixels would pass it is refused
// before its pixels are allocated. The reader it hands out is set up for
// that format and nothing else; its callers choose the size and the
// orientation. One thread at a time; any thread.
class ImageDecoder {
public:
    // `format` empty: the one the bytes' signature declares.
    explicit ImageDecoder(QByteArray bytes, QByteArray format = {});
    // A file, in the format its name declares.
    static ImageDecoder ofFile(const QString& path);
    ImageDecoder(ImageDecoder&&) noexcept;
    ImageDecoder& operator=(ImageDecoder&&) = delete;
    ~ImageDecoder();

    // False when no format was declared or the header declares more than
    // kMaxDecodedImagePixels: then nothing is decoded. (A format without an
    // installed reader decodes nothing either.)
    bool canDecode() const { return reader_ != nullptr; }
    // Whether the header declared more pixels than are ever decoded.
    bool isOverPixelBound() const { return overPixelBound_; }
    // The declared format; empty when nothing can be decoded.
    const QByteArray& format() const { return format_; }
    // The reader over the bytes; only while canDecode().
    QImageReader& reader() { return *reader_; }

    // Lets go of the bytes (after a read), so the bytes and the images made
    // from them are not held at once. The reader reads nothing more.
    void releaseBytes();

    // Reads the image as the reader is set up; null when it cannot.
    QImage read();

private:
    ImageDecoder(std::unique_ptr<QIODevice> device, QByteArray format);
    void refuseOverPixelBound();

    QByteArray format_;
    std::unique_ptr<QIODevice> device_;
    std::unique_ptr<QImageReader> reader_;
    bool overPixelBound_ = false;
};

}  // namespace kavra
