#include "Views/Onboarding/OnboardingMultiSelectStep.h"

#include "Application/LanguageManager.h"
#include "Views/Components/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

OnboardingMultiSelectStep::OnboardingMultiSelectStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingMultiSelectStep"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(makeOnboardingLabel(localized(QStringLiteral("Multi-Select")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, this));
}

}  // namespace kavra
