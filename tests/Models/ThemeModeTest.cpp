/*
 * Pins the raw strings, JSON coding, display names and locales of the theme and language settings.
 * One table feeds the same string to both vocabularies, so a word that belongs to one is also
 * shown to be refused by the other. Looking up a raw string reports failure as an empty optional,
 * while the JSON decoders throw RecordDecodeError.
 */
#include "Models/AppLanguage.h"
#include "Models/JsonCoding.h"
#include "Models/ThemeMode.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(AppearanceVocabulary, RawValuesAreExactAndAnythingElseFailsToDecode) {
    // An empty optional means that vocabulary must refuse the string, so "dark" expects a theme
    // but a failed language decode.
    struct Case {
        const char* raw;
        std::optional<ThemeMode> theme;
        std::optional<AppLanguage> language;
    };
    const Case cases[] = {
        {"dark", ThemeMode::dark, std::nullopt},
        {"Dark", std::nullopt, std::nullopt},
        {"system", ThemeMode::system, AppLanguage::system},
        {"english", std::nullopt, AppLanguage::english},
        {"English", std::nullopt, std::nullopt},
        {"traditionalChinese", std::nullopt, AppLanguage::traditionalChinese},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const QString raw = QString::fromUtf8(c.raw);
        EXPECT_EQ(themeModeFromRaw(raw), c.theme);
        EXPECT_EQ(appLanguageFromRaw(raw), c.language);
        if (c.theme) {
            EXPECT_EQ(decodeThemeMode(QJsonValue(raw), QStringLiteral("themeMode")), *c.theme);
            EXPECT_EQ(encodeThemeMode(*c.theme), QJsonValue(raw));
        } else {
            EXPECT_THROW(decodeThemeMode(QJsonValue(raw), QStringLiteral("themeMode")), RecordDecodeError);
        }
        if (c.language) {
            EXPECT_EQ(decodeAppLanguage(QJsonValue(raw), QStringLiteral("appLanguage")), *c.language);
            EXPECT_EQ(encodeAppLanguage(*c.language), QJsonValue(raw));
        } else {
            EXPECT_THROW(decodeAppLanguage(QJsonValue(raw), QStringLiteral("appLanguage")), RecordDecodeError);
        }
    }
    // A value of the wrong JSON type throws too, rather than falling back to some default theme.
    EXPECT_THROW(decodeThemeMode(QJsonValue(1), QStringLiteral("themeMode")), RecordDecodeError);
}

TEST(AppearanceVocabulary, NamesCodesAndLocales) {
    EXPECT_EQ(displayName(ThemeMode::dark), QStringLiteral("Dark"));
    EXPECT_EQ(displayName(AppLanguage::japanese), QStringLiteral("こんにちは"));
    EXPECT_EQ(displayName(AppLanguage::traditionalChinese), QStringLiteral("哈囉"));
    EXPECT_FALSE(displayName(AppLanguage::system).isEmpty());
    // Following the system has no language code of its own, so callers must handle nullopt here.
    EXPECT_EQ(languageCode(AppLanguage::system), std::nullopt);
    EXPECT_EQ(locale(AppLanguage::system), QLocale::system());
    // The language alone cannot tell the two Chinese choices apart, so the script is checked.
    const QLocale traditional = locale(AppLanguage::traditionalChinese);
    EXPECT_EQ(traditional.language(), QLocale::Chinese);
    EXPECT_EQ(traditional.script(), QLocale::TraditionalHanScript);
    EXPECT_EQ(locale(AppLanguage::simplifiedChinese).script(), QLocale::SimplifiedHanScript);
}

}  // namespace
}  // namespace kavra
