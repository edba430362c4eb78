#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kavra {

// The display-language preference. Stored by raw value (the case name) under
// "appLanguage"; absent or unknown text means `system`.
enum class AppLanguage { system, english, simplifiedChinese, traditionalChinese, japanese };

std::optional<AppLanguage> appLanguageFromRaw(const QString& raw);
QString rawValue(AppLanguage language);
inline constexpr std::array<AppLanguage, 5> allAppLanguages{AppLanguage::system, AppLanguage::english,
                                                            AppLanguage::simplifiedChinese,
                                                            AppLanguage::traditionalChinese, AppLanguage::japanese};

// The catalog code: none for `system`, else "en", "zh-Hans", "zh-Hant", "ja".
std::optional<QString> languageCode(AppLanguage language);

}  // namespace kavra
