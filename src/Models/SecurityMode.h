#pragma once

#include <QString>

#include <optional>

namespace kavra {

// The storage mode of the history. Stored by raw text under "SecurityMode";
// its absence is how a first launch is recognised.
enum class SecurityMode { plain, encrypted };

std::optional<SecurityMode> securityModeFromRaw(const QString& raw);
QString rawValue(SecurityMode mode);
inline SecurityMode otherMode(SecurityMode mode) {
    return mode == SecurityMode::plain ? SecurityMode::encrypted : SecurityMode::plain;
}

// Reads and writes the "SecurityMode" preference of the standard defaults.
// Any thread. Reading never writes.
namespace SecurityModeManager {
inline const QString kPreferenceKey = QStringLiteral("SecurityMode");

// "plain" or "encrypted"; nothing stored, or any other text (or type), gives plain.
SecurityMode current();
void set(SecurityMode mode);
// True exactly when nothing is stored under "SecurityMode".
bool isFirstLaunch();
void clear();
}  // namespace SecurityModeManager

// The injected service of the application model.
class SecurityModeManaging {
public:
    virtual ~SecurityModeManaging() = default;
    virtual SecurityMode current() const = 0;
    virtual void set(SecurityMode mode) = 0;
    virtual bool isFirstLaunch() const = 0;
    virtual void clear() = 0;
};

// The live service: forwards to SecurityModeManager.
class UserDefaultsSecurityModeManager final : public SecurityModeManaging {
public:
    SecurityMode current() const override { return SecurityModeManager::current(); }
    void set(SecurityMode mode) override { SecurityModeManager::set(mode); }
    bool isFirstLaunch() const override { return SecurityModeManager::isFirstLaunch(); }
    void clear() override { SecurityModeManager::clear(); }
};

}  // namespace kavra
