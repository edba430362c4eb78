#pragma once

#include "Views/Components/TextPreview/TextPreviewLanguage.h"

#include <QString>

namespace kavra {

// The text preview colours a text only up to this many UTF-8 bytes.
inline constexpr qsizetype kTextPreviewColouringLimit = 262'144;

// Guesses a text's language by an ordered list of parse attempts and pattern
// rules on the text trimmed of white space. The parse rules (JSON, XML) read
// the whole text; the pattern rules read at most its first
// kTextPreviewColouringLimit UTF-8 bytes, cut after the last line break in
// them, as a longer text is shown uncoloured and only needs a name. Every
// search is bounded (Platform/BoundedRegex.h); one the engine abandons counts
// as not found.
class TextPreviewLanguageDetector {
public:
    TextPreviewLanguageDetector() = delete;

    // The detected language, never `automatic`; plainText when no rule holds.
    // Pure and reentrant, no failure; any thread.
    static TextPreviewLanguage detect(const QString& text);
};

}  // namespace kavra
