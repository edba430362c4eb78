#include "Models/ThemeMode.h"

#include "Models/RawValueCoding.h"
#include "Models/RawValues.h"

namespace kavra {

std::optional<ThemeMode> themeModeFromRaw(const QString& raw) { return enumFromRaw(allThemeModes, raw); }

QString rawValue(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::system: return QStringLiteral("system");
        case ThemeMode::light: return QStringLiteral("light");
        case ThemeMode::dark: return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

QString displayName(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::system: return QStringLiteral("System");
        case ThemeMode::light: return QStringLiteral("Light");
        case ThemeMode::dark: return QStringLiteral("Dark");
    }
    return QStringLiteral("System");
}

QJsonValue encodeThemeMode(ThemeMode mode) { return rawValue(mode); }

ThemeMode decodeThemeMode(const QJsonValue& value, const QString& keyPath) {
    return decodeRawValue(allThemeModes, value, keyPath);
}

}  // namespace kavra
