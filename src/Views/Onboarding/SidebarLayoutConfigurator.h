#pragma once

#include "Services/Hotkeys/SidebarPlacement.h"
#include "Views/Components/Binding.h"

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QSlider;

namespace kavra {

class SidebarPlacementPreview;

// The sidebar page's layout panel: the width slider (360 to 520 in steps of
// 10), the edge buttons and the edge-padding slider (0 to the larger of
// `maxPadding` and 180), each with its value, over the placement preview.
// It edits only its three bindings, and only on the user's own moves (drag,
// click, keys, wheel): positions and ranges are set with the sliders' signals
// blocked, so a stored width the slider cannot show (800) is never written
// back as its clamped end. Main thread.
class SidebarLayoutConfigurator final : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumWidth = 360;
    static constexpr double widthStep = 10;
    static constexpr int widthPositions = 17;
    static constexpr double minimumPaddingRange = 180;

    SidebarLayoutConfigurator(Binding<double> preferredWidth, Binding<SidebarPlacementEdge> preferredEdge,
                              Binding<double> preferredEdgePadding, double maxPadding, QWidget* parent = nullptr);

    // Reads the bindings again into the sliders, buttons, labels and preview.
    void refresh();
    // The padding slider's upper end becomes max(maxPadding, 180).
    void setMaxPadding(double maxPadding);

    // "%lld px" of the value cut toward zero, in plain digits.
    static QString valueLabelText(double value);
    // The width slider's position nearest to `width` (0 … 16).
    static int widthSliderPosition(double width);

    QSlider* widthSlider() const { return widthSlider_; }
    QSlider* paddingSlider() const { return paddingSlider_; }
    QLabel* widthValueLabel() const { return widthValue_; }
    QLabel* paddingValueLabel() const { return paddingValue_; }
    QAbstractButton* edgeButton(SidebarPlacementEdge edge) const;
    SidebarPlacementPreview* preview() const { return preview_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAbstractButton* makeEdgeButton(const QString& title, SidebarPlacementEdge edge, const QString& id);
    void restyle();

    Binding<double> preferredWidth_;
    Binding<SidebarPlacementEdge> preferredEdge_;
    Binding<double> preferredEdgePadding_;
    QSlider* widthSlider_ = nullptr;
    QSlider* paddingSlider_ = nullptr;
    QLabel* widthValue_ = nullptr;
    QLabel* paddingValue_ = nullptr;
    QLabel* heading_ = nullptr;
    QList<QLabel*> rowTitles_;
    QAbstractButton* leftButton_ = nullptr;
    QAbstractButton* rightButton_ = nullptr;
    SidebarPlacementPreview* preview_ = nullptr;
};

}  // namespace kavra
