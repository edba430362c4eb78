#include "Views/Onboarding/OnboardingPermissionStep.h"

#include "Application/LanguageManager.h"
#include "Views/Components/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

OnboardingPermissionStep::OnboardingPermissionStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingPermissionStep"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(makeOnboardingLabel(localized(QStringLiteral("Accessibility Permission")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, this));
}

}  // namespace kavra
