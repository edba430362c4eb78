#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The welcome page: display language and the handling of clips marked sensitive of the walkthrough (for now its title
// only). Main thread.
class OnboardingWelcomeStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingWelcomeStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
