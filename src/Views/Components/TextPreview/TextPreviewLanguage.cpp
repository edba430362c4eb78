/*
 * Maps each preview language to two fixed strings, an identifier and a name to show, and tells
 * which languages can be formatted. The identifier can be looked up again to get the language
 * back, while the display name goes one way. A new language needs a case in both switches, and in
 * supportsFormatting too if it gains a formatter.
 */
#include "Views/Components/TextPreview/TextPreviewLanguage.h"

#include "Models/RawValues.h"

namespace kavra {

// The identifiers are spelled like their enumerators except for automatic, which is "auto". Each
// must stay unique, or the lookup from raw text would be ambiguous. They are not translated,
// unlike display names.
QString rawValue(TextPreviewLanguage language) {
    switch (language) {
        case TextPreviewLanguage::automatic: return QStringLiteral("auto");
        case TextPreviewLanguage::plainText: return QStringLiteral("plainText");
        case TextPreviewLanguage::json: return QStringLiteral("json");
        case TextPreviewLanguage::xml: return QStringLiteral("xml");
        case TextPreviewLanguage::yaml: return QStringLiteral("yaml");
        case TextPreviewLanguage::toml: return QStringLiteral("toml");
        case TextPreviewLanguage::markdown: return QStringLiteral("markdown");
        case TextPreviewLanguage::shell: return QStringLiteral("shell");
        case TextPreviewLanguage::sql: return QStringLiteral("sql");
        case TextPreviewLanguage::javascript: return QStringLiteral("javascript");
        case TextPreviewLanguage::typescript: return QStringLiteral("typescript");
        case TextPreviewLanguage::python: return QStringLiteral("python");
        case TextPreviewLanguage::ruby: return QStringLiteral("ruby");
        case TextPreviewLanguage::php: return QStringLiteral("php");
        case TextPreviewLanguage::swift: return QStringLiteral("swift");
        case TextPreviewLanguage::objectiveC: return QStringLiteral("objectiveC");
        case TextPreviewLanguage::c: return QStringLiteral("c");
        case TextPreviewLanguage::cpp: return QStringLiteral("cpp");
        case TextPreviewLanguage::csharp: return QStringLiteral("csharp");
        case TextPreviewLanguage::java: return QStringLiteral("java");
        case TextPreviewLanguage::kotlin: return QStringLiteral("kotlin");
        case TextPreviewLanguage::go: return QStringLiteral("go");
        case TextPreviewLanguage::rust: return QStringLiteral("rust");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers
    // that warn about unhandled enumerators can point out a forgotten language.
    return {};
}

// Looks among allTextPreviewLanguages, so a language has to be in that list as well as in rawValue
// to be found. The optional result leaves the choice of a fallback to the caller.
std::optional<TextPreviewLanguage> textPreviewLanguageFromRaw(const QString& raw) {
    return enumFromRaw(allTextPreviewLanguages, raw);
}

// Returns the English name, untranslated. A caller showing it to the user passes it through
// localized first, as TextPreviewFormatterError::errorDescription does.
QString displayName(TextPreviewLanguage language) {
    switch (language) {
        case TextPreviewLanguage::automatic: return QStringLiteral("Auto");
        case TextPreviewLanguage::plainText: return QStringLiteral("Plain Text");
        case TextPreviewLanguage::json: return QStringLiteral("JSON");
        // One entry stands for both markup languages, so a message about either reads "XML/HTML".
        case TextPreviewLanguage::xml: return QStringLiteral("XML/HTML");
        case TextPreviewLanguage::yaml: return QStringLiteral("YAML");
        case TextPreviewLanguage::toml: return QStringLiteral("TOML");
        case TextPreviewLanguage::markdown: return QStringLiteral("Markdown");
        case TextPreviewLanguage::shell: return QStringLiteral("Shell");
        case TextPreviewLanguage::sql: return QStringLiteral("SQL");
        case TextPreviewLanguage::javascript: return QStringLiteral("JavaScript");
        case TextPreviewLanguage::typescript: return QStringLiteral("TypeScript");
        case TextPreviewLanguage::python: return QStringLiteral("Python");
        case TextPreviewLanguage::ruby: return QStringLiteral("Ruby");
        case TextPreviewLanguage::php: return QStringLiteral("PHP");
        case TextPreviewLanguage::swift: return QStringLiteral("Swift");
        case TextPreviewLanguage::objectiveC: return QStringLiteral("Objective-C");
        case TextPreviewLanguage::c: return QStringLiteral("C");
        case TextPreviewLanguage::cpp: return QStringLiteral("C++");
        case TextPreviewLanguage::csharp: return QStringLiteral("C#");
        case TextPreviewLanguage::java: return QStringLiteral("Java");
        case TextPreviewLanguage::kotlin: return QStringLiteral("Kotlin");
        case TextPreviewLanguage::go: return QStringLiteral("Go");
        case TextPreviewLanguage::rust: return QStringLiteral("Rust");
    }
    return {};
}

// Must agree with the switch in TextPreviewFormatter::format: a language accepted here but not
// there would fail with unsupportedLanguage. It is false for automatic, so ask about the language
// actually in effect, not about the automatic setting.
bool supportsFormatting(TextPreviewLanguage language) {
    return language == TextPreviewLanguage::json || language == TextPreviewLanguage::xml;
}

}  // namespace kavra
