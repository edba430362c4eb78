#include "Views/Onboarding/OnboardingSidebarBehaviorStep.h"

#include "Application/LanguageManager.h"
#include "Views/Components/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavra {

OnboardingSidebarBehaviorStep::OnboardingSidebarBehaviorStep(const OnboardingPageEnvironment& environment,
                                                             QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingSidebarBehaviorStep"), parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(makeOnboardingLabel(localized(QStringLiteral("Sidebar Behavior")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, this));
}

}  // namespace kavra
