#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kavra {

// The languages a clip's text can be shown, coloured and formatted as, in the
// order of the language menu, plus automatic detection (`automatic`, raw value
// "auto": `auto` is a C++ keyword) and plain text (no colouring). Pure values;
// any thread.
enum class TextPreviewLanguage {
    automatic,
    plainText,
    json,
    xml,
    yaml,
    toml,
    markdown,
    shell,
    sql,
    javascript,
    typescript,
    python,
    ruby,
    php,
    swift,
    objectiveC,
    c,
    cpp,
    csharp,
    java,
    kotlin,
    go,
    rust,
};

inline constexpr std::array<TextPreviewLanguage, 23> allTextPreviewLanguages{
    TextPreviewLanguage::automatic,  TextPreviewLanguage::plainText,  TextPreviewLanguage::json,
    TextPreviewLanguage::xml,        TextPreviewLanguage::yaml,       TextPreviewLanguage::toml,
    TextPreviewLanguage::markdown,   TextPreviewLanguage::shell,      TextPreviewLanguage::sql,
    TextPreviewLanguage::javascript, TextPreviewLanguage::typescript, TextPreviewLanguage::python,
    TextPreviewLanguage::ruby,       TextPreviewLanguage::php,        TextPreviewLanguage::swift,
    TextPreviewLanguage::objectiveC, TextPreviewLanguage::c,          TextPreviewLanguage::cpp,
    TextPreviewLanguage::csharp,     TextPreviewLanguage::java,       TextPreviewLanguage::kotlin,
    TextPreviewLanguage::go,         TextPreviewLanguage::rust};

// The raw value, also the language's id: "auto", "plainText", "objectiveC", …
QString rawValue(TextPreviewLanguage language);

// The language whose raw value is exactly raw (case-sensitive), or none.
std::optional<TextPreviewLanguage> textPreviewLanguageFromRaw(const QString& raw);

// The fixed English name ("Plain Text", "XML/HTML", "C#"); callers that put it
// into a user message look it up in the catalog themselves.
QString displayName(TextPreviewLanguage language);

// True for json and xml only: the languages the formatter can pretty-print.
bool supportsFormatting(TextPreviewLanguage language);

}  // namespace kavra
