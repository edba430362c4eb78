#include "Views/Onboarding/OnboardingSearchTutorialStep.h"

#include "Application/LanguageManager.h"
#include "Views/Components/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

OnboardingSearchTutorialStep::OnboardingSearchTutorialStep(const OnboardingPageEnvironment& environment,
                                                           QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingSearchTutorialStep"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(makeOnboardingLabel(localized(QStringLiteral("Instant Search")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, this));
}

}  // namespace kavra
