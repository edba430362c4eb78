#pragma once

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace kavra {

// The appearance the user chose. Stored by raw text under "themeMode".
enum class ThemeMode { system, light, dark };
inline constexpr std::array<ThemeMode, 3> allThemeModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};

// "system", "light" or "dark"; any other text (other letter case too) is none.
std::optional<ThemeMode> themeModeFromRaw(const QString& raw);
QString rawValue(ThemeMode mode);
// "System", "Light", "Dark": fixed English words, never translated.
QString displayName(ThemeMode mode);

// The coded form is the raw value as one JSON string. Decoding anything else
// throws RecordDecodeError naming `keyPath`.
QJsonValue encodeThemeMode(ThemeMode mode);
ThemeMode decodeThemeMode(const QJsonValue& value, const QString& keyPath);

}  // namespace kavra
