#include "ViewModels/RepresentationPreview.h"

#include "Platform/Graphemes.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/PasteboardTypeEntry.h"

#include <QBuffer>
#include <QImageReader>

#include <optional>

namespace kavra {

namespace {

using Category = PasteboardTypeEntry::Category;

bool isNoncharacter(char32_t scalar) { return (scalar >= 0xFDD0 && scalar <= 0xFDEF) || (scalar & 0xFFFE) == 0xFFFE; }

// Strict UTF-8 (no overlong forms, surrogates or scalars past U+10FFFF),
// scanned without allocating. `sawNoncharacter` is set when one is met.
bool scanUtf8(QByteArrayView bytes, bool* sawNoncharacter) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t scalar = 0;
        char32_t minimum = 0;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, scalar = b0 & 0x1F, minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, scalar = b0 & 0x0F, minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, scalar = b0 & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char b = p[i + k];
            if ((b & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (b & 0x3F);
        }
        if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
        if (sawNoncharacter && isNoncharacter(scalar)) *sawNoncharacter = true;
        i += length;
    }
    return true;
}

enum class ByteOrder { big, little };

// UTF-16 with paired surrogates, scanned without allocating. The byte-order
// mark, when present, decides the order and is not part of the text.
std::optional<ByteOrder> scanUtf16(QByteArrayView bytes, qsizetype* textStart) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    ByteOrder order = ByteOrder::big;
    *textStart = 0;
    if (bytes.size() >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        order = ByteOrder::little, *textStart = 2;
    } else if (bytes.size() >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        *textStart = 2;
    }
    bool expectLow = false;
    for (qsizetype i = *textStart; i < bytes.size(); i += 2) {
        const char16_t unit = order == ByteOrder::big ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (expectLow != low) return std::nullopt;
        expectLow = high;
    }
    if (expectLow) return std::nullopt;
    return order;
}

QString decodeUtf16(QByteArrayView bytes, ByteOrder order) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(order == ByteOrder::big ? char16_t(p[2 * i] << 8 | p[2 * i + 1])
                                                : char16_t(p[2 * i + 1] << 8 | p[2 * i]));
    return text;
}

// The first `limit` grapheme clusters of an encoded text, decoding a prefix
// that doubles until it holds one cluster more than the limit: clusters
// before the prefix's last one cannot change when more text follows.
// `unit` is the code unit size; `decode` decodes a whole-code-point prefix.
template <typename Decode, typename IsContinuation>
QString graphemePrefixOf(QByteArrayView bytes, qsizetype limit, qsizetype unit, Decode decode,
                         IsContinuation isContinuation) {
    qsizetype take = std::min(bytes.size(), (limit + 16) * 4);
    for (;;) {
        qsizetype end = take;
        while (end < bytes.size() && end > 0 && isContinuation(end)) end -= unit;
        const QString text = decode(bytes.first(end));
        if (end == bytes.size()) return graphemePrefix(text, limit);
        const std::vector<qsizetype> bounds = graphemeBoundaries(text);
        if (qsizetype(bounds.size()) - 1 > limit) return text.left(bounds[limit]);
        take = std::min(bytes.size(), take * 2);
    }
}

QString utf8Prefix(QByteArrayView bytes, qsizetype limit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return graphemePrefixOf(
        bytes, limit, 1, [](QByteArrayView part) { return QString::fromUtf8(part); },
        [p](qsizetype at) { return (p[at] & 0xC0) == 0x80; });
}

QString utf16Prefix(QByteArrayView bytes, ByteOrder order, qsizetype limit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return graphemePrefixOf(
        bytes, limit, 2, [order](QByteArrayView part) { return decodeUtf16(part, order); },
        [p, order](qsizetype at) {
            const unsigned char high = order == ByteOrder::big ? p[at] : p[at + 1];
            return high >= 0xDC && high <= 0xDF;  // a low surrogate continues its pair
        });
}

RepresentationPreview dumpOf(const QByteArray& data) {
    return {.kind = RepresentationPreview::Kind::dump,
            .text = PasteboardTypeEntry::hexDump(QByteArrayView(data), data.size()),
            .image = {}};
}

RepresentationPreview textOf(QString text) {
    return {.kind = RepresentationPreview::Kind::text, .text = std::move(text), .image = {}};
}

RepresentationPreview imagePreview(const QByteArray& data, const QSize& box) {
    QByteArray shared = data;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && box.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return dumpOf(data);
    return {.kind = RepresentationPreview::Kind::image, .text = {}, .image = std::move(image)};
}

}  // namespace

RepresentationPreview buildRepresentationPreview(const RepresentationPreviewRequest& request) {
    checkStoreCallThread("buildRepresentationPreview");
    const QByteArrayView bytes(request.data);
    switch (PasteboardTypeEntry::category(request.typeId)) {
        case Category::plainText:
        case Category::richText:
        case Category::html:
        case Category::fileURL:
        case Category::url: {
            if (scanUtf8(bytes, nullptr)) return textOf(utf8Prefix(bytes, representationTextLimit));
            qsizetype textStart = 0;
            if (const std::optional<ByteOrder> order = scanUtf16(bytes, &textStart))
                return textOf(utf16Prefix(bytes.sliced(textStart), *order, representationTextLimit));
            return dumpOf(request.data);
        }
        case Category::image: return imagePreview(request.data, request.imageBox);
        case Category::binary: {
            bool sawNoncharacter = false;
            if (scanUtf8(bytes, &sawNoncharacter) && !sawNoncharacter) {
                // Empty only when the whole text is (a lone byte-order mark included).
                QString text = utf8Prefix(bytes, representationBinaryTextLimit);
                if (!text.isEmpty()) return textOf(std::move(text));
            }
            return dumpOf(request.data);
        }
    }
    return dumpOf(request.data);
}

}  // namespace kavra
