#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The accessibility permission page of the walkthrough (for now its title only). Main thread.
class OnboardingPermissionStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingPermissionStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
