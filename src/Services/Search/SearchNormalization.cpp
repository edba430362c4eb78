#include "Services/Search/SearchNormalization.h"

#include <unicode/ustring.h>

#include <vector>

namespace kavra {

QString normalizeForSearch(const QString& text) {
    if (text.isEmpty()) return text;
    const auto* src = reinterpret_cast<const UChar*>(text.constData());
    const int32_t srcLength = static_cast<int32_t>(text.size());
    // Full case mapping can grow a string (e.g. "İ" -> "i̇"), so size by preflight when needed.
    std::vector<UChar> dest(static_cast<size_t>(srcLength) + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(dest.data(), static_cast<int32_t>(dest.size()), src, srcLength, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dest.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        length = u_strToLower(dest.data(), length, src, srcLength, "", &status);
    }
    if (U_FAILURE(status)) return text.toLower();
    return QString(reinterpret_cast<const QChar*>(dest.data()), length);
}

}  // namespace kavra
