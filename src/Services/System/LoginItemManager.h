#pragma once

#include "Services/System/LoginItemManaging.h"

namespace kavra {

// The live login-item service. Until the desktop autostart entry is written
// by the application shell, the platform offers no login item: the status is
// unavailable and changing it fails.
class LoginItemManager final : public LoginItemManaging {
public:
    LoginItemStatus status() const override { return LoginItemStatus::unavailable; }
    // Throws std::runtime_error.
    void setEnabled(bool enabled) override;
    void openSystemSettingsLoginItems() override {}
};

}  // namespace kavra
