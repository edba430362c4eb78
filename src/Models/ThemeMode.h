#pragma once

#include <QString>

#include <optional>

namespace kavra {

// The appearance the user chose. Stored by raw text under "themeMode".
enum class ThemeMode { system, light, dark };

// "system", "light" or "dark"; any other text (other letter case too) is none.
std::optional<ThemeMode> themeModeFromRaw(const QString& raw);
QString rawValue(ThemeMode mode);

}  // namespace kavra
