/*
 * Builds the settings page and keeps three things in step: the scroll position, the selected tab
 * in the view model and the highlighted tab button. Scrolling and layout changes lead to
 * trackScrollPosition(), which measures the section tops and writes the nearest tab to the view
 * model; its change signal then moves the highlight. A click goes the other way, setting the tab
 * first and then animating the scroll bar, with programmaticScroll_ muting the tracking meanwhile.
 * Colours follow a separate path: a theme change is applied to the page, and the event it raises
 * rebuilds the style sheets.
 */
#include "Views/SettingsRootView.h"

#include "Models/AppLanguage.h"
#include "Models/LanguageManager.h"
#include "Platform/SystemAppearance.h"
#include "Platform/TimerSource.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Components/DataSettingsView.h"
#include "Views/Components/KeyboardSettingsView.h"
#include "Views/Components/Motion.h"
#include "Views/Components/PrivacySettingsView.h"
#include "Views/Components/SettingsComponents.h"
#include "Views/Components/SidebarSettingsView.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Theming.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace kavra {

namespace {

// Has to outlast the scroll animation a click starts. Otherwise the last positions on the way
// would count as the user's scrolling and could select another section.
constexpr std::chrono::milliseconds programmaticScrollHold{350};

// The pickers and bordered buttons of every section, in the theme's colours.
QString settingsPageSheet(const Theme& theme) {
    // All nine values go into one arg() call, which fills the markers in a single pass, so a
    // percent sign inside the image path is not taken for a marker.
    return QStringLiteral(
               "QWidget#SettingsRootView { background: %1; }"
               "QComboBox { color: %2; background: %3; border: 1px solid %4; border-radius: 5px; padding: 3px 8px; }"
               "QComboBox:disabled { color: %5; }"
               "QComboBox::drop-down { border: none; background: transparent; width: 20px; }"
               "QComboBox::down-arrow { image: url(%9); width: 10px; height: 10px; }"
               "QComboBox QAbstractItemView { color: %2; background: %6; border: 1px solid %4;"
               " selection-background-color: %7; selection-color: %8; }"
               "QPushButton { color: %2; background: %3; border: 1px solid %4; border-radius: 6px; padding: 4px 12px; }"
               "QPushButton:hover { border-color: %7; }"
               "QPushButton:disabled { color: %5; }"
               // A button that opens a menu: bordered as the others, its chevron
               // inside the right padding, clear of the text and the border.
               "QToolButton[popupMode=\"2\"] { color: %2; background: %3; border: 1px solid %4; border-radius: 6px;"
               " padding: 4px 28px 4px 12px; }"
               "QToolButton[popupMode=\"2\"]:hover { border-color: %7; }"
               "QToolButton[popupMode=\"2\"]:disabled { color: %5; }"
               "QToolButton[popupMode=\"2\"]::menu-indicator { image: url(%9); subcontrol-origin: padding;"
               " subcontrol-position: center right; right: 10px; width: 10px; height: 10px; }")
        .arg(cssColor(theme.background), cssColor(theme.textPrimary), cssColor(theme.surface), cssColor(theme.border),
             cssColor(theme.textTertiary), cssColor(theme.panel), cssColor(theme.accent), cssColor(theme.accentText),
             symbolImageFile(QStringLiteral("chevron.down"), theme.textSecondary, 10));
}

QString settingsTabListSheet(const Theme& theme) {
    return QStringLiteral("QWidget#SettingsTabList { background: %1; }").arg(cssColor(theme.panel, 0.5));
}

QString settingsDividerSheet(const Theme& theme) {
    return QStringLiteral("QWidget#SettingsTabListDivider { background: %1; }").arg(cssColor(theme.border));
}

QString settingsScrollAreaSheet(const Theme& theme) {
    return QStringLiteral("QScrollArea#SettingsScrollArea, QWidget#SettingsPageContent { background: %1; }")
        .arg(cssColor(theme.background));
}

}  // namespace

