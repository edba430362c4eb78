/*
 * Tests the frame around the pages: the button bar, the step dots, the sliding change of pages,
 * rebuilding after a language change, completion, key presses and leftover timers. Clicks go
 * through the bar and change the view model's step at once, while the page on screen follows on
 * the manual clock, so the tests compare both. rest() lets movements finish before a count or a
 * new action, and a shorter advance() stops in the middle of one. Pages and buttons are looked up
 * again after each move or rebuild, as old pointers may belong to a page that is gone.
 */
#include "Views/Onboarding/OnboardingFixture.h"

#include "Models/LanguageManager.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/ResultsController.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;

class OnboardingViewTest : public test::OnboardingTest {};

TEST_F(OnboardingViewTest, TheBarAndTheDotsFollowEachOfTheEightSteps) {
    showWalkthrough();
    const Theme theme = content().activeTheme();
    // Indexed by the step's raw value, so the names have to stay in the order of the steps.
    const char* pages[] = {"OnboardingWelcomeStep",        "OnboardingPermissionStep",
                           "OnboardingSearchTutorialStep", "OnboardingNavigationTutorialStep",
                           "OnboardingMultiSelectStep",    "OnboardingSoundStep",
                           "OnboardingHotkeyStep",         "OnboardingSidebarBehaviorStep"};
    for (OnboardingStep step : allOnboardingSteps) {
        SCOPED_TRACE(rawValue(step));
        goTo(step);
        EXPECT_EQ(page()->objectName(), QString::fromLatin1(pages[rawValue(step)]));
        EXPECT_EQ(barButton("OnboardingBackButton")->isVisible(), !isFirst(step));
        EXPECT_EQ(barButton("OnboardingNextButton")->isVisible(), !isLast(step));
        EXPECT_EQ(barButton("OnboardingCompleteButton")->isVisible(), isLast(step));
        // No default button: Return reaches only the focused one.
        for (QPushButton* button : view()->findChildren<QPushButton*>())
            EXPECT_FALSE(button->isDefault() && !button->hasFocus()) << button->objectName().toStdString();
        OnboardingStepIndicator* dots = view()->stepIndicator();
        EXPECT_EQ(dots->objectName(), QStringLiteral("OnboardingStepIndicator"));
        // Passed dots keep the accent colour, but only the current one is large: on the third step
        // three dots are accented and one of them measures 12.
        for (OnboardingStep dot : allOnboardingSteps) {
            EXPECT_EQ(dots->dotDiameter(dot), dot == step ? 12.0 : 8.0);
            EXPECT_EQ(dots->dotColor(dot).rgba(),
                      (rawValue(dot) <= rawValue(step) ? theme.accent : theme.border).rgba());
        }
    }
    EXPECT_GE(view()->minimumWidth(), 700);
    EXPECT_GE(view()->minimumHeight(), 550);
}

TEST_F(OnboardingViewTest, TheNewPageSlidesInFromTheDirectionAndSettlesAlone) {
    showWalkthrough();
    rest();
    barButton("OnboardingNextButton")->click();
    advance(100ms);
    // The step changes with the click; only the page is still on its way.
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::permissions);
    EXPECT_TRUE(view()->isTransitionRunning());
    // Going forward the page comes from the right, so x falls to 0; going back it starts left of
    // 0.
    EXPECT_GT(page()->x(), 0);
    advance(900ms);
    EXPECT_EQ(page()->x(), 0);
    EXPECT_EQ(page()->graphicsEffect(), nullptr);
    EXPECT_FALSE(view()->isTransitionRunning());
    // The page that was left has to be removed, not just covered.
    EXPECT_EQ(livePages(), 1);

    barButton("OnboardingBackButton")->click();
    advance(100ms);
    EXPECT_LT(page()->x(), 0);
    EXPECT_EQ(page()->objectName(), QStringLiteral("OnboardingWelcomeStep"));
    advance(900ms);
    EXPECT_EQ(page()->x(), 0);
    EXPECT_EQ(page()->graphicsEffect(), nullptr);
    EXPECT_EQ(livePages(), 1);
}

