/*
 * Turns the bytes read for one clipboard target into the entry the inspector shows. The type name
 * alone picks the category, and the category picks the decoder in addPreview, which fills at most
 * one of text, image or dump. The sensitivity check comes last because it reads the text that
 * addPreview left.
 */
#include "ViewModels/PasteboardTypeEntryBuilder.h"

#include "Platform/PasteboardTypeMap.h"
#include "Services/Clipboard/PasteboardChangeReading.h"
#include "Services/Security/SensitiveContentDetector.h"
#include "ViewModels/EncodedText.h"
#include "ViewModels/RepresentationPreview.h"

#include <QMimeDatabase>

namespace kavra {

namespace {

using Category = PasteboardTypeEntry::Category;

// Capture's own marker test, over the name capture would map the target to.
bool isConcealedMarker(const QString& name, const QByteArray& data) {
    // The item carries just the type name, with no data and marked unavailable, because the name
    // is all this test has to offer the shared rule.
    PasteboardItem item;
    QString typeId = PasteboardTypeMap::typeIdForTarget(name).value_or(name);
    // The hint's name alone does not conceal anything; its content must be "secret". Trimming lets
    // a trailing line break through.
    if (name == X11Target::passwordManagerHint && data.trimmed() == "secret") typeId = PasteboardTypeId::concealed;
    item.representations.append({.typeId = typeId, .data = {}, .status = RepresentationStatus::unavailable, .size = 0});
    return isSensitiveClipboardMarked({item});
}

// The limit counts grapheme clusters, not bytes, and a single malformed sequence yields no text at
// all.
std::optional<QString> utf8Text(QByteArrayView bytes, qsizetype limit) {
    if (!isStrictUtf8(bytes)) return std::nullopt;
    return utf8GraphemePrefix(bytes, limit);
}

void addPreview(PasteboardTypeEntry& entry, const PasteboardTypeEntryRequest& request) {
    QByteArrayView bytes(request.data);
    const bool cut = request.extent == PasteboardTypeEntry::Extent::overSize;
    switch (entry.category) {
        case Category::plainText: {
            // An over-size read can stop inside a character, for example after E2 82 of the
            // three-byte E2 82 AC. Without dropping that tail the strict check would reject text
            // that is otherwise valid. A failed attempt leaves textContent empty for the UTF-16
            // try below.
            if ((entry.textContent = utf8Text(cut ? withoutCutUtf8Tail(bytes) : bytes, inspectorTextLimit))) return;
            // Clearing the lowest bit rounds a cut length down to whole two-byte units, so 5 bytes
            // become 4. Data that was read whole keeps its length.
            const QByteArrayView units = cut ? bytes.first(bytes.size() & ~qsizetype(1)) : bytes;
            if (const std::optional<Utf16Text> text = scanUtf16(units, Utf16ByteOrder::little))
                entry.textContent = utf16GraphemePrefix(*text, inspectorTextLimit);
            return;
        }
        case Category::richText:
        case Category::html:
        case Category::fileURL:
        case Category::url:
            entry.textContent = utf8Text(cut ? withoutCutUtf8Tail(bytes) : bytes, inspectorTextLimit);
            return;
        case Category::image: {
            DecodedImage decoded = decodeImageToFit(request.data, request.imageBox, request.typeIdentifier);
            // Undecodable data leaves the entry without a preview and its pixel size invalid.
            if (decoded.image.isNull()) return;
            entry.imagePixelSize = decoded.pixelSize;
            entry.imageContent = std::move(decoded.image);
            return;
        }
        case Category::binary: {
            const QByteArrayView text = cut ? withoutCutUtf8Tail(bytes) : bytes;
            // Both conditions must hold for text: valid UTF-8 and every scalar printable. One NUL
            // byte is enough to send the data to the dump.
            if (scanUtf8(text, PasteboardTypeEntry::isPrintableScalar) == Utf8Scan::valid) {
                // Empty only when the whole text is (a lone byte-order mark included).
                QString shown = utf8GraphemePrefix(text, inspectorBinaryTextLimit);
                if (!shown.isEmpty()) {
                    entry.textContent = std::move(shown);
                    return;
                }
            }
            entry.rawDataPreview = PasteboardTypeEntry::hexDump(bytes, request.data.size());
            return;
        }
    }
}

}  // namespace

PasteboardTypeEntry buildPasteboardTypeEntry(const PasteboardTypeEntryRequest& request) {
    PasteboardTypeEntry entry;
    entry.id = QUuid::createUuid();
    entry.itemIndex = request.itemIndex;
    entry.typeIdentifier = request.typeIdentifier;
    const QMimeType mime = QMimeDatabase().mimeTypeForName(request.typeIdentifier);
    // Targets that are not MIME names, such as "UTF8_STRING", find no type here and leave both
    // optionals empty.
    if (mime.isValid()) {
        entry.utType = mime;
        if (!mime.comment().isEmpty()) entry.displayName = mime.comment();
    }
    entry.dataSize = request.data.size();
    entry.extent = request.extent;
    entry.category = PasteboardTypeEntry::categoryOf(request.typeIdentifier);
    entry.isConcealedMarker = isConcealedMarker(request.typeIdentifier, request.data);
    // A type not read in time has nothing to show but its mark.
    if (entry.extent != PasteboardTypeEntry::Extent::notReadInTime) addPreview(entry, request);
    // Entries with an image, a dump or no preview have no text to check and keep the default.
    if (entry.textContent && SensitiveContentDetector::containsSensitiveData(*entry.textContent))
        entry.textSensitivity = PasteboardTypeEntry::TextSensitivity::flagged;
    return entry;
}

}  // namespace kavra
