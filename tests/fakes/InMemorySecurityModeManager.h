/*
 * Lets an empty optional stand for a mode not yet chosen, the state that clear() restores.
 */
#pragma once

#include "Models/SecurityMode.h"

#include <optional>

namespace kavra {

// Keeps the stored mode in memory instead of the preferences.
class InMemorySecurityModeManager final : public SecurityModeManaging {
public:
    explicit InMemorySecurityModeManager(std::optional<SecurityMode> stored = std::nullopt) : stored_(stored) {}
    // A stored plain reads the same here as nothing stored; isFirstLaunch() tells the two apart.
    SecurityMode current() const override { return stored_.value_or(SecurityMode::plain); }
    void set(SecurityMode mode) override { stored_ = mode; }
    bool isFirstLaunch() const override { return !stored_.has_value(); }
    void clear() override { stored_.reset(); }

private:
    std::optional<SecurityMode> stored_;
};

}  // namespace kavra