TEST_F(OnboardingViewTest, AMoveDuringAnotherEndsOnTheStepChosenLast) {
    showWalkthrough();
    rest();
    // The three clicks go from welcome to permissions, on to search and back to permissions, each
    // 60 ms after the last and so while a slide is still running.
    barButton("OnboardingNextButton")->click();
    advance(60ms);
    barButton("OnboardingNextButton")->click();
    advance(60ms);
    barButton("OnboardingBackButton")->click();
    advance(1000ms);
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::permissions);
    EXPECT_EQ(page()->objectName(), QStringLiteral("OnboardingPermissionStep"));
    EXPECT_EQ(page()->x(), 0);
    EXPECT_EQ(page()->graphicsEffect(), nullptr);
    EXPECT_EQ(livePages(), 1);
}

TEST_F(OnboardingViewTest, ALanguageChangeRebuildsTheWalkthroughOnTheSameStep) {
    showWalkthrough();
    goTo(OnboardingStep::hotkeySetup);
    // The address is kept to show that only the view is rebuilt. The view model survives, and the
    // current step with it.
    OnboardingViewModel* kept = &viewModel();
    model->setAppLanguage(AppLanguage::japanese);
    settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(&viewModel(), kept);
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::hotkeySetup);
    EXPECT_EQ(page()->objectName(), QStringLiteral("OnboardingHotkeyStep"));
    EXPECT_EQ(barButton("OnboardingNextButton")->text(), QStringLiteral("次へ"));
    model->setAppLanguage(AppLanguage::english);
    settle();
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::hotkeySetup);
}

TEST_F(OnboardingViewTest, GetStartedCompletesOnceAndAReopenedWalkthroughStartsAfresh) {
    showWalkthrough();
    goTo(OnboardingStep::sidebarBehavior);
    QPushButton* done = barButton("OnboardingCompleteButton");
    done->click();
    settle();
    EXPECT_FALSE(model->showOnboarding());
    EXPECT_TRUE(model->showModePicker());
    EXPECT_EQ(window->onboardingViewModel(), nullptr);

    // The first completion opened the picker and may have logged login item calls. Both are
    // cleared so that the checks at the end see only what the reopened walkthrough does.
    model->setShowModePicker(false);
    loginItems->calls.clear();
    model->reopenOnboarding();
    settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::welcome);
    goTo(OnboardingStep::sidebarBehavior);
    // A double click: the second press reaches a walkthrough already done.
    QPushButton* again = barButton("OnboardingCompleteButton");
    again->click();
    // Pressed before settle() runs, so the button still exists although the first click has
    // already completed the walkthrough.
    again->click();
    settle();
    EXPECT_FALSE(model->showOnboarding());
    // Unlike the first completion, finishing a reopened walkthrough neither brings up the mode
    // picker nor touches the login item.
    EXPECT_FALSE(model->showModePicker());
    EXPECT_FALSE(model->isOnboardingReopen());
    EXPECT_TRUE(loginItems->calls.empty());
}

