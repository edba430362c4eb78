#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

namespace kavra {

class UserDefaults;

// The screen edge the sidebar sits at; stored as its raw string.
enum class SidebarPlacementEdge { left, right };

QString rawValue(SidebarPlacementEdge edge);
// "left" or "right" exactly; anything else is none.
std::optional<SidebarPlacementEdge> sidebarPlacementEdgeFromRawValue(const QString& raw);

// The sidebar's three layout preferences.
struct SidebarLayout {
    static constexpr double minPreferredWidth = 360;
    static constexpr double defaultPreferredWidth = 520;
    static constexpr double maxPreferredWidth = 1024;
    static constexpr double maxPreferredEdgePadding = 1024;
    // The panel takes at most this share of its screen's visible width.
    static constexpr double maxScreenShare = 0.9;

    static inline const QString preferredWidthKey = QStringLiteral("SidebarPreferredWidth");
    static inline const QString preferredEdgeKey = QStringLiteral("SidebarPreferredEdge");
    static inline const QString preferredEdgePaddingKey = QStringLiteral("SidebarPreferredEdgePadding");

    double preferredWidth = defaultPreferredWidth;
    SidebarPlacementEdge preferredEdge = SidebarPlacementEdge::right;
    double preferredEdgePadding = 0;

    static double clampPreferredWidth(double width);
    static double clampPreferredEdgePadding(double padding);

    // The stored preferences: non-positive numbers and unknown edges keep the
    // defaults, the rest is clamped; nothing is written back. Any thread.
    static SidebarLayout read(const UserDefaults& defaults);

    friend bool operator==(const SidebarLayout&, const SidebarLayout&) = default;
};

// One screen: its whole frame and the part left to windows (without panels
// and docks), both in the desktop's top-left-origin coordinates.
struct SidebarScreen {
    QRect frame;
    QRect visibleFrame;
    friend bool operator==(const SidebarScreen&, const SidebarScreen&) = default;
};

// Placement arithmetic; pure, any thread.
namespace sidebarPlacement {

// The panel's frame on a screen's visible frame: the full visible height at
// the preferred edge, the width at most 0.9 of the screen's, the padding at
// most the space left.
QRectF calculatePanelRect(const QRect& visibleFrame, const SidebarLayout& layout);

// The largest padding that still fits for `width` on a visible frame.
double maxEdgePadding(const QRect& visibleFrame, double width);

// The screen holding the largest part of `window` (of equal parts the one
// listed first); none when no screen meets it.
std::optional<qsizetype> screenForWindowFrame(const QList<SidebarScreen>& screens, const QRect& window);

// The first screen whose frame holds `point`.
std::optional<qsizetype> screenContaining(const QList<SidebarScreen>& screens, const QPoint& point);

}  // namespace sidebarPlacement
}  // namespace kavra