// With tops at -300, 60 and 500 the distances to the line at 88 are 388, 28 and 412, so the second
// tab is returned.
std::optional<SettingsTab> trackedSettingsTab(const std::vector<std::pair<SettingsTab, double>>& tops) {
    std::optional<SettingsTab> nearest;
    double nearestDistance = 0;
    for (const auto& [tab, top] : tops) {
        const double distance = std::abs(top - settingsReadingLine);
        // The strict comparison keeps the earlier entry on a tie: tops at 78 and 98 are both 10
        // away, and the one listed first stays.
        if (!nearest || distance < nearestDistance) {
            nearest = tab;
            nearestDistance = distance;
        }
    }
    return nearest;
}

SettingsRootView::SettingsRootView(AppModel& model, SettingsViewModel& viewModel, SettingsPageOptions options,
                                   QWidget* parent)
    : QWidget(parent), model_(&model), viewModel_(&viewModel), options_(std::move(options)) {
    setObjectName(QStringLiteral("SettingsRootView"));
    setFixedSize(800, 600);
    setLocale(kavra::locale(model.preferences().appLanguage()));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    // Without an appearance object the page takes the light scheme, as applyCurrentTheme() does
    // later.
    const ColorScheme scheme = options_.appearance ? options_.appearance->colorScheme() : ColorScheme::light;
    const Theme theme = model.preferences().activeTheme(scheme);
    // Each sheet goes on before the parts under it exist: a sheet set over
    // built and polished widgets polishes every one of them again, and the
    // page's reaches all of them.
    setStyleSheet(settingsPageSheet(theme));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    tabList_ = new QWidget(this);
    tabList_->setObjectName(QStringLiteral("SettingsTabList"));
    tabList_->setAttribute(Qt::WA_StyledBackground);
    tabList_->setFixedWidth(180);
    tabList_->setStyleSheet(settingsTabListSheet(theme));
    auto* tabs = new QVBoxLayout(tabList_);
    tabs->setContentsMargins(12, 20, 12, 20);
    tabs->setSpacing(4);
    for (SettingsTab tab : allSettingsTabs) {
        auto* button = new SettingsSidebarButton(
            tab, tab == viewModel.selectedTab(), theme, [this, tab] { selectTabByClick(tab); }, tabList_);
        buttons_[tab] = button;
        tabs->addWidget(button);
    }
    tabs->addStretch(1);
    row->addWidget(tabList_);

    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("SettingsTabListDivider"));
    divider_->setAttribute(Qt::WA_StyledBackground);
    divider_->setFixedWidth(1);
    divider_->setStyleSheet(settingsDividerSheet(theme));
    row->addWidget(divider_);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("SettingsScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea_->setStyleSheet(settingsScrollAreaSheet(theme));
    // Inside the page from the start, so that the theme below reaches it.
    content_ = new QWidget(scrollArea_->viewport());
    content_->setObjectName(QStringLiteral("SettingsPageContent"));
    auto* sections = new QVBoxLayout(content_);
    sections->setContentsMargins(32, 32, 32, 32);
    sections->setSpacing(32);
    for (SettingsTab tab : allSettingsTabs) {
        QWidget* section = buildSection(tab, theme, content_);
        sections_[tab] = section;
        sections->addWidget(section);
        // Sections report from here on, while the map is still being filled; trackingArmed_ holds
        // those early reports back.
        section->installEventFilter(this);
    }
    sections->addStretch(1);
    row->addWidget(scrollArea_, 1);

    // Animates the scroll bar's own value, so each step of a click's scroll also emits
    // valueChanged and reaches trackScrollPosition(), just like a scroll by hand.
    scrollAnimation_ = new QPropertyAnimation(scrollArea_->verticalScrollBar(), "value", this);
    scrollAnimation_->setDuration(motion::settingsScrollMilliseconds);
    scrollAnimation_->setEasingCurve(motion::easeInOutCurve());

    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsRootView::trackScrollPosition);
    connect(&viewModel, &SettingsViewModel::selectedTabChanged, this, &SettingsRootView::showSelection);
    connect(&model.preferences(), &AppPreferences::themeModeChanged, this, &SettingsRootView::applyCurrentTheme);
    if (options_.appearance)
        connect(options_.appearance.get(), &SystemAppearance::colorSchemeChanged, this,
                &SettingsRootView::applyCurrentTheme);
    // Installed once everything exists: every part restyles on its event.
    // The content joins the scroll area only then: its size hint there
    // polishes every widget of the page, and each style sheet set after that
    // polishes its widget's subtree again.
    applyTheme(this, theme, model.preferences().preferredColorSchemeOverride());
    scrollArea_->setWidget(content_);
    // Scrolling moves the content inside the viewport, so one step can be reported both by the
    // scroll bar and by this filter. The comparison with lastTops_ drops the repeat.
    content_->installEventFilter(this);
}

