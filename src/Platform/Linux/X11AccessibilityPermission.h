#pragma once

#include "Platform/AccessibilityPermission.h"

namespace kavra {

// Trusted when $DISPLAY is an X server with the XTest extension.
class X11AccessibilityPermission final : public AccessibilityPermission {
public:
    bool isTrusted() const override;
};

}  // namespace kavra
