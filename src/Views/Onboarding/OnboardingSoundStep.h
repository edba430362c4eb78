#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The copy sound and login page of the walkthrough (for now its title only). Main thread.
class OnboardingSoundStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingSoundStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
