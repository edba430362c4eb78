#include "Services/Search/SearchNormalization.h"

#include "Platform/PayloadBuffer.h"

#include <unicode/ustring.h>

namespace kavra {
namespace {

// Latin-1 has no context-dependent or expanding lower-case mapping: the full
// default mapping there is A-Z and U+00C0-U+00DE (but U+00D7) plus 0x20, and
// every other code point maps to itself.
constexpr char16_t latin1Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
}

// The lower-cased text when every character is Latin-1, else none.
bool lowerLatin1(const QString& text, QString& lowered) {
    const char16_t* source = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype first = 0;  // the first character that changes
    for (; first < size; ++first) {
        const char16_t c = source[first];
        if (c > 0xFF) return false;
        if (latin1Lower(c) != c) break;
    }
    for (qsizetype i = first; i < size; ++i)
        if (source[i] > 0xFF) return false;
    if (first == size) {
        lowered = text;
        return true;
    }
    lowered = residentText(size);
    char16_t* out = reinterpret_cast<char16_t*>(lowered.data());
    for (qsizetype i = 0; i < size; ++i) out[i] = latin1Lower(source[i]);
    return true;
}

}  // namespace

QString normalizeForSearch(const QString& text) {
    if (text.isEmpty()) return text;
    QString lowered;
    if (lowerLatin1(text, lowered)) return lowered;
    const auto* src = reinterpret_cast<const UChar*>(text.constData());
    const int32_t srcLength = static_cast<int32_t>(text.size());
    // Full case mapping can grow a string (e.g. "İ" -> "i̇"), so size by preflight when needed.
    QString dest = residentText(srcLength + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(reinterpret_cast<UChar*>(dest.data()), static_cast<int32_t>(dest.size()), src,
                                  srcLength, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dest = QString(length, Qt::Uninitialized);
        status = U_ZERO_ERROR;
        length = u_strToLower(reinterpret_cast<UChar*>(dest.data()), length, src, srcLength, "", &status);
    }
    if (U_FAILURE(status)) return text.toLower();
    dest.truncate(length);
    return dest;
}

}  // namespace kavra
