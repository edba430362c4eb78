/*
 * Moves a walkthrough one page at a time and keeps the latest answers about the accessibility
 * permission. nextStep and previousStep both go through move, while checkAccessibility runs once
 * at construction and again whenever it is called.
 */
#include "Models/OnboardingState.h"

#include "Platform/AccessibilityPermission.h"

#include <utility>

namespace kavra {

std::optional<OnboardingStep> onboardingStep(int rawValue) {
    if (rawValue < 0 || rawValue >= static_cast<int>(allOnboardingSteps.size())) return std::nullopt;
    // Indexing by raw value works because allOnboardingSteps lists the steps in raw-value order,
    // without gaps.
    return allOnboardingSteps[static_cast<std::size_t>(rawValue)];
}

OnboardingViewModel::OnboardingViewModel(std::shared_ptr<const AccessibilityPermission> trust, QObject* parent)
    : QObject(parent), trust_(std::move(trust)) {
    checkAccessibility();
}

bool OnboardingViewModel::checkAccessibility() {
    const bool trusted = trust_ && trust_->isTrusted();
    const AccessibilityGrant grant = trust_ ? trust_->howGranted() : AccessibilityGrant::notOffered;
    // The exchange stores the new grant before comparing, so a slot already reads it;
    // accessibilityGranted_ still holds the previous answer at that moment.
    if (std::exchange(accessibilityGrant_, grant) != grant) emit accessibilityGrantChanged();
    accessibilityGranted_ = trusted;
    emit accessibilityGrantedChanged();
    ++permissionCheckCount_;
    emit permissionCheckCountChanged();
    return accessibilityGranted_;
}

void OnboardingViewModel::requestAccessibility(std::uint32_t parentWindow) const {
    if (trust_) trust_->requestAccess(parentWindow);
}

void OnboardingViewModel::nextStep() { move(1, Edge::trailing); }

void OnboardingViewModel::previousStep() { move(-1, Edge::leading); }

void OnboardingViewModel::move(int by, Edge direction) {
    // From welcome, 0 - 1 gives -1, which is no step, so nothing changes or is emitted.
    const std::optional<OnboardingStep> target = onboardingStep(rawValue(currentStep_) + by);
    if (!target) return;
    // The direction first: the frame builds the page change from it.
    animationDirection_ = direction;
    emit animationDirectionChanged();
    currentStep_ = *target;
    emit currentStepChanged();
}

}  // namespace kavra
