#pragma once

#include "Platform/SystemAppearance.h"

namespace kavra::test {

// The desktop's reported scheme, set by the test.
class FakeSystemAppearance final : public SystemAppearance {
public:
    ColorScheme colorScheme() const override { return scheme; }
    void report(ColorScheme next) {
        if (next == scheme) return;
        scheme = next;
        emit colorSchemeChanged();
    }

    ColorScheme scheme = ColorScheme::light;
};

}  // namespace kavra::test
