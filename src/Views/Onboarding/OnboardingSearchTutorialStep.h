#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The search tutorial of the walkthrough (for now its title only). Main thread.
class OnboardingSearchTutorialStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingSearchTutorialStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
