#pragma once

#include <QJsonValue>
#include <QLocale>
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

// The name the language picker shows: for `system` "Follow System" in the
// system's own language (not the chosen display language), else a greeting
// written in that language, never translated. Main thread.
QString displayName(AppLanguage language);

// The locale views format with: the system's current one for `system` (read
// at each call, so it follows changes), else the one named by languageCode.
QLocale locale(AppLanguage language);

// The coded form is the raw value as one JSON string. Decoding anything else
// throws RecordDecodeError naming `keyPath`.
QJsonValue encodeAppLanguage(AppLanguage language);
AppLanguage decodeAppLanguage(const QJsonValue& value, const QString& keyPath);

}  // namespace kavra
