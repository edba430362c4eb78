/*
 * Pins the numbering of the onboarding steps and the way the view model moves through them. The
 * model is built on a fake permission object that the tests keep a pointer to, so they can change
 * the answer between checks. Moves are observed both through the getters and through counters
 * attached to the change signals, which also reveals a notification sent without a real change.
 */
#include "Models/OnboardingState.h"

#include "fakes/FakeAccessibilityPermission.h"

#include <gtest/gtest.h>

#include <QObject>

namespace kavra {
namespace {

using test::FakeAccessibilityPermission;

TEST(OnboardingStepTest, RawValuesOrderAndEnds) {
    // An assertion rather than an expectation, because the loop below indexes the list up to 7.
    ASSERT_EQ(allOnboardingSteps.size(), 8u);
    for (int raw = 0; raw < 8; ++raw) {
        // Both directions are checked: position 3 in the list must have raw value 3, and raw value
        // 3 must give back that same step.
        EXPECT_EQ(rawValue(allOnboardingSteps[static_cast<std::size_t>(raw)]), raw);
        EXPECT_EQ(onboardingStep(raw), allOnboardingSteps[static_cast<std::size_t>(raw)]);
    }
    EXPECT_EQ(onboardingStep(7), OnboardingStep::sidebarBehavior);
    EXPECT_EQ(onboardingStep(8), std::nullopt);
    EXPECT_EQ(onboardingStep(-1), std::nullopt);
    EXPECT_TRUE(isFirst(OnboardingStep::welcome));
    EXPECT_TRUE(isLast(OnboardingStep::sidebarBehavior));
    for (int raw = 1; raw <= 6; ++raw) {
        const OnboardingStep step = *onboardingStep(raw);
        EXPECT_FALSE(isFirst(step) || isLast(step)) << raw;
    }
    EXPECT_EQ(opposite(Edge::leading), Edge::trailing);
    EXPECT_EQ(opposite(Edge::top), Edge::bottom);
}

TEST(OnboardingViewModelTest, StartsOnWelcomeAfterOneTrustCheck) {
    for (bool trusted : {false, true}) {
        auto trust = std::make_shared<FakeAccessibilityPermission>();
        trust->trusted = trusted;
        OnboardingViewModel model(trust);
        EXPECT_EQ(model.currentStep(), OnboardingStep::welcome);
        EXPECT_EQ(model.animationDirection(), Edge::trailing);
        // Construction itself performs one check. Two explicit checks later the count is 3, so
        // reading the granted flag in between does not ask again.
        EXPECT_EQ(model.permissionCheckCount(), 1);
        EXPECT_EQ(model.accessibilityGranted(), trusted);

        // The model shares this object, so the flipped answer is seen at its next check. The
        // second flip shows that a grant can be withdrawn as well as given.
        trust->trusted = !trusted;
        EXPECT_EQ(model.checkAccessibility(), !trusted);
        trust->trusted = trusted;
        EXPECT_EQ(model.checkAccessibility(), trusted);
        EXPECT_EQ(model.permissionCheckCount(), 3);
        EXPECT_EQ(model.accessibilityGranted(), trusted);
    }
}

TEST(OnboardingViewModelTest, MovesOneStepAtATimeAndStopsAtTheEnds) {
    auto trust = std::make_shared<FakeAccessibilityPermission>();
    OnboardingViewModel model(trust);
    int stepChanges = 0;
    int directionChanges = 0;
    // Connected without a context object, the lambdas run directly inside the emitting call. The
    // counters are therefore current as soon as a move returns, with no event loop.
    QObject::connect(&model, &OnboardingViewModel::currentStepChanged, [&] { ++stepChanges; });
    QObject::connect(&model, &OnboardingViewModel::animationDirectionChanged, [&] { ++directionChanges; });

    model.previousStep();
    EXPECT_EQ(model.currentStep(), OnboardingStep::welcome);
    EXPECT_EQ(model.animationDirection(), Edge::trailing);
    EXPECT_EQ(stepChanges + directionChanges, 0);

    // Eight steps are seven moves apart, hence seven step signals.
    for (int i = 0; i < 7; ++i) model.nextStep();
    EXPECT_EQ(model.currentStep(), OnboardingStep::sidebarBehavior);
    EXPECT_EQ(stepChanges, 7);
    model.previousStep();
    EXPECT_EQ(model.animationDirection(), Edge::leading);
    EXPECT_EQ(model.currentStep(), OnboardingStep::hotkeySetup);
    model.nextStep();
    EXPECT_EQ(model.animationDirection(), Edge::trailing);
    // On the last step nothing changes, not even the direction.
    model.previousStep();
    model.nextStep();
    // Reset only after the moves above, so that the counters see nothing but the refused move.
    directionChanges = 0;
    stepChanges = 0;
    model.nextStep();
    EXPECT_EQ(model.currentStep(), OnboardingStep::sidebarBehavior);
    EXPECT_EQ(stepChanges + directionChanges, 0);

    OnboardingViewModel second(trust);
    second.nextStep();
    second.previousStep();
    EXPECT_EQ(second.currentStep(), OnboardingStep::welcome);
    // Back on the first step the direction is leading, while a fresh model there has trailing. It
    // records the last move made, not the position.
    EXPECT_EQ(second.animationDirection(), Edge::leading);
}

}  // namespace
}  // namespace kavra
