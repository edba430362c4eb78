#pragma once

#include <QByteArrayView>
#include <QString>

namespace kavra {

// A pasteboard type as the pasteboard inspector and the preview's stored
// representations present it. Pure functions; any thread.
struct PasteboardTypeEntry {
    // Seven kinds of type, in this order; each has a label (shown verbatim,
    // never translated) and a symbol.
    enum class Category { plainText, richText, html, image, fileURL, url, binary };

    // The first rule that matches: the plain-text identifiers; containing
    // "rtf"; "html"; "file-url"; "public.url"; containing "image" or the PNG and
    // TIFF identifiers; anything else is binary. Case-sensitive.
    static Category category(const QString& typeId);
    static QString label(Category category);
    static QString iconName(Category category);

    // "0 B" … "1023 B", "1.0 KB" … "1024.0 KB", then "1.0 MB"; a point in
    // every locale.
    static QString formattedSize(qint64 dataSize);

    // The first 512 bytes of `bytes` as upper-case hex, 16 bytes a line in
    // groups of two bytes; when `totalSize` exceeds 512, a last line
    // "... (<totalSize> bytes total)". Empty for no bytes.
    static QString hexDump(QByteArrayView bytes, qint64 totalSize);
    static constexpr qsizetype hexDumpByteLimit = 512;

    // The MIME type's description of an identifier (the identifier taken
    // back to its X11 target first); empty when none is known.
    static QString typeDescription(const QString& typeId);
};

}  // namespace kavra
