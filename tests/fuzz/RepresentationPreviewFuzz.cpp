// Feeds (identifier, bytes) to the bounded representation preview: the
// identifier up to the first NUL byte, the bytes after it. Beyond crashes and
// sanitizer reports it checks that the bounded result equals the plain
// reading of the rules, which decodes every byte: the same kind, and the same
// text cut to the same number of characters.
#include "FuzzSupport.h"
#include "Platform/Graphemes.h"
#include "ViewModels/PasteboardTypeEntry.h"
#include "ViewModels/RepresentationPreview.h"

#include <QByteArray>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace kavra;

namespace {

bool hasNoncharacter(const QString& text) {
    for (char32_t scalar : text.toUcs4())
        if ((scalar >= 0xFDD0 && scalar <= 0xFDEF) || (scalar & 0xFFFE) == 0xFFFE) return true;
    return false;
}

}  // namespace

// Qt's readers allocate and clear up to its allocation limit (256 MB) for an
// image whose header claims a huge size: mutations of the MNG seed did so at
// nearly every run, about a second each. A lower limit keeps every path of
// the preview (a bomb still gives the dump) at a fraction of the cost.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QString typeId = QString::fromLatin1(split < 0 ? input : input.left(split));
    const QByteArray bytes = split < 0 ? QByteArray() : input.mid(split + 1);
    const RepresentationPreview preview =
        buildRepresentationPreview({.typeId = typeId, .data = bytes, .imageBox = QSize(64, 64)});

    const PasteboardTypeEntry::Category category = PasteboardTypeEntry::categoryOf(typeId);
    if (preview.kind == RepresentationPreview::Kind::dump) {
        if (preview.text != PasteboardTypeEntry::hexDump(bytes, bytes.size())) std::abort();
    }
    switch (category) {
        case PasteboardTypeEntry::Category::image:
            if (preview.kind == RepresentationPreview::Kind::text) std::abort();
            if (preview.kind == RepresentationPreview::Kind::image &&
                (preview.image.width() > 64 || preview.image.height() > 64))
                std::abort();
            break;
        case PasteboardTypeEntry::Category::binary: {
            const std::optional<QString> text = fuzz::strictUtf8(bytes);
            const bool shown = text && !text->isEmpty() && !hasNoncharacter(*text);
            if (shown != (preview.kind == RepresentationPreview::Kind::text)) std::abort();
            if (shown && preview.text != graphemePrefix(*text, representationBinaryTextLimit)) std::abort();
            break;
        }
        default: {
            if (preview.kind == RepresentationPreview::Kind::image) std::abort();
            if (const std::optional<QString> text = fuzz::strictUtf8(bytes)) {
                if (preview.kind != RepresentationPreview::Kind::text) std::abort();
                if (preview.text != graphemePrefix(*text, representationTextLimit)) std::abort();
            }
            if (preview.kind == RepresentationPreview::Kind::text &&
                graphemeCount(preview.text) > representationTextLimit)
                std::abort();
            break;
        }
    }
    return 0;
}
