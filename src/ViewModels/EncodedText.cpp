/*
 * Validates UTF-16 bytes and decodes only as much of an encoded text as the wanted number of
 * grapheme clusters needs. utf8GraphemePrefix and utf16GraphemePrefix both run graphemePrefixOf,
 * giving it a code unit size, a decoder and a test for positions inside a code point. The UTF-16
 * path expects what scanUtf16 returns: an even-length view with the byte-order mark already
 * removed. That view points into the caller's bytes, which must outlive it.
 */
#include "ViewModels/EncodedText.h"

#include "Platform/Graphemes.h"

#include <vector>

namespace kavra {

namespace {

QString decodeUtf16(QByteArrayView bytes, Utf16ByteOrder order) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(order == Utf16ByteOrder::big ? char16_t(p[2 * i] << 8 | p[2 * i + 1])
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
    // A limit of 100 starts with 464 bytes. The product is a multiple of four and doubling keeps
    // it so, so a UTF-16 prefix cannot end inside a code unit.
    qsizetype take = std::min(bytes.size(), (limit + 16) * 4);
    for (;;) {
        qsizetype end = take;
        while (end < bytes.size() && end > 0 && isContinuation(end)) end -= unit;
        const QString text = decode(bytes.first(end));
        // The prefix is the whole text, so its last cluster is final too and fewer clusters than
        // the limit are fine.
        if (end == bytes.size()) return graphemePrefix(text, limit);
        const std::vector<qsizetype> bounds = graphemeBoundaries(text);
        // With a limit of 3, five bounds mean four clusters; the cut at bounds[3] ends the third,
        // which the fourth proves complete.
        if (qsizetype(bounds.size()) - 1 > limit) return text.left(bounds[limit]);
        take = std::min(bytes.size(), take * 2);
    }
}

}  // namespace

QByteArrayView withoutCutUtf8Tail(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Back over at most three continuation bytes to the sequence's lead.
    for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const unsigned char b = p[bytes.size() - back];
        if ((b & 0xC0) == 0x80) continue;
        const int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // A tail E2 82 finds its lead at back 2 but needs three bytes, so both go; E2 82 AC is
        // complete and stays. An invalid lead has length 0 and is kept as well.
        return length > back ? bytes.first(bytes.size() - back) : bytes;
    }
    // Reached for empty input or when the last four bytes are all continuation bytes.
    return bytes;
}

std::optional<Utf16Text> scanUtf16(QByteArrayView bytes, Utf16ByteOrder defaultOrder) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    Utf16Text text{.order = defaultOrder, .units = bytes};
    if (bytes.size() >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        text = {.order = Utf16ByteOrder::little, .units = bytes.sliced(2)};
    } else if (bytes.size() >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        text = {.order = Utf16ByteOrder::big, .units = bytes.sliced(2)};
    }
    const auto* u = reinterpret_cast<const unsigned char*>(text.units.data());
    bool expectLow = false;
    for (qsizetype i = 0; i < text.units.size(); i += 2) {
        const char16_t unit =
            text.order == Utf16ByteOrder::big ? char16_t(u[i] << 8 | u[i + 1]) : char16_t(u[i + 1] << 8 | u[i]);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // One comparison catches both faults: a high surrogate not followed by a low one, and a
        // low one with no high before it.
        if (expectLow != low) return std::nullopt;
        expectLow = high;
    }
    // The text ended right after a high surrogate.
    if (expectLow) return std::nullopt;
    return text;
}

QString utf8GraphemePrefix(QByteArrayView bytes, qsizetype limit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return graphemePrefixOf(
        bytes, limit, 1, [](QByteArrayView part) { return QString::fromUtf8(part); },
        [p](qsizetype at) { return (p[at] & 0xC0) == 0x80; });
}

QString utf16GraphemePrefix(const Utf16Text& text, qsizetype limit) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.units.data());
    const Utf16ByteOrder order = text.order;
    return graphemePrefixOf(
        text.units, limit, 2, [order](QByteArrayView part) { return decodeUtf16(part, order); },
        [p, order](qsizetype at) {
            const unsigned char high = order == Utf16ByteOrder::big ? p[at] : p[at + 1];
            return high >= 0xDC && high <= 0xDF;  // a low surrogate continues its pair
        });
}

}  // namespace kavra
