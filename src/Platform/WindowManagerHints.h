#pragma once

#include <cstdint>

namespace kavra {

// What we ask of the window manager about our own top-level windows, by their
// native id (QWidget::winId()). Without an X11 display every call does
// nothing. Main thread.
namespace WindowManagerHints {
// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW).
void requestActivation(std::uint32_t window);
// Keeps the window off the taskbar, or puts it back (_NET_WM_STATE_SKIP_TASKBAR):
// the property itself while the window is unmapped, a request once it is mapped.
void setSkipTaskbar(std::uint32_t window, bool skip);
// Puts the window on every desktop (_NET_WM_STATE_STICKY and _NET_WM_DESKTOP
// 0xFFFFFFFF, read at the map; a mapped window asks the window manager too).
void showOnAllDesktops(std::uint32_t window);
}  // namespace WindowManagerHints

}  // namespace kavra
