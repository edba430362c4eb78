#pragma once

#include "Views/Onboarding/OnboardingPage.h"

#include <vector>

namespace kavra {

class MultiSelectFeatureRow;

// The walkthrough's multi-select tutorial: the header on a tinted circle and
// a card of five shortcut explanations, the last one after a divider. Static:
// no timer, no input, no focus; only the entrance plays, each time the page
// is created. Main thread.
class OnboardingMultiSelectStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingMultiSelectStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    QWidget* header() const { return header_; }
    QWidget* card() const { return card_; }
    const std::vector<MultiSelectFeatureRow*>& rows() const { return rows_; }
    QWidget* divider() const { return divider_; }

protected:
    void pageAppeared() override;

private:
    QWidget* header_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* divider_ = nullptr;
    std::vector<MultiSelectFeatureRow*> rows_;
};

}  // namespace kavra
