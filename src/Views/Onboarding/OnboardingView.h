#pragma once

#include "Models/OnboardingState.h"
#include "ViewModels/Theme.h"
#include "Views/Components/Animation.h"
#include "Views/Onboarding/OnboardingPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace kavra {

class AppModel;

// The page of a step, new, owned by `parent`. Main thread.
OnboardingPage* makeOnboardingPage(OnboardingStep step, const OnboardingPageEnvironment& environment, QWidget* parent);

// The dots over the walkthrough: one per step, 12 points for the current step
// and 8 for the others, accent up to the current step and border colour
// after it; size and colour follow a change of step with a spring. Main thread.
class OnboardingStepIndicator final : public QWidget {
    Q_OBJECT

public:
    OnboardingStepIndicator(TimerSource& timers, OnboardingStep currentStep, Theme theme, QWidget* parent = nullptr);

    void setCurrentStep(OnboardingStep step);
    void setTheme(Theme theme);
    OnboardingStep currentStep() const { return current_; }
    // What a dot shows now (mid-change: between its two looks).
    double dotDiameter(OnboardingStep step) const;
    QColor dotColor(OnboardingStep step) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    OnboardingStep previous_;
    OnboardingStep current_;
    double progress_ = 1.0;
    Animator animator_;
};

// The walkthrough's bar: "Back" (or an 80-point space on the first step),
// then "Next" (or "Get Started" on the last step). No default button. Main thread.
class OnboardingNavigationBar final : public QWidget {
    Q_OBJECT

public:
    OnboardingNavigationBar(OnboardingViewModel& viewModel, std::function<void()> onComplete,
                            QWidget* parent = nullptr);

    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* completeButton() const { return complete_; }
    // Redraws the symbols in the palette's colours.
    void updateSymbols();

private:
    void update(OnboardingStep step);

    OnboardingViewModel& viewModel_;
    QPushButton* back_ = nullptr;
    QWidget* backSpace_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* complete_ = nullptr;
};

// The walkthrough as the main window shows it: the step indicator, the
// current step's page, and the navigation bar, on the theme's background,
// at least 700 by 550. Only the current page exists: a change of step makes
// the new page and slides it in from the view model's direction while a
// picture of the old one leaves (the old page goes with deleteLater); a change
// started during another ends on the step chosen last. A change of theme
// builds the page anew. The view model outlives the view (the main window
// keeps it across language changes). Main thread.
class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    OnboardingView(AppModel& model, OnboardingViewModel& viewModel, Theme theme, std::function<void()> onComplete,
                   QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingViewModel& viewModel() const { return viewModel_; }
    OnboardingPage* currentPage() const { return page_; }
    OnboardingStepIndicator* stepIndicator() const { return indicator_; }
    OnboardingNavigationBar* navigationBar() const { return bar_; }
    // Whether a change of page is still moving.
    bool isTransitionRunning() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class StepArea;

    void showStep(bool animated);
    OnboardingPageEnvironment environment() const;

    AppModel& model_;
    OnboardingViewModel& viewModel_;
    Theme theme_;
    std::function<void()> onComplete_;
    OnboardingStepIndicator* indicator_ = nullptr;
    OnboardingNavigationBar* bar_ = nullptr;
    StepArea* area_ = nullptr;
    QPointer<OnboardingPage> page_;
};

}  // namespace kavra
