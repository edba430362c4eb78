#pragma once

#include "Views/Onboarding/OnboardingPage.h"

#include <vector>

namespace kavra {

class DemoSearchBar;
class FeatureCard;

// The walkthrough's search tutorial: the header, three feature cards of which
// one at a time is highlighted (the next one every 2.5 s while the page is on
// screen) and the demo search field, which types its sample query on its
// own. The cards slide in from the left one after another and the field rises
// in, once per page. Edits nothing. Main thread.
class OnboardingSearchTutorialStep final : public OnboardingPage {
    Q_OBJECT

public:
    static constexpr int featureCount = 3;
    static constexpr int maximumCardsWidth = 450;

    explicit OnboardingSearchTutorialStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    // The index of the highlighted card.
    int currentHighlight() const { return currentHighlight_; }
    // Whether the highlight cycle runs.
    bool isHighlightCycling() const { return highlightTimer_.isPending(); }
    const std::vector<FeatureCard*>& cards() const { return cards_; }
    DemoSearchBar* demoField() const { return demoField_; }
    QWidget* header() const { return header_; }

protected:
    void pageAppeared() override;
    void pageDisappeared() override;

private:
    void startHighlightAnimation();
    void stopHighlightAnimation();
    void setCurrentHighlight(int index);

    QWidget* header_ = nullptr;
    std::vector<FeatureCard*> cards_;
    DemoSearchBar* demoField_ = nullptr;
    bool featuresAppeared_ = false;
    int currentHighlight_ = 0;
    RepeatingTimer highlightTimer_;
};

}  // namespace kavra
