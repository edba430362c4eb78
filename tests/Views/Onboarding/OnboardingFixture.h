#pragma once

// The walkthrough in a main window over the real model on a scratch store and
// preferences, the manual clock, a scripted trust check and logged sounds.

#include "Views/MainWindowFixture.h"
#include "fakes/FakeAccessibilityPermission.h"

#include "Models/OnboardingState.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Onboarding/OnboardingView.h"

#include <QAbstractButton>
#include <QPushButton>

#include <chrono>

namespace kavra::test {

class OnboardingTest : public MainWindowTest {
protected:
    // Shows the main window on the walkthrough (a reopened one when asked).
    MainWindow& showWalkthrough(bool reopened = false) {
        if (!model) makeOpenPlainModel();
        if (reopened)
            model->reopenOnboarding();
        else
            model->setShowOnboarding(true);
        window = std::make_unique<MainWindow>(
            *model, MainWindowOptions{.appearance = appearance, .actions = {}, .accessibility = trust});
        window->resize(960, 720);
        window->show();
        settle();
        return *window;
    }

    OnboardingView* view() const {
        if (!window || !window->contentView()) return nullptr;
        return qobject_cast<OnboardingView*>(window->contentView()->currentScreenWidget());
    }
    OnboardingViewModel& viewModel() const { return view()->viewModel(); }
    OnboardingPage* page() const { return view()->currentPage(); }

    // Moves the manual clock and lets the events run.
    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        settle();
    }
    // Lets every entrance and change of page come to rest.
    void rest() { advance(std::chrono::milliseconds(1500)); }

    QPushButton* barButton(const char* name) const {
        return view()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void goTo(OnboardingStep step) {
        while (viewModel().currentStep() != step) {
            if (rawValue(viewModel().currentStep()) < rawValue(step))
                viewModel().nextStep();
            else
                viewModel().previousStep();
        }
        rest();
    }
    // Pages of the walkthrough alive now (one not yet deleted included).
    int livePages() const {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return static_cast<int>(window->findChildren<OnboardingPage*>().size());
    }

    std::shared_ptr<FakeAccessibilityPermission> trust = std::make_shared<FakeAccessibilityPermission>();
};

}  // namespace kavra::test
