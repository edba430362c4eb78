#pragma once

#include "Services/Hotkeys/SidebarPlacement.h"

#include <QWidget>

namespace kavra {

// Where the miniature sidebar sits in a preview `regionWidth` wide: its x
// from the preview's left and its width, both in preview pixels.
struct SidebarPreviewPanel {
    double x = 0;
    double width = 0;
    friend bool operator==(const SidebarPreviewPanel&, const SidebarPreviewPanel&) = default;
};

// The miniature's geometry: the sidebar covers 45 % of the preview at a width
// of 360 and 80 % at 520 and above, linearly between, never under 120 px; the
// padding moves it unscaled, at most into the room left. Pure, any thread.
SidebarPreviewPanel sidebarPreviewPanel(double regionWidth, double width, SidebarPlacementEdge edge, double padding);

// The layout configurator's miniature screen, 100 px high, with the sidebar
// drawn where sidebarPreviewPanel puts it. Redrawn, unanimated, on every
// change of values. Main thread.
class SidebarPlacementPreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr int previewHeight = 100;
    // The sidebar keeps this clear above and below.
    static constexpr int verticalInset = 10;

    explicit SidebarPlacementPreview(QWidget* parent = nullptr);

    void setValues(double width, SidebarPlacementEdge edge, double padding);
    double sidebarWidth() const { return width_; }
    SidebarPlacementEdge edge() const { return edge_; }
    double padding() const { return padding_; }
    // The sidebar's rectangle at the preview's current size.
    QRectF panelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double width_ = SidebarLayout::defaultPreferredWidth;
    SidebarPlacementEdge edge_ = SidebarPlacementEdge::right;
    double padding_ = 0;
};

}  // namespace kavra
