#pragma once

// The walkthrough entered on one tutorial page, with the clock's origin at
// the page's appearance.

#include "Views/Onboarding/OnboardingFixture.h"

#include <chrono>

namespace kavra::test {

class OnboardingTutorialTest : public OnboardingTest {
protected:
    // Shows the walkthrough on the step before `step` and moves on to it;
    // the clock's origin is then the page's appearance.
    template <typename Page>
    Page* enter(OnboardingStep step) {
        showWalkthrough();
        goTo(static_cast<OnboardingStep>(rawValue(step) - 1));
        viewModel().nextStep();
        settle();
        origin = clock->monotonicMillis();
        auto* shown = qobject_cast<Page*>(page());
        EXPECT_NE(shown, nullptr);
        EXPECT_TRUE(shown && shown->isOnScreen());
        return shown;
    }
    // Moves the clock to `ms` after the page appeared.
    void at(std::int64_t ms) {
        const std::int64_t now = clock->monotonicMillis() - origin;
        ASSERT_GE(ms, now);
        advance(std::chrono::milliseconds(ms - now));
    }
    std::int64_t origin = 0;
};

}  // namespace kavra::test
