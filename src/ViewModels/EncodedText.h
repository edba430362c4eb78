#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kavra {

// Checks and bounded decoding of pasteboard bytes that may hold text, shared
// by the stored-representation preview and the pasteboard inspector. The
// scans do not allocate; only the characters asked for are decoded.
// Characters are grapheme clusters. Pure; any thread.

enum class Utf8Scan {
    valid,     // strict UTF-8 whose every scalar was accepted
    invalid,   // not strict UTF-8 (overlong, surrogate, past U+10FFFF, cut short)
    rejected,  // valid as far as the first scalar `accept` refused
};

// A Unicode noncharacter: U+FDD0 to U+FDEF and the last two of every plane.
constexpr bool isNoncharacter(char32_t scalar) {
    return (scalar >= 0xFDD0 && scalar <= 0xFDEF) || (scalar & 0xFFFE) == 0xFFFE;
}

// Scans strict UTF-8, handing every scalar to `accept` (bool(char32_t)); the
// scan stops at the first one it refuses.
template <typename Accept>
Utf8Scan scanUtf8(QByteArrayView bytes, Accept accept) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            if (!accept(char32_t(b0))) return Utf8Scan::rejected;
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
            return Utf8Scan::invalid;
        }
        if (n - i < length) return Utf8Scan::invalid;
        for (int k = 1; k < length; ++k) {
            const unsigned char b = p[i + k];
            if ((b & 0xC0) != 0x80) return Utf8Scan::invalid;
            scalar = (scalar << 6) | (b & 0x3F);
        }
        if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return Utf8Scan::invalid;
        if (!accept(scalar)) return Utf8Scan::rejected;
        i += length;
    }
    return Utf8Scan::valid;
}

inline bool isStrictUtf8(QByteArrayView bytes) {
    return scanUtf8(bytes, [](char32_t) { return true; }) == Utf8Scan::valid;
}

// `bytes` without a multi-byte sequence cut short at its end (for data that
// was read only up to a cap).
QByteArrayView withoutCutUtf8Tail(QByteArrayView bytes);

enum class Utf16ByteOrder { big, little };

struct Utf16Text {
    Utf16ByteOrder order = Utf16ByteOrder::big;
    QByteArrayView units;  // the code units, after any byte-order mark
};

// UTF-16 with paired surrogates, even in length. A byte-order mark decides
// the order and is not part of the text; without one, `defaultOrder`. None
// when the bytes are not such text.
std::optional<Utf16Text> scanUtf16(QByteArrayView bytes, Utf16ByteOrder defaultOrder);

// The first `limit` clusters of valid UTF-8 / of scanned UTF-16.
QString utf8GraphemePrefix(QByteArrayView bytes, qsizetype limit);
QString utf16GraphemePrefix(const Utf16Text& text, qsizetype limit);

}  // namespace kavra
