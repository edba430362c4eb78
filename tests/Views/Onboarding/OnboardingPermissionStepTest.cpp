#include "Views/Onboarding/OnboardingFixture.h"

#include "Views/Onboarding/OnboardingPermissionStep.h"

#include <QLabel>
#include <QPointer>
#include <QShowEvent>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;

class OnboardingPermissionStepTest : public test::OnboardingTest {
protected:
    OnboardingPermissionStep& enter(bool trusted) {
        trust->trusted = trusted;
        if (!window) showWalkthrough();
        goTo(OnboardingStep::permissions);
        auto* step = qobject_cast<OnboardingPermissionStep*>(page());
        EXPECT_NE(step, nullptr);
        return *step;
    }
    qint64 checks() { return viewModel().permissionCheckCount(); }
    static bool shown(QWidget* widget) { return widget && widget->isVisible(); }
};

TEST_F(OnboardingPermissionStepTest, WhileMissingItChecksOnceEveryTwoSeconds) {
    // Entered 1.5 s ago (the walk to the page rests that long).
    OnboardingPermissionStep& step = enter(false);
    const qint64 start = checks();
    advance(400ms);
    EXPECT_EQ(checks(), start);
    advance(200ms);
    EXPECT_EQ(checks(), start + 1);
    for (int tick = 2; tick <= 4; ++tick) {
        advance(1800ms);
        EXPECT_EQ(checks(), start + tick - 1);
        advance(200ms);
        EXPECT_EQ(checks(), start + tick);
    }
    EXPECT_TRUE(step.isPolling());
    EXPECT_TRUE(shown(step.checkAgainButton()));
    EXPECT_TRUE(shown(step.skipButton()));
    EXPECT_FALSE(shown(step.instructionsCard()));
    EXPECT_FALSE(shown(step.grantedBadge()));
}

TEST_F(OnboardingPermissionStepTest, AGrantAtEntryOrWhileShownShowsTheBadgeAndStopsChecking) {
    makeOpenPlainModel();
    for (bool atEntry : {true, false}) {
        SCOPED_TRACE(atEntry);
        window.reset();
        model->setShowOnboarding(false);
        OnboardingPermissionStep& step = enter(atEntry);
        EXPECT_EQ(shown(step.grantedBadge()), atEntry);
        EXPECT_EQ(shown(step.checkAgainButton()), !atEntry);
        trust->trusted = true;
        const qint64 start = checks();
        advance(2100ms);
        EXPECT_EQ(checks(), start + 1);
        EXPECT_TRUE(shown(step.grantedBadge()));
        EXPECT_FALSE(shown(step.checkAgainButton()));
        EXPECT_FALSE(shown(step.skipButton()));
        EXPECT_FALSE(step.isPolling());
        advance(10'000ms);
        EXPECT_EQ(checks(), start + 1);
        EXPECT_EQ(viewModel().currentStep(), OnboardingStep::permissions);
        EXPECT_EQ(step.grantedBadge()->graphicsEffect(), nullptr);
    }
}

// Where the desktop asks the user (the remote-desktop portal), the page is
// what asks: at its appearance, and again at each Check Again.
TEST_F(OnboardingPermissionStepTest, ThePageAsksTheDesktopForThePermission) {
    OnboardingPermissionStep& step = enter(false);
    rest();
    EXPECT_EQ(trust->requests, 1);
    step.checkAgainButton()->click();
    rest();
    EXPECT_EQ(trust->requests, 2);
}

TEST_F(OnboardingPermissionStepTest, CheckAgainShowsTheCardOnlyWhileMissing) {
    OnboardingPermissionStep& step = enter(false);
    const qint64 start = checks();
    step.checkAgainButton()->click();
    rest();
    ASSERT_TRUE(shown(step.instructionsCard()));
    QWidget* card = step.instructionsCard();
    EXPECT_EQ(card->graphicsEffect(), nullptr);
    EXPECT_LE(card->width(), 400);
    EXPECT_GE(card->height(), card->sizeHint().height());
    EXPECT_GT(card->height(), 100);
    // The page grows to hold it.
    EXPECT_GE(page()->height(), page()->sizeHint().height());
    step.checkAgainButton()->click();
    EXPECT_EQ(step.instructionsCard(), card);
    EXPECT_TRUE(shown(card));
    EXPECT_GE(checks(), start + 2);
    // The rows say what grants the trust here, numbered in a 20-point column.
    QStringList numbers;
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->text().endsWith(QLatin1Char('.')) && label->text().size() == 2) {
            numbers << label->text();
            EXPECT_EQ(label->width(), 20);
        }
    EXPECT_EQ(numbers, (QStringList{"1.", "2.", "3.", "4."}));
    EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("OpenSystemSettingsButton")).size(), 0);

    trust->trusted = true;
    step.checkAgainButton()->click();
    rest();
    EXPECT_TRUE(shown(step.grantedBadge()));
    EXPECT_FALSE(shown(step.instructionsCard()));
}

TEST_F(OnboardingPermissionStepTest, SkipMovesOnAndReEntryStartsAfresh) {
    OnboardingPermissionStep& first = enter(false);
    first.checkAgainButton()->click();
    QPointer<OnboardingPage> left = &first;
    first.skipButton()->click();
    rest();
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::searchTutorial);
    EXPECT_EQ(livePages(), 1);
    EXPECT_TRUE(left.isNull());
    const qint64 afterLeaving = checks();
    advance(6000ms);
    EXPECT_EQ(checks(), afterLeaving);

    barButton("OnboardingBackButton")->click();
    rest();
    auto* again = qobject_cast<OnboardingPermissionStep*>(page());
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(shown(again->instructionsCard()));
    EXPECT_TRUE(again->isPolling());
}

TEST_F(OnboardingPermissionStepTest, RepeatedShowEventsAndAHideLeaveNoCheckBehind) {
    OnboardingPermissionStep& step = enter(false);
    QShowEvent show;
    QCoreApplication::sendEvent(&step, &show);
    QCoreApplication::sendEvent(&step, &show);
    window->hide();
    window->show();
    settle();
    window->hide();
    settle();
    const qint64 start = checks();
    advance(10'000ms);
    EXPECT_EQ(checks(), start);
    EXPECT_FALSE(step.isPolling());
    EXPECT_EQ(step.pendingTimerCount(), 0);
}

}  // namespace
}  // namespace kavra
