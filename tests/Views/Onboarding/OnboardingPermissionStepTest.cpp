/*
 * Follows the permission page through its states: waiting with a check every two seconds, the
 * instruction card after Check Again or where nothing is offered, and the badge once the
 * permission is granted. Tests set the fake trust, reach the page through enter(), let time pass
 * with advance() or rest(), and compare the view model's running count of checks with a value
 * taken earlier. Visibility goes through shown(), and the card's text through instructions().
 */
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
    // Sets the trust before the page appears, so that the page finds it on entry. A window that is
    // already open is reused, so a test that wants a fresh walkthrough resets the window first.
    OnboardingPermissionStep& enter(bool trusted) {
        trust->trusted = trusted;
        if (!window) showWalkthrough();
        goTo(OnboardingStep::permissions);
        auto* step = qobject_cast<OnboardingPermissionStep*>(page());
        EXPECT_NE(step, nullptr);
        return *step;
    }
    qint64 checks() { return viewModel().permissionCheckCount(); }
    // A widget not built yet counts as hidden, and so does one whose parent or window is hidden.
    static bool shown(QWidget* widget) { return widget && widget->isVisible(); }
    // The card's numbered lines, in order, without their numbers.
    static QStringList instructions(const OnboardingPermissionStep& step) {
        QStringList lines;
        for (const QLabel* label : step.instructionsCard()->findChildren<QLabel*>()) {
            const QString text = label->text();
            // Row numbers are recognised by form: two characters ending in a dot, as "1.". A tenth
            // row's "10." has three and would come through as a line.
            if (text.isEmpty() || text == QStringLiteral("Manual Setup") ||
                (text.size() == 2 && text.endsWith(QLatin1Char('.'))))
                continue;
            lines << text;
        }
        return lines;
    }
};

