#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The keyboard-navigation tutorial of the walkthrough (for now its title only). Main thread.
class OnboardingNavigationTutorialStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingNavigationTutorialStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
