#pragma once

#include "Platform/AccessibilityPermission.h"
#include "Views/Onboarding/OnboardingPage.h"

class QAbstractButton;

namespace kavra {

// The instructions card shown after a "Check Again" that still finds no
// trust: what grants it on this desktop, in numbered rows (the session's
// setup, the desktop's consent dialog, or Ctrl+V where nothing is offered).
// Main thread.
class ManualInstructionsView final : public QWidget {
    Q_OBJECT

public:
    ManualInstructionsView(const Theme& theme, AccessibilityGrant grant, QWidget* parent = nullptr);

    AccessibilityGrant grant() const { return grant_; }

    // Its size is fixed by its rows, whatever the width offered.
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
    AccessibilityGrant grant_;
};

// The second page: whether the process may synthesize input, checked every 2
// seconds while shown and on "Check Again"; where the desktop asks the user,
// asked on appearing and again at each "Check Again". The instructions card
// after an unsuccessful "Check Again", at once where nothing is offered;
// "Skip for Now" moves on. A grant turns the icon green and shows the badge
// instead of the buttons. Main thread.
class OnboardingPermissionStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingPermissionStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    // The page's parts, for tests; the badge is null until first shown.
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
    // A card for the way the permission is granted now, in place of the old.
    void updateCard();

    QWidget* icon_ = nullptr;
    QWidget* texts_ = nullptr;
    QWidget* actions_ = nullptr;
    QWidget* waiting_ = nullptr;
    QAbstractButton* checkAgain_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    ManualInstructionsView* card_ = nullptr;
    QWidget* badge_ = nullptr;
    bool showInstructions_ = false;
    bool shownGranted_ = false;
    RepeatingTimer pollTimer_;
};

}  // namespace kavra