TEST_F(OnboardingPermissionStepTest, WhileMissingItChecksOnceEveryTwoSeconds) {
    // Entered 1.5 s ago (the walk to the page rests that long).
    OnboardingPermissionStep& step = enter(false);
    const qint64 start = checks();
    // 1.5 s + 0.4 s is 1.9 s after entry, just short of the first check; the next 0.2 s cross the
    // 2 s mark.
    advance(400ms);
    EXPECT_EQ(checks(), start);
    advance(200ms);
    EXPECT_EQ(checks(), start + 1);
    // Each round looks 0.1 s before and 0.1 s after a mark: round 2 at 3.9 s and 4.1 s, round 4 at
    // 7.9 s and 8.1 s, so an early, late or doubled check would show.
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
        // Both rounds give one more check. At 3.6 s after entry the 2 s check has run, found the
        // grant and ended the polling; otherwise the 4 s check would be counted in the 10 s that
        // follow.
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
// what asks: at its appearance, and again at each Check Again. A refusal is
// the permission not granted; the next request may be granted.
TEST_F(OnboardingPermissionStepTest, ThePageAsksTheDesktopForThePermissionAgainAfterARefusal) {
    trust->grant = AccessibilityGrant::askedByDesktop;
    OnboardingPermissionStep& step = enter(false);
    rest();
    EXPECT_EQ(trust->requests, 1);
    // Refused: the page keeps waiting, as for any missing permission.
    advance(4000ms);
    EXPECT_FALSE(viewModel().accessibilityGranted());
    EXPECT_TRUE(shown(step.checkAgainButton()));
    EXPECT_FALSE(shown(step.grantedBadge()));
    EXPECT_TRUE(step.isPolling());

    // The count reaches 2 only with this click, so the checks during the 4 s above asked for
    // nothing: a tick looks at the permission, a click also requests it.
    step.checkAgainButton()->click();
    rest();
    EXPECT_EQ(trust->requests, 2);
    ASSERT_TRUE(shown(step.instructionsCard()));
    EXPECT_EQ(instructions(step).first(),
              QStringLiteral("When your desktop asks, allow Kavra Clipboard Manager to control the keyboard"));

    // Allowed this time: the next tick finds it.
    trust->trusted = true;
    advance(2100ms);
    EXPECT_TRUE(shown(step.grantedBadge()));
    EXPECT_FALSE(shown(step.instructionsCard()));
    EXPECT_FALSE(step.isPolling());
}

// The card says what grants the permission on this desktop; where nothing is
// offered it says so at once, without a Check Again.
TEST_F(OnboardingPermissionStepTest, TheCardSaysWhatGrantsThePermissionOnThisDesktop) {
    const struct {
        AccessibilityGrant grant;
        bool shownAtOnce;
        QStringList lines;
    } cases[] = {
        {AccessibilityGrant::bySession,
         false,
         {"Log out and choose an X11 (Xorg) desktop at the login screen",
          "Make sure the X server offers the XTEST extension (it is on by default)",
          "Start Kavra Clipboard Manager again", "Return here and click 'Check Again'"}},
        {AccessibilityGrant::askedByDesktop,
         false,
         {"When your desktop asks, allow Kavra Clipboard Manager to control the keyboard",
          "If you dismissed the request, click 'Check Again' to be asked again",
          "Without it, paste the chosen clip yourself with Ctrl+V"}},
        {AccessibilityGrant::notOffered,
         true,
         {"Paste at the cursor is unavailable on this desktop", "Clips you choose in the sidebar stay on the clipboard",
          "Paste them into your app with Ctrl+V"}},
    };
    makeOpenPlainModel();
    for (const auto& [grant, shownAtOnce, lines] : cases) {
        SCOPED_TRACE(static_cast<int>(grant));
        window.reset();
        model->setShowOnboarding(false);
        trust->grant = grant;
        OnboardingPermissionStep& step = enter(false);
        EXPECT_EQ(shown(step.instructionsCard()), shownAtOnce);
        EXPECT_TRUE(shown(step.skipButton()));
        // Pressed in the notOffered round too, where the card is already up; the press must leave
        // the same lines in place.
        step.checkAgainButton()->click();
        rest();
        ASSERT_TRUE(shown(step.instructionsCard()));
        EXPECT_EQ(instructions(step), lines);
        EXPECT_EQ(step.instructionsCard()->graphicsEffect(), nullptr);
        EXPECT_GE(page()->height(), page()->sizeHint().height());
    }
}

// A portal found missing only when asked: the card tells so at the next check.
TEST_F(OnboardingPermissionStepTest, ADesktopThatTurnsOutToOfferNothingSaysSoAtTheNextCheck) {
    trust->grant = AccessibilityGrant::askedByDesktop;
    OnboardingPermissionStep& step = enter(false);
    EXPECT_FALSE(shown(step.instructionsCard()));
    // Changed under a page that is already showing, with no press of Check Again: the timed check
    // alone must bring up the card.
    trust->grant = AccessibilityGrant::notOffered;
    advance(2100ms);
    ASSERT_TRUE(shown(step.instructionsCard()));
    EXPECT_EQ(instructions(step).first(), QStringLiteral("Paste at the cursor is unavailable on this desktop"));
    EXPECT_EQ(viewModel().accessibilityGrant(), AccessibilityGrant::notOffered);
    // A permission that is not offered is still missing, so the checks go on.
    EXPECT_TRUE(step.isPolling());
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
    // A lower bound: the two presses account for two checks, and timed ones may come on top during
    // the rest.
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
    // The skip destroys the page, so first must not be used after it; the guarded pointer turns
    // null and shows that the page is really gone.
    QPointer<OnboardingPage> left = &first;
    first.skipButton()->click();
    rest();
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::searchTutorial);
    EXPECT_EQ(livePages(), 1);
    EXPECT_TRUE(left.isNull());
    const qint64 afterLeaving = checks();
    // Three polling intervals: a timer left by the destroyed page would add checks here.
    advance(6000ms);
    EXPECT_EQ(checks(), afterLeaving);

    barButton("OnboardingBackButton")->click();
    rest();
    // Going back builds a new page, so the card opened before the skip is closed again and polling
    // starts anew.
    auto* again = qobject_cast<OnboardingPermissionStep*>(page());
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(shown(again->instructionsCard()));
    EXPECT_TRUE(again->isPolling());
}

TEST_F(OnboardingPermissionStepTest, RepeatedShowEventsAndAHideLeaveNoCheckBehind) {
    OnboardingPermissionStep& step = enter(false);
    // Show events with no hide in between: each must not start a polling timer of its own, which a
    // single hide might then leave running.
    QShowEvent show;
    QCoreApplication::sendEvent(&step, &show);
    QCoreApplication::sendEvent(&step, &show);
    window->hide();
    window->show();
    settle();
    window->hide();
    settle();
    // Counted after the last hide, so nothing may be added in the five intervals that follow.
    const qint64 start = checks();
    advance(10'000ms);
    EXPECT_EQ(checks(), start);
    EXPECT_FALSE(step.isPolling());
    EXPECT_EQ(step.pendingTimerCount(), 0);
}

}  // namespace
}  // namespace kavra
