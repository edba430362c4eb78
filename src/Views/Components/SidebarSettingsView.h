#pragma once

#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarPlacement.h"
#include "ViewModels/Theme.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QSlider;
class QToolButton;

namespace kavra {

class AppPreferences;
class SettingsChip;
class SettingsToggle;
class SidebarManager;

// The width as the section commits it: rounded to the step of 10 and held to
// 360...1024; any value of 1024 or more gives 1024, so the widest preset is
// reachable. Pure.
double clampSidebarWidth(double value);
// The padding rounded to a whole point and held to 0...1024. Pure.
double clampSidebarPadding(double value);

// The Sidebar section: auto-hide, and the sidebar's width, side and edge
// padding. Sliders, nudges, presets and side buttons edit drafts; a commit
// hands all three to the sidebar manager at once (a slider commits when its
// handle is released, or at once for a change made without the handle: keys,
// a click on the groove, the wheel while focused). The drafts reload from the
// manager on show and at every "sidebarPreferredLayoutDidChange". Auto Hide
// writes only its preference. The preferences and the sidebar manager
// outlive the section. Main thread.
class SidebarSettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double widthStep = 10;
    static constexpr double paddingStep = 1;
    static inline const std::vector<double> widthPresets{360, 520, 720, 1024};
    static inline const std::vector<double> paddingPresets{0, 24, 64, 128, 256, 512, 1024};

    SidebarSettingsView(AppPreferences& model, SidebarManager& sidebar, const Theme& theme, QWidget* parent = nullptr);
    ~SidebarSettingsView() override;

    double draftWidth() const { return draftWidth_; }
    SidebarPlacementEdge draftEdge() const { return draftEdge_; }
    double draftEdgePadding() const { return draftEdgePadding_; }
    double effectiveMaxPadding() const { return effectiveMaxPadding_; }

    // The controls' actions; each but the slider edits commits at once.
    void nudgeWidth(double delta);
    void nudgePadding(double delta);
    void setWidthPreset(double preset);
    void setPaddingPreset(double preset);
    void chooseEdge(SidebarPlacementEdge edge);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeValueColumn(const QString& prefix, const QString& valueName, const QString& sliderName,
                             const QString& decreaseName, const QString& increaseName, double maximum,
                             const std::vector<double>& presets, std::vector<SettingsChip*>& chips);
    void editWidth(int sliderValue);
    void editPadding(int sliderValue);
    void commitDraft();
    void refreshDraftFromManager();
    void refreshEffectiveMaxPadding();
    void showDrafts();
    void restyle(const Theme& theme);

    QPointer<AppPreferences> model_;
    SidebarManager& sidebar_;
    Theme theme_;
    double draftWidth_ = SidebarLayout::defaultPreferredWidth;
    SidebarPlacementEdge draftEdge_ = SidebarPlacementEdge::right;
    double draftEdgePadding_ = 0;
    double effectiveMaxPadding_ = 0;
    NotificationCenter::Token layoutObserver_ = 0;

    SettingsToggle* autoHideToggle_ = nullptr;
    QLabel* widthValue_ = nullptr;
    QSlider* widthSlider_ = nullptr;
    std::vector<SettingsChip*> widthChips_;
    SettingsChip* leftButton_ = nullptr;
    SettingsChip* rightButton_ = nullptr;
    QLabel* paddingValue_ = nullptr;
    QSlider* paddingSlider_ = nullptr;
    std::vector<SettingsChip*> paddingChips_;
    QLabel* caption_ = nullptr;
    std::vector<QToolButton*> nudgeButtons_;
};

}  // namespace kavra
