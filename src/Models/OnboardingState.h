#pragma once

#include "Platform/AccessibilityPermission.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace kavra {

// The walkthrough's pages in their fixed order; the raw values are the order.
enum class OnboardingStep {
    welcome = 0,
    permissions = 1,
    searchTutorial = 2,
    navigationTutorial = 3,
    multiSelectTutorial = 4,
    soundSetup = 5,
    hotkeySetup = 6,
    sidebarBehavior = 7,
};

inline constexpr std::array<OnboardingStep, 8> allOnboardingSteps{OnboardingStep::welcome,
                                                                  OnboardingStep::permissions,
                                                                  OnboardingStep::searchTutorial,
                                                                  OnboardingStep::navigationTutorial,
                                                                  OnboardingStep::multiSelectTutorial,
                                                                  OnboardingStep::soundSetup,
                                                                  OnboardingStep::hotkeySetup,
                                                                  OnboardingStep::sidebarBehavior};

constexpr int rawValue(OnboardingStep step) { return static_cast<int>(step); }
// The step of a raw value, or none outside 0…7.
std::optional<OnboardingStep> onboardingStep(int rawValue);
constexpr bool isFirst(OnboardingStep step) { return step == OnboardingStep::welcome; }
constexpr bool isLast(OnboardingStep step) { return step == OnboardingStep::sidebarBehavior; }

// The edge a page slides in from.
enum class Edge { top, leading, bottom, trailing };
constexpr Edge opposite(Edge edge) {
    switch (edge) {
        case Edge::top: return Edge::bottom;
        case Edge::bottom: return Edge::top;
        case Edge::leading: return Edge::trailing;
        case Edge::trailing: return Edge::leading;
    }
    return edge;
}

// One showing of the walkthrough: the page shown, the direction of the last
// move and the latest accessibility-trust check. Nothing of it is stored. The
// moves are plain assignments; the frame animates the change of step. Main
// thread.
class OnboardingViewModel final : public QObject {
    Q_OBJECT

public:
    // Starts on the welcome page, trailing, and checks the trust once (so the
    // check count is 1). `trust` must not be null.
    explicit OnboardingViewModel(std::shared_ptr<const AccessibilityPermission> trust, QObject* parent = nullptr);

    OnboardingStep currentStep() const { return currentStep_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    // How the permission is granted on this desktop, as of the latest check.
    AccessibilityGrant accessibilityGrant() const { return accessibilityGrant_; }
    Edge animationDirection() const { return animationDirection_; }
    qint64 permissionCheckCount() const { return permissionCheckCount_; }

    // Asks the platform whether the process is trusted and how that is
    // granted here, stores the answers, counts the check and returns whether
    // it is trusted.
    bool checkAccessibility();
    // Asks the desktop for the permission where it asks the user
    // (AccessibilityPermission::requestAccess), its dialog over
    // `parentWindow` (0: none); the polls see the answer.
    void requestAccessibility(std::uint32_t parentWindow) const;
    // One page forward (direction trailing); nothing on the last page.
    void nextStep();
    // One page back (direction leading); nothing on the first page.
    void previousStep();

signals:
    void currentStepChanged();
    void accessibilityGrantedChanged();
    // Only when the way changed.
    void accessibilityGrantChanged();
    void animationDirectionChanged();
    void permissionCheckCountChanged();

private:
    void move(int by, Edge direction);

    std::shared_ptr<const AccessibilityPermission> trust_;
    OnboardingStep currentStep_ = OnboardingStep::welcome;
    bool accessibilityGranted_ = false;
    AccessibilityGrant accessibilityGrant_ = AccessibilityGrant::bySession;
    Edge animationDirection_ = Edge::trailing;
    qint64 permissionCheckCount_ = 0;
};

}  // namespace kavra
