// Feeds (target name, bytes) to the pasteboard inspector's entry builder: the
// name up to the first NUL byte, then one byte choosing whether the data was
// over-size, then the bytes. Beyond crashes and sanitizer reports it checks
// the entry's invariants: at most one preview and only the kind its category
// allows, texts within their cut, images within the box, a binary entry's
// text or dump as the plain reading of its rules gives it.
#include "FuzzSupport.h"
#include "Platform/Graphemes.h"
#include "ViewModels/PasteboardTypeEntryBuilder.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace kavra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QString name = QString::fromLatin1(split < 0 ? input : input.left(split));
    const QByteArray rest = split < 0 ? QByteArray() : input.mid(split + 1);
    const bool overSize = !rest.isEmpty() && (rest[0] & 1);
    const QByteArray bytes = rest.mid(1);
    const PasteboardTypeEntry entry = buildPasteboardTypeEntry(
        {.typeIdentifier = name,
         .data = bytes,
         .extent = overSize ? PasteboardTypeEntry::Extent::overSize : PasteboardTypeEntry::Extent::whole,
         .itemIndex = 0,
         .imageBox = QSize(64, 64)});

    if (entry.typeIdentifier != name || entry.dataSize != bytes.size()) std::abort();
    if (int(entry.textContent.has_value()) + int(entry.imageContent.has_value()) +
            int(entry.rawDataPreview.has_value()) >
        1)
        std::abort();
    if (entry.category != PasteboardTypeEntry::categoryOf(name)) std::abort();
    if (entry.rawDataPreview && *entry.rawDataPreview != PasteboardTypeEntry::hexDump(bytes, bytes.size()))
        std::abort();
    switch (entry.category) {
        case PasteboardTypeEntry::Category::image:
            if (entry.textContent || entry.rawDataPreview) std::abort();
            if (entry.imageContent && (entry.imageContent->width() > 64 || entry.imageContent->height() > 64))
                std::abort();
            break;
        case PasteboardTypeEntry::Category::binary: {
            if (entry.textContent.has_value() == entry.rawDataPreview.has_value()) std::abort();
            if (overSize) break;
            const std::optional<QString> text = fuzz::strictUtf8(bytes);
            const bool shown = text && PasteboardTypeEntry::isMostlyPrintableText(*text);
            if (shown != entry.textContent.has_value()) std::abort();
            if (shown && *entry.textContent != graphemePrefix(*text, inspectorBinaryTextLimit)) std::abort();
            break;
        }
        default:
            if (entry.imageContent || entry.rawDataPreview) std::abort();
            if (entry.textContent && graphemeCount(*entry.textContent) > inspectorTextLimit) std::abort();
            if (!overSize)
                if (const std::optional<QString> text = fuzz::strictUtf8(bytes))
                    if (entry.textContent != graphemePrefix(*text, inspectorTextLimit)) std::abort();
            break;
    }
    return 0;
}