// Only unhooks the filters. The widgets are children, deleted by the QWidget destructor after this
// body has run and the maps are gone.
SettingsRootView::~SettingsRootView() {
    // The sections go before the filter's owner.
    for (auto& [tab, section] : sections_) section->removeEventFilter(this);
    if (content_) content_->removeEventFilter(this);
}

// Runs only from the constructor, where model_ has just been set from a reference, so it is used
// without a check. A new tab needs a case here, or the section is left without a body.
QWidget* SettingsRootView::buildSection(SettingsTab tab, const Theme& theme, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("settings-section-") + rawValue(tab));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionHeader(rawValue(tab), theme, section));
    QWidget* body = nullptr;
    switch (tab) {
        case SettingsTab::general:
            body = new GeneralSettingsView(model_->preferences(), theme, options_.general, section);
            break;
        case SettingsTab::privacy: {
            auto* privacy = new PrivacySettingsView(*model_, theme, section);
            privacy->setAnswersTestRetentionPrompt(options_.automatedRun);
            body = privacy;
            break;
        }
        // The hotkey manager is dereferenced at once, so the model must already have one when the
        // page is built.
        case SettingsTab::keyboard: body = new KeyboardSettingsView(*model_->hotkeyManager(), theme, section); break;
        case SettingsTab::sidebar:
            body = new SidebarSettingsView(model_->preferences(), model_->sidebarManager(), theme, section);
            break;
        case SettingsTab::data: body = new DataSettingsView(*model_, theme, options_.filePicker, section); break;
    }
    column->addWidget(body);
    return section;
}

// Uses find() so that asking for a tab without a section gives null and leaves the map as it was,
// which operator[] would not.
QWidget* SettingsRootView::section(SettingsTab tab) const {
    const auto found = sections_.find(tab);
    return found == sections_.end() ? nullptr : found->second;
}

SettingsSidebarButton* SettingsRootView::tabButton(SettingsTab tab) const {
    const auto found = buttons_.find(tab);
    return found == buttons_.end() ? nullptr : found->second;
}

// The tops include the scroll offset: a section 400 down the content, with the page scrolled by
// 350, is reported at 50. Needs a section for each tab, since at() throws on a missing one.
std::vector<std::pair<SettingsTab, double>> SettingsRootView::sectionTops() const {
    std::vector<std::pair<SettingsTab, double>> tops;
    QWidget* viewport = scrollArea_->viewport();
    for (SettingsTab tab : allSettingsTabs) {
        QWidget* section = sections_.at(tab);
        tops.emplace_back(tab, double(section->mapTo(viewport, QPoint(0, 0)).y()));
    }
    return tops;
}

void SettingsRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page that is hidden and shown again keeps its scroll position and selection; only the
    // first showing counts as a new page.
    if (trackingArmed_) return;
    // The page's first report: a new page, at rest at its top, selects
    // General whatever tab an earlier page left selected, so that the
    // highlight never names a section the page does not show.
    trackingArmed_ = true;
    // At scroll position zero the first section's top is the page margin, 32, which is 56 from the
    // reading line. The next section would need its top above 144 to be chosen instead.
    trackScrollPosition();
}

