#pragma once

#include "Services/Hotkeys/SidebarPlacement.h"
#include "Views/Onboarding/OnboardingPage.h"

class QScrollArea;

namespace kavra {

class SidebarBehaviorOptionCard;
class SidebarLayoutConfigurator;

// The walkthrough's last page: the sidebar's hiding mode as two cards that
// follow and write the model's `sidebarAutoHide` (the sidebar manager is not
// told), and the layout configurator, whose width, edge and padding go to the
// sidebar manager at once. Each appearance reads the manager's layout again
// and pulls a padding that no longer fits the screen back to the largest that
// does; nothing else is written unless the user changes it. Main thread.
class OnboardingSidebarBehaviorStep final : public OnboardingPage {
    Q_OBJECT

public:
    static constexpr int maximumContentHeight = 330;

    explicit OnboardingSidebarBehaviorStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    double preferredWidth() const { return preferredWidth_; }
    SidebarPlacementEdge preferredEdge() const { return preferredEdge_; }
    double preferredEdgePadding() const { return preferredEdgePadding_; }
    // max(0, the manager's largest padding for its own preferred width).
    double maxPadding() const;

    SidebarLayoutConfigurator* configurator() const { return configurator_; }
    QScrollArea* scrollArea() const { return scrollArea_; }

protected:
    void pageAppeared() override;

private:
    // The state's change handlers: each writes the new value through.
    void setPreferredWidth(double width);
    void setPreferredEdge(SidebarPlacementEdge edge);
    void setPreferredEdgePadding(double padding);
    void clampPaddingForCurrentWidth();
    void syncConfigurator();
    void syncCards();

    double preferredWidth_;
    SidebarPlacementEdge preferredEdge_;
    double preferredEdgePadding_;
    QWidget* header_ = nullptr;
    QWidget* tip_ = nullptr;
    SidebarBehaviorOptionCard* autoHideCard_ = nullptr;
    SidebarBehaviorOptionCard* manualHideCard_ = nullptr;
    SidebarLayoutConfigurator* configurator_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
};

}  // namespace kavra
