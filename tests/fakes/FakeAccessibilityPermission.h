#pragma once

#include "Platform/AccessibilityPermission.h"

namespace kavra::test {

// Answers with the scripted trust.
class FakeAccessibilityPermission final : public AccessibilityPermission {
public:
    bool isTrusted() const override { return trusted; }
    bool isOffered() const override { return offered; }
    bool trusted = true;
    bool offered = true;
};

}  // namespace kavra::test
