#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QScrollArea;
class QWidget;

namespace kavra {

// Room a window manager's frame takes around a window (title bar and thin
// borders), which is not known before the window is first shown.
inline constexpr QSize windowFrameAllowance(8, 40);

// A window's content kept at its own least size: in a window narrower or
// lower than that (a tiling compositor's tile, a small screen) it scrolls
// instead of being cut off. No frame of its own, never takes the focus; the
// content given to setWidget() grows with the window.
QScrollArea* newScrollingContent(const QString& objectName, QWidget* parent);

// The size a window whose scrolling content wants `wanted` takes on the work
// area `area`: `wanted` where it fits there with its frame, else as much as
// fits, with room where it can for the bar (`scrollBarExtent` wide) of the
// one direction that scrolls, so that it does not make the other scroll too.
QSize sizeWithinWorkArea(QSize wanted, const QRect& area, int scrollBarExtent);

}  // namespace kavra
