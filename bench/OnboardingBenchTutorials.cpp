// The tutorials' own phases: what one demo tick repaints, timed as a
// synchronous paint of just that widget or row while the demos run (the
// common phases already time the pages' arrival and their CPU at rest).
#include "OnboardingBenchPhases.h"
#include "BenchModel.h"

#include "Views/Onboarding/DemoClipList.h"
#include "Views/Onboarding/DemoSearchBar.h"
#include "Views/Onboarding/FeatureCard.h"
#include "Views/Onboarding/OnboardingNavigationTutorialStep.h"
#include "Views/Onboarding/OnboardingSearchTutorialStep.h"
#include "Views/Onboarding/OnboardingView.h"

#include <QCoreApplication>

#include <functional>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

// Milliseconds of `runs` × 10 synchronous paints, each after events are served.
std::vector<double> paintTimes(const OnboardingBenchContext& context, const std::function<void()>& paint) {
    std::vector<double> samples;
    for (int i = 0; i < context.runs * 10; ++i) {
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        paint();
        samples.push_back(msSince(start));
    }
    return samples;
}

const bool searchTicks = registerOnboardingBenchPhase(
    OnboardingStep::searchTutorial, QStringLiteral("tick"), [](OnboardingBenchContext& context) {
        auto* page = qobject_cast<OnboardingSearchTutorialStep*>(context.view().currentPage());
        check(page != nullptr, "the search tutorial is shown");
        context.report(OnboardingStep::searchTutorial, QStringLiteral("field_tick_paint_ms"),
                       paintTimes(context, [page] { page->demoField()->repaint(); }), "ms");
        context.report(OnboardingStep::searchTutorial, QStringLiteral("card_tick_paint_ms"),
                       paintTimes(context, [page] { page->cards()[1]->repaint(); }), "ms");
    });

const bool navigationTicks = registerOnboardingBenchPhase(
    OnboardingStep::navigationTutorial, QStringLiteral("tick"), [](OnboardingBenchContext& context) {
        auto* page = qobject_cast<OnboardingNavigationTutorialStep*>(context.view().currentPage());
        check(page != nullptr, "the navigation tutorial is shown");
        DemoClipList* list = page->demoList();
        context.report(OnboardingStep::navigationTutorial, QStringLiteral("row_tick_paint_ms"),
                       paintTimes(context, [list] { list->repaint(list->rowRect(1)); }), "ms");
    });

}  // namespace
