#pragma once

#include "Views/Onboarding/OnboardingPage.h"

namespace kavra {

// The sidebar behaviour and layout page of the walkthrough (for now its title only). Main thread.
class OnboardingSidebarBehaviorStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingSidebarBehaviorStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
};

}  // namespace kavra
