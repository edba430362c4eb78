#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The multi-select tutorial of the walkthrough (for now its title only). Main thread.
class OnboardingMultiSelectStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingMultiSelectStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
