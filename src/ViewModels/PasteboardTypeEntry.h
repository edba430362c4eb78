#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QMimeType>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavra {

// One type of the clipboard as the pasteboard inspector shows it, and the
// helpers the preview's stored representations share with it. A value; the
// static functions are pure, any thread.
struct PasteboardTypeEntry {
    // Seven kinds of type, in this order; each has a label (shown verbatim,
    // never translated) and a symbol.
    enum class Category { plainText, richText, html, image, fileURL, url, binary };

    // Whether `dataSize` is the whole data, the read stopped past the cap,
    // or the owner named the type but did not send it in time (no data).
    enum class Extent { whole, overSize, notReadInTime };
    // Whether the sensitive-content detector flagged the text shown.
    enum class TextSensitivity { clean, flagged };

    QUuid id;
    qint64 itemIndex = 0;
    QString typeIdentifier;  // the X11 target as the owner names it
    std::optional<QMimeType> utType;
    std::optional<QString> displayName;  // the MIME type's comment
    qint64 dataSize = 0;                 // bytes read (the cap plus one when over-size, 0 when not read)
    Extent extent = Extent::whole;
    // At most one preview, as the category allows: text (already cut to
    // what the inspector shows), an image fitted to the size it is drawn at,
    // or a dump.
    std::optional<QString> textContent;
    std::optional<QImage> imageContent;
    QSize imagePixelSize;  // the decoded image's own size; invalid when unknown
    std::optional<QString> rawDataPreview;
    Category category = Category::binary;
    TextSensitivity textSensitivity = TextSensitivity::clean;
    // The type is a concealed-content marker (the password-manager hint
    // with "secret" included), as capture judges one.
    bool isConcealedMarker = false;

    friend bool operator==(const PasteboardTypeEntry&, const PasteboardTypeEntry&) = default;

    // `formattedSize(dataSize)`, "> 64.0 MB" over the cap, or nothing when
    // not read in time (its row says so).
    QString formattedSize() const;

    // The first rule that matches, case-sensitive: the plain-text names
    // ("text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
    // "TEXT" and the stored identifiers); "text/rtf" or containing "rtf";
    // containing "html"; "text/uri-list", "x-special/gnome-copied-files" or
    // containing "file-url"; exactly "public.url"; containing "image" or the
    // PNG and TIFF identifiers; anything else is binary.
    static Category categoryOf(const QString& typeId);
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

    // Whether a text is shown as such rather than dumped: not empty, and no
    // control character but tab, line feed and carriage return, no C1
    // control and no noncharacter.
    static bool isMostlyPrintableText(QStringView text);
    static bool isPrintableScalar(char32_t scalar);

    // The MIME type's description of an identifier (the identifier taken
    // back to its X11 target first); empty when none is known.
    static QString typeDescription(const QString& typeId);
};

}  // namespace kavra
