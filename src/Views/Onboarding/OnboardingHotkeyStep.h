#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The global hot-key page of the walkthrough (for now its title only). Main thread.
class OnboardingHotkeyStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingHotkeyStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
