#pragma once

#include "Platform/AccessibilityPermission.h"

namespace kavra {

// Trusted when Qt runs on an X server with the XTest extension (read from
// Qt's own connection; without it, not trusted). Main thread.
class X11AccessibilityPermission final : public AccessibilityPermission {
public:
    bool isTrusted() const override;
};

}  // namespace kavra
