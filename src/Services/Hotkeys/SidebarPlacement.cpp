/*
 * Works out how wide the sidebar's panel is and where it sits. The stored preferences are read
 * into a SidebarLayout whose numbers are already clamped, and the placement functions combine that
 * layout with a screen's visible frame. They settle the width first, because the padding may only
 * use what the width leaves over. Two lookups pick a screen from a list, by overlap with a window
 * or by a point. No state is kept between calls.
 */
#include "Services/Hotkeys/SidebarPlacement.h"

#include "Platform/UserDefaults.h"

#include <algorithm>

namespace kavra {

QString rawValue(SidebarPlacementEdge edge) {
    return edge == SidebarPlacementEdge::left ? QStringLiteral("left") : QStringLiteral("right");
}

std::optional<SidebarPlacementEdge> sidebarPlacementEdgeFromRawValue(const QString& raw) {
    if (raw == QLatin1String("left")) return SidebarPlacementEdge::left;
    if (raw == QLatin1String("right")) return SidebarPlacementEdge::right;
    return std::nullopt;
}

double SidebarLayout::clampPreferredWidth(double width) {
    return std::min(width <= minPreferredWidth ? minPreferredWidth : width, maxPreferredWidth);
}

double SidebarLayout::clampPreferredEdgePadding(double padding) {
    return std::min(padding <= 0 ? 0.0 : padding, maxPreferredEdgePadding);
}

SidebarLayout SidebarLayout::read(const UserDefaults& defaults) {
    SidebarLayout layout;
    // A missing, zero or negative width keeps the default 520 instead of being raised to the
    // minimum; a stored 100 passes this test and becomes 360 in the clamp below.
    if (const auto width = defaults.doubleValue(preferredWidthKey); width && *width > 0) layout.preferredWidth = *width;
    if (const auto edge = defaults.stringValue(preferredEdgeKey))
        layout.preferredEdge = sidebarPlacementEdgeFromRawValue(*edge).value_or(SidebarPlacementEdge::right);
    if (const auto padding = defaults.doubleValue(preferredEdgePaddingKey); padding && *padding > 0)
        layout.preferredEdgePadding = *padding;
    layout.preferredWidth = clampPreferredWidth(layout.preferredWidth);
    layout.preferredEdgePadding = clampPreferredEdgePadding(layout.preferredEdgePadding);
    return layout;
}

namespace sidebarPlacement {
namespace {

double fittedWidth(const QRect& visibleFrame, double width) {
    // The screen's share wins over the minimum width: a visible frame 300 wide gives 270, although
    // the clamped preference is at least 360.
    return std::min({visibleFrame.width() * SidebarLayout::maxScreenShare, SidebarLayout::maxPreferredWidth,
                     SidebarLayout::clampPreferredWidth(width)});
}

double freeSpace(const QRect& visibleFrame, double width) {
    return std::clamp(visibleFrame.width() - width, 0.0, SidebarLayout::maxPreferredEdgePadding);
}

}  // namespace

QRectF calculatePanelRect(const QRect& visibleFrame, const SidebarLayout& layout) {
    // On a frame 1000 wide a preferred width of 1024 becomes 900, so a padding of 200 shrinks to
    // 100 and the panel touches the opposite edge.
    const double width = fittedWidth(visibleFrame, layout.preferredWidth);
    const double padding =
        std::min(freeSpace(visibleFrame, width), SidebarLayout::clampPreferredEdgePadding(layout.preferredEdgePadding));
    // QRect's right() is one short of the edge; x() + width() is the edge itself.
    const double x = layout.preferredEdge == SidebarPlacementEdge::left
                         ? visibleFrame.x() + padding
                         : visibleFrame.x() + visibleFrame.width() - width - padding;
    return QRectF(x, visibleFrame.y(), width, visibleFrame.height());
}

double maxEdgePadding(const QRect& visibleFrame, double width) {
    return freeSpace(visibleFrame, fittedWidth(visibleFrame, width));
}

std::optional<qsizetype> screenForWindowFrame(const QList<SidebarScreen>& screens, const QRect& window) {
    std::optional<qsizetype> best;
    qint64 bestArea = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect shared = screens[i].frame.intersected(window);
        if (shared.isEmpty()) continue;
        // Widened before the multiplication, so the product is not computed in int.
        const qint64 area = qint64(shared.width()) * shared.height();
        // The strict comparison keeps the earlier screen on a tie.
        if (!best || area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

std::optional<qsizetype> screenContaining(const QList<SidebarScreen>& screens, const QPoint& point) {
    // Tests the whole frame, so a point over a dock still finds its screen.
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (screens[i].frame.contains(point)) return i;
    return std::nullopt;
}

}  // namespace sidebarPlacement
}  // namespace kavra
