#pragma once

// The walkthrough bench's shared helpers: each page's own phases register
// here from their own file (bench/OnboardingBench<Page>.cpp) and run while
// that page sits at rest on screen, after the common phases.

#include "Models/OnboardingState.h"

#include <QString>

#include <functional>

namespace kavra {
class AppModel;
class MainWindow;
class OnboardingView;
}  // namespace kavra

namespace kavra::bench {

// What a page phase may use. Main thread.
struct OnboardingBenchContext {
    MainWindow& window;
    AppModel& model;
    // Repetitions of a phase.
    int runs;

    // The walkthrough shown now.
    OnboardingView& view() const;
    // Milliseconds from `action` until the window has painted what it changed
    // (events served, then one synchronous paint).
    double paintedAfter(const std::function<void()>& action) const;
    // Serves events for `milliseconds` and returns the process's CPU time in
    // that span as a percentage of one core.
    double cpuPercentWhileIdle(int milliseconds) const;
    // Lets the page's entrance and any change of page finish.
    void settle() const;
    // Prints "onboarding_<page>_<phase>_<stat> value unit" lines: p50, p95
    // and max of the samples.
    void report(OnboardingStep step, const QString& phase, std::vector<double> samples, const char* unit) const;
};

using OnboardingBenchPhase = std::function<void(OnboardingBenchContext&)>;

// Adds a phase for `step`'s page; returns true, for static registration.
bool registerOnboardingBenchPhase(OnboardingStep step, const QString& name, OnboardingBenchPhase phase);

// The short name of a page in figure names ("welcome", "permissions", …).
QString onboardingBenchPageName(OnboardingStep step);

}  // namespace kavra::bench
