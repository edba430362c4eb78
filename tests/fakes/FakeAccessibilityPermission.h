#pragma once

#include "Platform/AccessibilityPermission.h"

namespace kavra::test {

// Answers with the scripted trust.
class FakeAccessibilityPermission final : public AccessibilityPermission {
public:
    bool isTrusted() const override { return trusted; }
    bool isOffered() const override { return offered; }
    void requestAccess() const override { ++requests; }
    bool trusted = true;
    bool offered = true;
    mutable int requests = 0;
};

}  // namespace kavra::test
