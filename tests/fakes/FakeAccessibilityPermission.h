#pragma once

#include "Platform/AccessibilityPermission.h"

#include <cstdint>

namespace kavra::test {

// Answers with the scripted trust and way of granting it.
class FakeAccessibilityPermission final : public AccessibilityPermission {
public:
    bool isTrusted() const override { return trusted; }
    AccessibilityGrant howGranted() const override { return grant; }
    void requestAccess(std::uint32_t parentWindow) const override {
        ++requests;
        lastParentWindow = parentWindow;
        asking = askWhenRequested;
    }
    bool isAsking() const override { return asking; }
    bool wasRefused() const override { return refused; }
    bool refused = false;
    bool trusted = true;
    AccessibilityGrant grant = AccessibilityGrant::bySession;
    mutable int requests = 0;
    mutable std::uint32_t lastParentWindow = 0;
    // Whether a request leaves the desktop asking the user.
    bool askWhenRequested = true;
    mutable bool asking = false;
};

}  // namespace kavra::test