TEST_F(OnboardingViewTest, OnAReopenedWalkthroughSpaceAndReturnPressTheFocusedButton) {
    makeOpenPlainModel();
    for (int i = 0; i < 3; ++i) {
        // Each copy is recorded on a pool thread and waited for before the next starts, so the
        // clips are stored in order, with createdAt rising by one.
        QThreadPool::globalInstance()->start([this, i] {
            model->store()->recordCopy({.text = QStringLiteral("clip %1").arg(i), .createdAt = 1'700'000'000'000 + i});
        });
        QThreadPool::globalInstance()->waitForDone();
    }
    model->refreshRecentResultsForActiveSurfaces();
    // The results arrive later through the event loop. Without clips behind the walkthrough, a key
    // that leaked through would have nothing to preview or select.
    QTRY_VERIFY(!model->mainResults().searchResults().isEmpty());
    showWalkthrough(true);
    rest();
    const auto selection = content().selectedIndex();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        QPushButton* next = barButton("OnboardingNextButton");
        next->setFocus();
        const OnboardingStep before = viewModel().currentStep();
        // Sent to the window, not to the button, so the key takes the same path through the
        // window's key handling as a real press.
        QTest::keyClick(window->windowHandle(), key);
        settle();
        // Exactly one step for each key; a press handled twice would move two.
        EXPECT_EQ(rawValue(viewModel().currentStep()), rawValue(before) + 1) << key;
        rest();
    }
    EXPECT_FALSE(content().previewItem().has_value());
    EXPECT_EQ(content().selectedIndex(), selection);
}

TEST_F(OnboardingViewTest, OnlyTheCurrentPagesTimersRemainAfterWalkingHidingAndLanguageChanges) {
    showWalkthrough();
    rest();
    ASSERT_EQ(page()->pendingTimerCount(), 0);
    // The page holds no timer here, so this is what the rest of the window keeps on the clock.
    const int baseline = clock->pendingCount();
    const auto visit = [&](OnboardingStep step) {
        goTo(step);
        window->hide();
        settle();
        window->show();
        rest();
    };
    // Each round visits the steps forward and backward, 32 visits in all, each with a hide and a
    // show. A timer left behind by any of them would raise the final count.
    for (int round = 0; round < 2; ++round) {
        for (OnboardingStep step : allOnboardingSteps) visit(step);
        for (auto step = allOnboardingSteps.rbegin(); step != allOnboardingSteps.rend(); ++step) visit(*step);
    }
    model->setAppLanguage(AppLanguage::japanese);
    settle();
    model->setAppLanguage(AppLanguage::english);
    settle();
    goTo(OnboardingStep::permissions);
    EXPECT_EQ(livePages(), 1);
    // The permission page polls: its one timer is all that is left.
    EXPECT_EQ(page()->pendingTimerCount(), 1);
    EXPECT_EQ(clock->pendingCount(), baseline + 1);
    goTo(OnboardingStep::welcome);
    EXPECT_EQ(clock->pendingCount(), baseline);
}

TEST_F(OnboardingViewTest, TenClicksInOneTurnOnATileOrOnSkipEndClean) {
    showWalkthrough();
    rest();
    const qint64 token = LanguageManager::shared().refreshToken();
    auto* tile = view()->findChild<QAbstractButton*>(QStringLiteral("OnboardingLanguageButton_japanese"));
    ASSERT_NE(tile, nullptr);
    for (int i = 0; i < 10; ++i) tile->click();
    // The first click changes the language and the other nine find it already set, so only one
    // refresh happens. The tile is used for all ten clicks, so the rebuild must not destroy it
    // before the loop ends.
    EXPECT_EQ(LanguageManager::shared().refreshToken(), token + 1);
    rest();
    EXPECT_EQ(livePages(), 1);
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::welcome);

    goTo(OnboardingStep::permissions);
    QAbstractButton* skip = nullptr;
    // Looked up by its localized text, since the walkthrough is in Japanese by now.
    for (QAbstractButton* button : page()->findChildren<QAbstractButton*>())
        if (button->text() == localized(QStringLiteral("Skip for Now"))) skip = button;
    ASSERT_NE(skip, nullptr);
    for (int i = 0; i < 10; ++i) skip->click();
    rest();
    // One step past permissions: the nine further clicks on the page being left must not skip more
    // steps.
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::searchTutorial);
    EXPECT_EQ(livePages(), 1);
    // The language manager is shared, so the language is set back at the end.
    model->setAppLanguage(AppLanguage::english);
}

}  // namespace
}  // namespace kavra
