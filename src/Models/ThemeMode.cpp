#include "Models/ThemeMode.h"

namespace kavra {

std::optional<ThemeMode> themeModeFromRaw(const QString& raw) {
    if (raw == QLatin1String("system")) return ThemeMode::system;
    if (raw == QLatin1String("light")) return ThemeMode::light;
    if (raw == QLatin1String("dark")) return ThemeMode::dark;
    return std::nullopt;
}

QString rawValue(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::system: return QStringLiteral("system");
        case ThemeMode::light: return QStringLiteral("light");
        case ThemeMode::dark: return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

}  // namespace kavra
