/*
 * Converts the theme mode to its stored text, its shown text and JSON. Encoding goes through
 * rawValue() and decoding through themeModeFromRaw(), so the shown words never enter storage:
 * "dark" reads back, "Dark" is refused.
 */
#include "Models/ThemeMode.h"

#include "Models/JsonCoding.h"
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
    // Checked before the lookup because toString() gives a null string for a non-string, and the
    // error would then report an unknown mode instead of the wrong type.
    if (!value.isString()) throw RecordDecodeError(keyPath, QStringLiteral("expected a string"));
    const auto mode = themeModeFromRaw(value.toString());
    if (!mode) throw RecordDecodeError(keyPath, QStringLiteral("not a theme mode: ") + value.toString());
    return *mode;
}

}  // namespace kavra
