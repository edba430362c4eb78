/*
 * Lets the user choose how the sidebar hides and where it sits. The hiding choice lives in the
 * preferences: the cards write to it and take their selection back from its change signal. Width,
 * edge and padding are held here as copies of the sidebar manager's values; the setters update the
 * copy, pass the value to the manager and refresh the configurator, which is given getters for the
 * copies. A change of width also pulls the padding back within the manager's limit.
 */
#include "Views/Onboarding/OnboardingSidebarBehaviorStep.h"

#include "Models/LanguageManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/SystemColors.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/SidebarBehaviorOptionCard.h"
#include "Views/Onboarding/SidebarLayoutConfigurator.h"
#include "Views/Onboarding/SymbolBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kavra {

OnboardingSidebarBehaviorStep::OnboardingSidebarBehaviorStep(const OnboardingPageEnvironment& environment,
                                                             QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingSidebarBehaviorStep"), parent),
      preferredWidth_(environment.sidebarManager.preferredWidthValue()),
      preferredEdge_(environment.sidebarManager.preferredEdgeValue()),
      preferredEdgePadding_(environment.sidebarManager.preferredEdgePaddingValue()) {
    AppPreferences& model = environment.preferences;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);

    header_ = new QWidget(this);
    auto* header = new QVBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    header->addWidget(new SymbolBadge(QStringLiteral("sidebar.right"), 50, kSystemBlue, withOpacity(kSystemBlue, 0.6),
                                      withOpacity(kSystemBlue, 0.15), header_),
                      0, Qt::AlignHCenter);
    header->addWidget(makeOnboardingLabel(localized(QStringLiteral("Sidebar Behavior")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, header_));
    header->addWidget(
        makeOnboardingLabel(localized(QStringLiteral("Choose how the sidebar behaves and where it appears")),
                            textFont(TextStyle::body), theme().textSecondary, 520, header_),
        0, Qt::AlignHCenter);
    page->addWidget(header_);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setMaximumHeight(maximumContentHeight);
    scrollArea_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scrollArea_);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 2, 8, 2);
    column->setSpacing(16);
    // A click writes the preference and does not select the card here; the selection follows in
    // syncCards() when the preference reports a change. The two cards take opposite values of one
    // flag, so exactly one is selected.
    autoHideCard_ = new SidebarBehaviorOptionCard(
        localized(QStringLiteral("Auto Hide")),
        localized(QStringLiteral("Sidebar hides when you click outside or switch apps")), QStringLiteral("eye.slash"),
        model.sidebarAutoHide(), theme(), [&model] { model.setSidebarAutoHide(true); }, content);
    autoHideCard_->setObjectName(QStringLiteral("SidebarBehaviorOption_AutoHide"));
    manualHideCard_ = new SidebarBehaviorOptionCard(
        localized(QStringLiteral("Manual Hide")),
        localized(QStringLiteral("Sidebar stays open until you toggle it again")), QStringLiteral("pin"),
        !model.sidebarAutoHide(), theme(), [&model] { model.setSidebarAutoHide(false); }, content);
    manualHideCard_->setObjectName(QStringLiteral("SidebarBehaviorOption_ManualHide"));
    // The configurator gets accessors instead of values, so its edits go through this page's
    // setters with their clamping and forwarding. The setters use configurator_, so they must not
    // run before this assignment is done.
    configurator_ = new SidebarLayoutConfigurator(
        {.get = [this] { return preferredWidth_; }, .set = [this](double width) { setPreferredWidth(width); }},
        {.get = [this] { return preferredEdge_; },
         .set = [this](SidebarPlacementEdge edge) { setPreferredEdge(edge); }},
        {.get = [this] { return preferredEdgePadding_; },
         .set = [this](double padding) { setPreferredEdgePadding(padding); }},
        maxPadding(), content);
    column->addWidget(autoHideCard_);
    column->addWidget(manualHideCard_);
    column->addWidget(configurator_);
    // Qt asks for the content's layout to be in place before setWidget(), so this comes after the
    // column is filled.
    scrollArea_->setWidget(content);
    page->addWidget(scrollArea_, 1);

    tip_ = new QWidget(this);
    auto* tip = new QHBoxLayout(tip_);
    tip->setContentsMargins(0, 0, 0, 0);
    tip->setSpacing(8);
    tip->addStretch(1);
    auto* bulb = new QLabel(tip_);
    bulb->setPixmap(symbolPixmap(QStringLiteral("lightbulb.fill"), kSystemYellow, 14, devicePixelRatioF()));
    tip->addWidget(bulb);
    tip->addWidget(makeOnboardingLabel(localized(QStringLiteral("Tip: You can change this anytime in Settings")),
                                       textFont(TextStyle::callout), theme().textSecondary, 0, tip_));
    tip->addStretch(1);
    page->addWidget(tip_);

    prepareEntrance(header_, {.rise = 0, .fromScale = 0.9});
    prepareEntrance(scrollArea_, {.rise = 20, .fromScale = 1});
    prepareEntrance(tip_, {.rise = 0, .fromScale = 1});

    // The selection is the model's: a change made elsewhere shows at once.
    connect(&model, &AppPreferences::sidebarAutoHideChanged, this, [this] { syncCards(); });
}

