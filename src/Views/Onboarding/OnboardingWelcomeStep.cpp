#include "Views/Onboarding/OnboardingWelcomeStep.h"

#include "Application/LanguageManager.h"
#include "Views/Components/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

OnboardingWelcomeStep::OnboardingWelcomeStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingWelcomeStep"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(makeOnboardingLabel(localized(QStringLiteral("Welcome to Kavra")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, this));
}

}  // namespace kavra
