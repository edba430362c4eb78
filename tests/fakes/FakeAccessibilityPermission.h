#pragma once

#include "Platform/AccessibilityPermission.h"

namespace kavra::test {

// Answers with the scripted trust and way of granting it.
class FakeAccessibilityPermission final : public AccessibilityPermission {
public:
    bool isTrusted() const override { return trusted; }
    AccessibilityGrant howGranted() const override { return grant; }
    void requestAccess() const override { ++requests; }
    bool trusted = true;
    AccessibilityGrant grant = AccessibilityGrant::bySession;
    mutable int requests = 0;
};

}  // namespace kavra::test