void SettingsRootView::trackScrollPosition() {
    // The flag also guards the build: a report arriving before all sections are in the map would
    // make sectionTops() throw.
    if (!trackingArmed_ || !viewModel_) return;
    std::vector<std::pair<SettingsTab, double>> tops = sectionTops();
    if (tops == lastTops_) return;
    // Stored before the hold is checked, so positions reached during a click's scroll count as
    // already seen. That keeps a clicked tab selected when its section cannot reach the top. If
    // the page ends with the last section at 250 and the one before at 40, the distances are 162
    // and 48, and tracking that position once the hold is over would select the wrong one.
    lastTops_ = std::move(tops);
    if (programmaticScroll_) return;
    if (const auto tab = trackedSettingsTab(lastTops_); tab && *tab != viewModel_->selectedTab())
        viewModel_->setSelectedTab(*tab);
}

void SettingsRootView::selectTabByClick(SettingsTab tab) {
    if (!viewModel_ || !model_) return;
    // Raised before the selection and the scroll bar change, so that no position report caused by
    // this click can choose a different tab.
    programmaticScroll_ = true;
    viewModel_->setSelectedTab(tab);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    // Sections are direct children of the content, so a section's top there is the scroll value
    // that brings it to the top of the viewport. Near the end the range limits it: a top of 1900
    // with a maximum of 1600 scrolls to 1600.
    const int target = std::clamp(sections_.at(tab)->geometry().top(), bar->minimum(), bar->maximum());
    scrollAnimation_->stop();
    // Starts from where the bar stands now, so a click during a running scroll carries on from
    // there without a jump.
    scrollAnimation_->setStartValue(bar->value());
    scrollAnimation_->setEndValue(target);
    scrollAnimation_->start();
    // Every click schedules its own reset; the first one to run clears the hold.
    model_->timerSource().singleShot(programmaticScrollHold, this, [this] { programmaticScroll_ = false; });
}

// Reached through the view model's signal, whether a click, scrolling or outside code changed the
// tab. It must not scroll: a selection made by tracking would then pull the page away from under
// the user.
void SettingsRootView::showSelection(SettingsTab tab) {
    for (auto& [buttonTab, button] : buttons_) button->setSelected(buttonTab == tab);
}

bool SettingsRootView::eventFilter(QObject* watched, QEvent* event) {
    // A section that grows or moves shifts the ones under it.
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        // The filter sees a layout request before the widget handles it, so the tops may still be
        // the old ones. Such a report is dropped as a repeat, and the move or resize that follows
        // brings the new positions.
        case QEvent::LayoutRequest: trackScrollPosition(); break;
        default: break;
    }
    // The base returns false, so the watched widget still gets its event.
    return QWidget::eventFilter(watched, event);
}

bool SettingsRootView::event(QEvent* event) {
    // The constructor's applyTheme() leads here too, so restyle() may only touch widgets that
    // exist by then.
    if (event->type() == ThemeChangeEvent::eventType()) restyle(themeOf(this));
    return QWidget::event(event);
}

// Serves both the theme mode and the desktop's scheme, because either one can change which theme
// is active.
void SettingsRootView::applyCurrentTheme() {
    if (!model_) return;
    const ColorScheme scheme = options_.appearance ? options_.appearance->colorScheme() : ColorScheme::light;
    const Theme theme = model_->preferences().activeTheme(scheme);
    // A settings import sets the theme mode it already has.
    if (isThemeInstalled(this, theme, model_->preferences().preferredColorSchemeOverride())) return;
    applyTheme(this, theme, model_->preferences().preferredColorSchemeOverride());
}

// Uses the same sheet builders as the constructor. A sheet set only there would keep its old
// colours after a theme change.
void SettingsRootView::restyle(const Theme& theme) {
    setStyleSheetIfChanged(this, settingsPageSheet(theme));
    setStyleSheetIfChanged(tabList_, settingsTabListSheet(theme));
    setStyleSheetIfChanged(divider_, settingsDividerSheet(theme));
    setStyleSheetIfChanged(scrollArea_, settingsScrollAreaSheet(theme));
}

}  // namespace kavra
