#pragma once

#include "Services/System/LoginItemManaging.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kavra {

// A login item kept in memory. setEnabled moves the status to what the next
// registration reports (enabled by default) or to disabled, or throws the
// scripted failure; every call is counted.
class InMemoryLoginItemManager final : public LoginItemManaging {
public:
    explicit InMemoryLoginItemManager(LoginItemStatus initial = LoginItemStatus::disabled) : status_(initial) {}

    LoginItemStatus status() const override { return status_; }
    void setEnabled(bool enabled) override {
        calls.push_back(enabled);
        if (!failure.empty()) throw std::runtime_error(failure);
        status_ = enabled ? statusAfterRegister : LoginItemStatus::disabled;
    }
    void openSystemSettingsLoginItems() override { ++settingsOpened; }

    void setStatus(LoginItemStatus status) { status_ = status; }

    LoginItemStatus statusAfterRegister = LoginItemStatus::enabled;
    std::string failure;  // non-empty: setEnabled throws it
    std::vector<bool> calls;
    int settingsOpened = 0;

private:
    LoginItemStatus status_;
};

}  // namespace kavra
