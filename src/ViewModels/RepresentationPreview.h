#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kavra {

// The bounded preview of one stored pasteboard representation, built once
// per expansion of its row, off the GUI thread. It equals the full rules'
// result while reading only what it shows: the text checks scan without
// allocating, only the characters shown are decoded, an image is decoded at
// the size it is drawn (within QImageReader's allocation limit), and the dump
// reads the first 512 bytes.
struct RepresentationPreviewRequest {
    QString typeId;
    QByteArray data;  // implicitly shared: never copied
    QSize imageBox;   // the largest drawn image, in device pixels
};

struct RepresentationPreview {
    enum class Kind { text, image, dump };
    Kind kind = Kind::dump;
    QString text;  // the text or the dump
    QImage image;  // for Kind::image
};

// Text categories: UTF-8, else UTF-16 (a byte-order mark decides the order,
// big-endian without one), the first 4000 characters; else the dump. Images:
// the decoded image fitted into imageBox, else the dump. Binary: valid,
// non-empty UTF-8 without noncharacters, the first 2000 characters; else
// the dump. Characters are grapheme clusters. Any thread except the GUI
// thread (test builds abort there).
RepresentationPreview buildRepresentationPreview(const RepresentationPreviewRequest& request);

// Bytes decoded as an image no larger than `box` (device pixels; the aspect
// ratio kept), within QImageReader's allocation limit, in the format
// `typeId` names, else the one the bytes' signature declares (never guessed). `image` is null when
// the bytes do not decode; `pixelSize` is the size the reader reports for the
// whole image. Any thread.
struct DecodedImage {
    QImage image;
    QSize pixelSize;
};
DecodedImage decodeImageToFit(const QByteArray& data, const QSize& box, const QString& typeId = {});

inline constexpr qsizetype representationTextLimit = 4000;
inline constexpr qsizetype representationBinaryTextLimit = 2000;

}  // namespace kavra
