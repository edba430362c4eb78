#pragma once

#include "Platform/AccessibilityPermission.h"

namespace kavra::test {

// Answers with the scripted trust.
class FakeAccessibilityPermission final : public AccessibilityPermission {
public:
    bool isTrusted() const override { return trusted; }
    bool trusted = true;
};

}  // namespace kavra::test
