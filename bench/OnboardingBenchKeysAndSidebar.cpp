// The hot-key and sidebar pages' own phases: the hot-key page's CPU while its
// badge pulses is the common idle figure; here a recording started and
// cancelled until painted, and a 17-step drag of the sidebar width slider,
// each step including the sidebar manager's write and post.
#include "OnboardingBenchPhases.h"

#include "Views/Onboarding/OnboardingHotkeyStep.h"
#include "Views/Onboarding/OnboardingSidebarBehaviorStep.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/SidebarLayoutConfigurator.h"

#include <QPushButton>
#include <QSlider>

#include <cstdio>
#include <cstdlib>

using namespace kavra;
using namespace kavra::bench;

namespace {

template <typename Page>
Page& currentPage(OnboardingBenchContext& context) {
    auto* page = qobject_cast<Page*>(context.view().currentPage());
    if (!page) {
        std::fprintf(stderr, "onboarding bench: not on the expected page\n");
        std::exit(1);
    }
    return *page;
}

const bool hotkeyRecording = registerOnboardingBenchPhase(
    OnboardingStep::hotkeySetup, QStringLiteral("record"), [](OnboardingBenchContext& context) {
        auto& page = currentPage<OnboardingHotkeyStep>(context);
        std::vector<double> toggles;
        for (int i = 0; i < context.runs * 2; ++i)
            toggles.push_back(context.paintedAfter([&] { page.recordButton()->click(); }));
        context.report(OnboardingStep::hotkeySetup, QStringLiteral("record_toggle_painted_ms"), toggles, "ms");
    });

const bool sidebarWidthDrag = registerOnboardingBenchPhase(
    OnboardingStep::sidebarBehavior, QStringLiteral("width_drag"), [](OnboardingBenchContext& context) {
        QSlider* slider = currentPage<OnboardingSidebarBehaviorStep>(context).configurator()->widthSlider();
        std::vector<double> steps;
        for (int run = 0; run < context.runs; ++run) {
            const bool up = slider->value() == slider->minimum();
            for (int i = 0; i < SidebarLayoutConfigurator::widthPositions - 1; ++i)
                steps.push_back(context.paintedAfter([&] {
                    slider->triggerAction(up ? QAbstractSlider::SliderSingleStepAdd
                                             : QAbstractSlider::SliderSingleStepSub);
                }));
            if (slider->value() != slider->minimum() && slider->value() != slider->maximum())
                slider->triggerAction(QAbstractSlider::SliderToMinimum);
        }
        context.report(OnboardingStep::sidebarBehavior, QStringLiteral("width_step_painted_ms"), steps, "ms");
    });

}  // namespace
