#pragma once

#include "Views/Onboarding/OnboardingPage.h"

class QAbstractButton;

namespace kavra {

// The instructions card shown after a "Check Again" that still finds no
// trust: what grants it on this desktop, in four numbered rows. Main thread.
class ManualInstructionsView final : public QWidget {
    Q_OBJECT

public:
    explicit ManualInstructionsView(const Theme& theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
};

// The second page: whether the process may synthesize input (XTEST), checked
// every 2 seconds while shown and on "Check Again"; the instructions card
// after an unsuccessful "Check Again"; "Skip for Now" moves on. A grant turns
// the icon green and shows the badge instead of the buttons. Main thread.
class OnboardingPermissionStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingPermissionStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    // The page's parts, for tests; the card and badge are null until shown.
    QAbstractButton* checkAgainButton() const { return checkAgain_; }
    QAbstractButton* skipButton() const { return skip_; }
    QWidget* instructionsCard() const { return card_; }
    QWidget* grantedBadge() const { return badge_; }
    bool isPolling() const { return pollTimer_.isPending(); }

protected:
    void pageAppeared() override;
    void pageDisappeared() override;

private:
    void startPolling();
    void stopPolling();
    void checkAgain();
    void updateActions();

    QWidget* icon_ = nullptr;
    QWidget* texts_ = nullptr;
    QWidget* actions_ = nullptr;
    QWidget* waiting_ = nullptr;
    QAbstractButton* checkAgain_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    QWidget* cardSlot_ = nullptr;
    ManualInstructionsView* card_ = nullptr;
    QWidget* badge_ = nullptr;
    bool showInstructions_ = false;
    bool shownGranted_ = false;
    RepeatingTimer pollTimer_;
};

}  // namespace kavra
