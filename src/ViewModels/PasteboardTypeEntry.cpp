/*
 * Sorts clipboard type names into categories and turns sizes, bytes and text into what an
 * inspector row shows. The category decides the label and the symbol, while isPrintableScalar is
 * the one test behind isMostlyPrintableText. The functions keep no state beyond constant tables,
 * so they need no order of calls.
 */
#include "ViewModels/PasteboardTypeEntry.h"

#include "Platform/Pasteboard.h"
#include "Platform/PasteboardTypeMap.h"
#include "ViewModels/EncodedText.h"

#include <QMimeDatabase>

namespace kavra {

using Category = PasteboardTypeEntry::Category;

namespace {

// Whole names are compared, with case: "text/plain;charset=utf-16" is not in the list, matches no
// later rule of categoryOf either, and so ends as binary.
bool isStringType(const QString& typeId) {
    static const QStringList names{X11Target::utf8Text,          X11Target::plainText,
                                   X11Target::utf8String,        QStringLiteral("STRING"),
                                   QStringLiteral("TEXT"),       PasteboardTypeId::utf8PlainText,
                                   PasteboardTypeId::plainText,  QStringLiteral("public.utf16-plain-text")};
    return names.contains(typeId);
}

}  // namespace

// The order of the tests matters because several look for a substring: a name holding both "rtf"
// and "html" is rich text, as that test runs first. The URL test is exact, so a longer name such
// as "public.url-name" falls through to binary.
Category PasteboardTypeEntry::categoryOf(const QString& typeId) {
    if (isStringType(typeId)) return Category::plainText;
    if (typeId == QLatin1String("text/rtf") || typeId.contains(QLatin1String("rtf"))) return Category::richText;
    if (typeId.contains(QLatin1String("html"))) return Category::html;
    if (typeId == X11Target::uriList || typeId == X11Target::gnomeCopiedFiles ||
        typeId.contains(QLatin1String("file-url")))
        return Category::fileURL;
    if (typeId == QLatin1String("public.url")) return Category::url;
    if (typeId.contains(QLatin1String("image")) || typeId == PasteboardTypeId::png ||
        typeId == PasteboardTypeId::tiff || typeId == QLatin1String("image/png") ||
        typeId == QLatin1String("image/tiff"))
        return Category::image;
    return Category::binary;
}

QString PasteboardTypeEntry::label(Category category) {
    switch (category) {
        case Category::plainText: return QStringLiteral("Plain Text");
        case Category::richText: return QStringLiteral("Rich Text (RTF)");
        case Category::html: return QStringLiteral("HTML");
        case Category::image: return QStringLiteral("Image");
        case Category::fileURL: return QStringLiteral("File URL");
        case Category::url: return QStringLiteral("URL");
        case Category::binary: return QStringLiteral("Binary / Other");
    }
    // The switch has no default, so a compiler can warn about a category without a case; this
    // return serves only a value outside the enum.
    return {};
}

QString PasteboardTypeEntry::iconName(Category category) {
    switch (category) {
        case Category::plainText: return QStringLiteral("doc.plaintext");
        case Category::richText: return QStringLiteral("doc.richtext");
        case Category::html: return QStringLiteral("chevron.left.forwardslash.chevron.right");
        case Category::image: return QStringLiteral("photo");
        case Category::fileURL: return QStringLiteral("doc");
        case Category::url: return QStringLiteral("link");
        case Category::binary: return QStringLiteral("square.stack.3d.up");
    }
    return {};
}

QString PasteboardTypeEntry::formattedSize(qint64 dataSize) {
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * 1024;
    // QString::number always writes a point, whatever the locale.
    if (dataSize < KiB) return QString::number(dataSize) + QStringLiteral(" B");
    // The unit is chosen before rounding: 1536 gives "1.5 KB", and 1048575, one byte short of the
    // next unit, gives "1024.0 KB".
    if (dataSize < MiB) return QString::number(double(dataSize) / KiB, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(dataSize) / MiB, 'f', 1) + QStringLiteral(" MB");
}

QString PasteboardTypeEntry::formattedSize() const {
    switch (extent) {
        case Extent::whole: break;
        // For an over-size type dataSize only tells where reading stopped, so the limit is shown
        // as a lower bound instead.
        case Extent::overSize: return QStringLiteral("> ") + formattedSize(pasteboardInspectionByteLimit);
        case Extent::notReadInTime: return {};
    }
    return formattedSize(dataSize);
}

bool PasteboardTypeEntry::isPrintableScalar(char32_t scalar) {
    if (isNoncharacter(scalar)) return false;
    if (scalar == 0x09 || scalar == 0x0A || scalar == 0x0D) return true;
    if (scalar < 0x20) return false;
    // Shuts out 0x7F (DEL) and the C1 controls 0x80 to 0x9F; their neighbours 0x7E and 0xA0 pass.
    return scalar < 0x7F || scalar > 0x9F;
}

bool PasteboardTypeEntry::isMostlyPrintableText(QStringView text) {
    if (text.isEmpty()) return false;
    // Going through UCS-4 joins surrogate pairs, so an emoji is judged as one scalar. A single
    // rejected scalar makes the whole text fail.
    for (const char32_t scalar : text.toUcs4())
        if (!isPrintableScalar(scalar)) return false;
    return true;
}

QString PasteboardTypeEntry::hexDump(QByteArrayView bytes, qint64 totalSize) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const qsizetype count = std::min(bytes.size(), hexDumpByteLimit);
    QString dump;
    // Each byte takes two digits and at most one separator, hence three characters; the 32 leave
    // room for the closing line.
    dump.reserve(count * 3 + 32);
    for (qsizetype i = 0; i < count; ++i) {
        // The separator goes before a byte, so the dump never starts or ends with one: 4B 61 76
        // becomes "4B61 76", and byte 16 starts the second line.
        if (i > 0) {
            if (i % 16 == 0) {
                dump.append(QLatin1Char('\n'));
            } else if (i % 2 == 0) {
                dump.append(QLatin1Char(' '));
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        dump.append(QLatin1Char(digits[byte >> 4]));
        dump.append(QLatin1Char(digits[byte & 0x0F]));
    }
    if (totalSize > hexDumpByteLimit) dump.append(QStringLiteral("\n... (%1 bytes total)").arg(totalSize));
    return dump;
}

QString PasteboardTypeEntry::typeDescription(const QString& typeId) {
    QString mime = PasteboardTypeMap::targetForTypeId(typeId);
    // Drops parameters, since the MIME database lists bare names: "text/plain;charset=utf-8" is
    // looked up as "text/plain".
    mime = mime.section(QLatin1Char(';'), 0, 0).trimmed();
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    return type.isValid() ? type.comment() : QString();
}

}  // namespace kavra
