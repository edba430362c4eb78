/*
 * Computes where a miniature sidebar sits and draws it on a miniature screen. The geometry is a
 * free function of plain numbers; the widget only stores the last values and passes them in with
 * its current width, so a resize needs no recalculation step. Painting and panelRect() share that
 * one result.
 */
#include "Views/Onboarding/SidebarPlacementPreview.h"

#include "Views/Theming.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kavra {

SidebarPreviewPanel sidebarPreviewPanel(double regionWidth, double width, SidebarPlacementEdge edge, double padding) {
    const double region = std::max(regionWidth, 1.0);
    const double position = (width - 360.0) / 160.0;
    const double fraction = position <= 0 ? 0.45 : position > 1 ? 0.8 : 0.45 + 0.35 * position;
    const double panelWidth = std::max(region * fraction, 120.0);
    const double free = region - panelWidth;
    // The 120 px minimum can exceed a narrow region and make the free room negative. The inner max
    // turns that into an inset of 0, so a region of 100 gives x = 0 on the left and x = -20 on the
    // right, still flush with the right side.
    const double inset = std::min(padding, std::max(free, 0.0));
    return {.x = edge == SidebarPlacementEdge::left ? inset : free - inset, .width = panelWidth};
}

SidebarPlacementPreview::SidebarPlacementPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OnboardingSidebarLayoutPreview"));
    setFixedHeight(previewHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarPlacementPreview::setValues(double width, SidebarPlacementEdge edge, double padding) {
    // refresh() in the configurator calls this after every move, so equal values return early and
    // cost no repaint.
    if (width == width_ && edge == edge_ && padding == padding_) return;
    width_ = width;
    edge_ = edge;
    padding_ = padding;
    update();
}

QRectF SidebarPlacementPreview::panelRect() const {
    const SidebarPreviewPanel panel = sidebarPreviewPanel(width(), width_, edge_, padding_);
    return {panel.x, double(verticalInset), panel.width, double(height() - 2 * verticalInset)};
}

void SidebarPlacementPreview::paintEvent(QPaintEvent*) {
    const Theme& theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF region = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath screen;
    screen.addRoundedRect(region, 10, 10);
    painter.fillPath(screen, theme.surface);

    QPainterPath sidebar;
    sidebar.addRoundedRect(panelRect().adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = theme.accent;
    fill.setAlphaF(0.3);
    QColor outline = theme.accent;
    outline.setAlphaF(0.6);
    painter.save();
    // The clip keeps the sidebar within the screen's rounded corners, also when the panel is wider
    // than the screen. restore() lifts it again, so the border below is drawn at its full width
    // and over the sidebar.
    painter.setClipPath(screen);
    painter.fillPath(sidebar, fill);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(sidebar);
    painter.restore();

    painter.setPen(QPen(theme.border, 1));
    painter.drawPath(screen);
}

bool SidebarPlacementPreview::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(event);
}

}  // namespace kavra
