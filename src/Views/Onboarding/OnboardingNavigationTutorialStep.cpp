#include "Views/Onboarding/OnboardingNavigationTutorialStep.h"

#include "Application/LanguageManager.h"
#include "Views/Components/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

OnboardingNavigationTutorialStep::OnboardingNavigationTutorialStep(const OnboardingPageEnvironment& environment,
                                                                   QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingNavigationTutorialStep"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(makeOnboardingLabel(localized(QStringLiteral("Quick Navigation")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, this));
}

}  // namespace kavra