double OnboardingSidebarBehaviorStep::maxPadding() const {
    // A limit of -40 becomes 0, so the padding is never clamped to a negative value.
    return std::max(0.0, environment().sidebarManager.maxEdgePaddingForCurrentScreen());
}

void OnboardingSidebarBehaviorStep::pageAppeared() {
    // Values changed since the page was made (in the settings, by a drag) are
    // picked up; handed back unchanged, the manager writes nothing.
    const SidebarManager& sidebar = environment().sidebarManager;
    setPreferredWidth(sidebar.preferredWidthValue());
    setPreferredEdge(sidebar.preferredEdgeValue());
    setPreferredEdgePadding(sidebar.preferredEdgePaddingValue());
    // Needed even when the three setters found nothing new and returned early, as the limit is the
    // manager's and can differ from the one last seen. The configurator is given it afresh for the
    // same reason.
    clampPaddingForCurrentWidth();
    syncConfigurator();
    playEntrance(header_, AnimationCurve::spring(0.6, 0.7, 0.1));
    playEntrance(scrollArea_, AnimationCurve::spring(0.5, 0.8, 0.3));
    playEntrance(tip_, AnimationCurve::spring(0.5, 0.8, 0.3));
}

void OnboardingSidebarBehaviorStep::clampPaddingForCurrentWidth() {
    const double limit = maxPadding();
    // With a padding of 80 and a limit of 50 this gives 50; a padding of 30 stays. A NaN fails the
    // comparison and becomes the limit too.
    const double clamped = preferredEdgePadding_ <= limit ? preferredEdgePadding_ : limit;
    // Going through the setter hands the reduced padding to the manager as well, so the larger
    // value does not come back when the limit rises later.
    if (clamped != preferredEdgePadding_) setPreferredEdgePadding(clamped);
}

void OnboardingSidebarBehaviorStep::setPreferredWidth(double width) {
    // An unchanged value ends here, so a control that hands back what it was just given starts no
    // further write or refresh.
    if (width == preferredWidth_) return;
    preferredWidth_ = width;
    // The manager has to know the new width before the clamp asks it for the padding limit.
    environment().sidebarManager.setPreferredWidth(width);
    clampPaddingForCurrentWidth();
    syncConfigurator();
}

void OnboardingSidebarBehaviorStep::setPreferredEdge(SidebarPlacementEdge edge) {
    if (edge == preferredEdge_) return;
    preferredEdge_ = edge;
    environment().sidebarManager.setPreferredEdge(edge);
    syncConfigurator();
}

void OnboardingSidebarBehaviorStep::setPreferredEdgePadding(double padding) {
    if (padding == preferredEdgePadding_) return;
    preferredEdgePadding_ = padding;
    environment().sidebarManager.setPreferredEdgePadding(padding);
    syncConfigurator();
}

void OnboardingSidebarBehaviorStep::syncConfigurator() {
    // The limit goes in first, so that the refresh works with the current limit and not the one
    // from before the change.
    configurator_->setMaxPadding(maxPadding());
    configurator_->refresh();
}

void OnboardingSidebarBehaviorStep::syncCards() {
    const bool autoHide = environment().preferences.sidebarAutoHide();
    autoHideCard_->setSelected(autoHide);
    manualHideCard_->setSelected(!autoHide);
}

}  // namespace kavra
