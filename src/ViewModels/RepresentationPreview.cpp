/*
 * Turns the bytes of one representation into text, an image or a hex dump, with the dump as the
 * shared fallback. The category of the type id picks the route: text types go through the UTF-8
 * and UTF-16 checks, images through decodeImageToFit, and binary data gets one attempt as text.
 * The helpers each fill one kind of result and keep no state between calls.
 */
#include "ViewModels/RepresentationPreview.h"

#include "Platform/ImageDecoder.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/EncodedText.h"
#include "ViewModels/PasteboardTypeEntry.h"

#include <optional>

namespace kavra {

namespace {

using Category = PasteboardTypeEntry::Category;

RepresentationPreview dumpOf(const QByteArray& data) {
    return {.kind = RepresentationPreview::Kind::dump,
            .text = PasteboardTypeEntry::hexDump(QByteArrayView(data), data.size()),
            .image = {}};
}

RepresentationPreview textOf(QString text) {
    return {.kind = RepresentationPreview::Kind::text, .text = std::move(text), .image = {}};
}

RepresentationPreview imagePreview(const QByteArray& data, const QSize& box, const QString& typeId) {
    DecodedImage decoded = decodeImageToFit(data, box, typeId);
    if (decoded.image.isNull()) return dumpOf(data);
    return {.kind = RepresentationPreview::Kind::image, .text = {}, .image = std::move(decoded.image)};
}

}  // namespace

DecodedImage decodeImageToFit(const QByteArray& data, const QSize& box, const QString& typeId) {
    ImageDecoder decoder(data, imageFormatOfType(typeId));
    if (!decoder.canDecode()) return {};
    QImageReader& reader = decoder.reader();
    const QSize size = reader.size();
    // Only shrinks, never enlarges. Integer scaling can bring a side to 0, so it is raised to 1:
    // 4000x1 in a 100x100 box gives 100x0, then 100x1.
    if (size.isValid() && box.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    // Taken before the shrink below, which would otherwise replace the full size with the fitted
    // one. If decoding fails, a size the reader did report is still returned beside the null
    // image.
    const QSize pixelSize = size.isValid() || image.isNull() ? size : image.size();
    // Formats that tell no size up front, or ignore the scaled size, still
    // come back within the box.
    if (!image.isNull() && box.isValid() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(image.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {.image = std::move(image), .pixelSize = pixelSize};
}

RepresentationPreview buildRepresentationPreview(const RepresentationPreviewRequest& request) {
    checkStoreCallThread("buildRepresentationPreview");
    const QByteArrayView bytes(request.data);
    switch (PasteboardTypeEntry::categoryOf(request.typeId)) {
        case Category::plainText:
        case Category::richText:
        case Category::html:
        case Category::fileURL:
        case Category::url: {
            // UTF-8 has to be tried first: the ASCII bytes 0x41 0x42 also form the single UTF-16
            // unit 0x4142, so the reverse order could turn plain text into another script.
            if (isStrictUtf8(bytes)) return textOf(utf8GraphemePrefix(bytes, representationTextLimit));
            if (const std::optional<Utf16Text> text = scanUtf16(bytes, Utf16ByteOrder::big))
                return textOf(utf16GraphemePrefix(*text, representationTextLimit));
            return dumpOf(request.data);
        }
        case Category::image: return imagePreview(request.data, request.imageBox, request.typeId);
        case Category::binary: {
            // The scan covers all the bytes, so one invalid sequence past the shown prefix still
            // leads to the dump.
            if (scanUtf8(bytes, [](char32_t scalar) { return !isNoncharacter(scalar); }) == Utf8Scan::valid) {
                // Empty only when the whole text is (a lone byte-order mark included).
                QString text = utf8GraphemePrefix(bytes, representationBinaryTextLimit);
                if (!text.isEmpty()) return textOf(std::move(text));
            }
            return dumpOf(request.data);
        }
    }
    return dumpOf(request.data);
}

}  // namespace kavra
