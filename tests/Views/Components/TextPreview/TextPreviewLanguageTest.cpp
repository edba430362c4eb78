/*
 * Fixes the order, raw values and display names of the preview languages, and the reading of raw
 * values back into languages.
 */
#include "Views/Components/TextPreview/TextPreviewLanguage.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(TextPreviewLanguage, RawValuesAndNamesInMenuOrder) {
    const char* const raw[] = {"auto", "plainText",  "json",       "xml",    "yaml",   "toml", "markdown", "shell",
                               "sql",  "javascript", "typescript", "python", "ruby",   "php",  "swift",    "objectiveC",
                               "c",    "cpp",        "csharp",     "java",   "kotlin", "go",   "rust"};
    const char* const names[] = {"Auto",     "Plain Text", "JSON",   "XML/HTML",    "YAML",       "TOML",
                                 "Markdown", "Shell",      "SQL",    "JavaScript",  "TypeScript", "Python",
                                 "Ruby",     "PHP",        "Swift",  "Objective-C", "C",          "C++",
                                 "C#",       "Java",       "Kotlin", "Go",          "Rust"};
    // The loop indexes both tables by position, so it must stop here when a language is added
    // without its row. A new language needs an entry at the same place in each table.
    ASSERT_EQ(allTextPreviewLanguages.size(), std::size(raw));
    for (std::size_t i = 0; i < allTextPreviewLanguages.size(); ++i) {
        const TextPreviewLanguage language = allTextPreviewLanguages[i];
        EXPECT_EQ(rawValue(language), raw[i]);
        EXPECT_EQ(displayName(language), names[i]);
        EXPECT_EQ(textPreviewLanguageFromRaw(raw[i]), language);
        // Only JSON and XML can be formatted; a further formatter has to be added to this
        // condition as well.
        EXPECT_EQ(supportsFormatting(language),
                  language == TextPreviewLanguage::json || language == TextPreviewLanguage::xml);
    }
}

TEST(TextPreviewLanguage, RawValuesAreReadCaseSensitively) {
    // These are near misses, such as the display names "Auto" and "JSON" or the enumerator name
    // "automatic". They give nullopt and do not fall back to a default language.
    for (const char* raw : {"Auto", "plaintext", "objectivec", "JSON", "", "c++", "automatic"})
        EXPECT_EQ(textPreviewLanguageFromRaw(raw), std::nullopt) << raw;
}

}  // namespace
}  // namespace kavra
