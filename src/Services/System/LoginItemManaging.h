#pragma once

namespace kavra {

// Whether the application starts at login, as the platform reports it.
enum class LoginItemStatus { enabled, disabled, requiresApproval, unavailable };

// True for enabled and for a registration waiting for approval: switches show it as on.
constexpr bool isEnabled(LoginItemStatus status) {
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

// The login-item registration of the application. Holds no state: the
// platform is the only record. Main thread.
class LoginItemManaging {
public:
    virtual ~LoginItemManaging() = default;

    // The current registration, read afresh on every call.
    virtual LoginItemStatus status() const = 0;
    // Registers (true) or unregisters (false). Throws the platform's error
    // (a std::exception whose what() is its description) unchanged.
    virtual void setEnabled(bool enabled) = 0;
    // Opens the system's login-item settings.
    virtual void openSystemSettingsLoginItems() = 0;
};

}  // namespace kavra
