#pragma once

#include "Models/SettingsTab.h"
#include "Views/Components/GeneralSettingsView.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPropertyAnimation;
class QScrollArea;

namespace kavra {

class AppModel;
class FilePicking;
class SettingsSidebarButton;
class SettingsViewModel;
class SystemAppearance;

// How far under the top of the visible page the reading line lies.
inline constexpr double settingsReadingLine = 88.0;

// The tab whose section top (in viewport coordinates, negative once scrolled
// above) is nearest the reading line; on a tie the first in `tops` wins. None
// for no entries.
std::optional<SettingsTab> trackedSettingsTab(const std::vector<std::pair<SettingsTab, double>>& tops);

struct SettingsPageOptions {
    // The desktop's light or dark; required.
    std::shared_ptr<SystemAppearance> appearance;
    GeneralSettingsOptions general;
    // The Data section's file dialogs; none: the desktop's.
    std::shared_ptr<FilePicking> filePicker;
    // An automated interface run's: the Privacy section answers the test
    // driver's retention prompt.
    bool automatedRun = false;
};

// The whole settings page, 800 by 600: the tab list at the left and one
// scrolling page of the five sections. Scrolling selects the section whose top
// is nearest the reading line; a tab click selects it at once and scrolls its
// section to the top in 0.2 s, position reports being ignored for 0.35 s (on
// the model's timer source). A change of the selected tab from outside only
// moves the highlight; a new page selects General as it first shows, at its
// top. Built anew at each language change by its host. The model and view
// model outlive it. Main thread.
class SettingsRootView final : public QWidget {
    Q_OBJECT

public:
    SettingsRootView(AppModel& model, SettingsViewModel& viewModel, SettingsPageOptions options,
                     QWidget* parent = nullptr);
    ~SettingsRootView() override;

    QScrollArea* scrollArea() const { return scrollArea_; }
    // The section of `tab` (anchor, header and content).
    QWidget* section(SettingsTab tab) const;
    SettingsSidebarButton* tabButton(SettingsTab tab) const;
    bool isProgrammaticScroll() const { return programmaticScroll_; }
    // Each section's top in viewport coordinates, in page order.
    std::vector<std::pair<SettingsTab, double>> sectionTops() const;

    // What a click on a tab does.
    void selectTabByClick(SettingsTab tab);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSection(SettingsTab tab, const Theme& theme, QWidget* parent);
    void applyCurrentTheme();
    void restyle(const Theme& theme);
    void trackScrollPosition();
    void showSelection(SettingsTab tab);

    QPointer<AppModel> model_;
    QPointer<SettingsViewModel> viewModel_;
    SettingsPageOptions options_;
    QWidget* tabList_ = nullptr;
    QWidget* divider_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    std::map<SettingsTab, QWidget*> sections_;
    std::map<SettingsTab, SettingsSidebarButton*> buttons_;
    QPropertyAnimation* scrollAnimation_ = nullptr;
    bool programmaticScroll_ = false;
    // Positions are tracked from the page's first showing on: a page built
    // hidden reports nothing until it is laid out on screen.
    bool trackingArmed_ = false;
    std::vector<std::pair<SettingsTab, double>> lastTops_;
};

}  // namespace kavra
