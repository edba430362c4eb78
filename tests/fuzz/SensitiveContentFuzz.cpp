// Feeds arbitrary text to the sensitive-content detector. Beyond crashes and
// sanitizer reports it checks what must hold for every text: the anchored
// pattern search finds exactly what the engine finds scanning the whole text,
// a text without findings is never changed by masking, and no private-key
// block survives masking.
#include "Services/Security/SensitiveContentDetail.h"
#include "Services/Security/SensitiveContentDetector.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using kavra::SensitiveContentDetector;
namespace detail = kavra::sensitive_detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the decoding: UTF-8 for ordinary text, or raw UTF-16
    // so that lone surrogates and any code unit sequence get through too.
    QString text;
    if (data[0] & 1) {
        const auto units = static_cast<qsizetype>((size - 1) / 2);
        text.resize(units);
        std::memcpy(text.data(), data + 1, static_cast<std::size_t>(units) * 2);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    }

    for (const detail::Pattern pattern : {detail::Pattern::keyword, detail::Pattern::socialSecurityNumber}) {
        if (detail::patternMatches(pattern, text, detail::SearchMode::anchored) !=
            detail::patternMatches(pattern, text, detail::SearchMode::wholeText))
            std::abort();
    }

    const bool sensitive = SensitiveContentDetector::containsSensitiveData(text);
    const QString masked = SensitiveContentDetector::maskSensitiveData(text);
    if (!sensitive && masked != text) std::abort();
    // Masking again redacts no further key block.
    const QString redacted = QStringLiteral("[REDACTED PRIVATE KEY]");
    if (SensitiveContentDetector::maskSensitiveData(masked).count(redacted) != masked.count(redacted)) std::abort();
    return 0;
}
