/*
 * Maps the storage mode to and from its preference text and reads, writes and removes that
 * preference in the standard defaults.
 */
#include "Models/SecurityMode.h"

#include "Platform/UserDefaults.h"

namespace kavra {

std::optional<SecurityMode> securityModeFromRaw(const QString& raw) {
    if (raw == QLatin1String("plain")) return SecurityMode::plain;
    if (raw == QLatin1String("encrypted")) return SecurityMode::encrypted;
    return std::nullopt;
}

QString rawValue(SecurityMode mode) {
    // Writes exactly the two texts securityModeFromRaw accepts, so a stored mode reads back as
    // itself.
    return mode == SecurityMode::encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain");
}

namespace SecurityModeManager {

SecurityMode current() {
    const auto stored = UserDefaults::standard().stringValue(kPreferenceKey);
    if (!stored) return SecurityMode::plain;
    return securityModeFromRaw(*stored).value_or(SecurityMode::plain);
}

void set(SecurityMode mode) { UserDefaults::standard().setString(kPreferenceKey, rawValue(mode)); }

// Tests presence, not validity: an unreadable text makes current() return plain, yet this returns
// false. After clear() it is true again.
bool isFirstLaunch() { return !UserDefaults::standard().contains(kPreferenceKey); }

void clear() { UserDefaults::standard().remove(kPreferenceKey); }

}  // namespace SecurityModeManager
}  // namespace kavra
