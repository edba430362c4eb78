#pragma once

#include <QString>

#include <cstdint>

namespace kavra {

// What we ask of the window manager about our own top-level windows, by their
// native id (QWidget::winId()). Without an X11 display every call does
// nothing. Main thread.
namespace WindowManagerHints {
// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW) as the
// user's own request, which focus-stealing rules let through. It carries the
// time the launching desktop's activation token names ("..._TIME<n>"), else
// the server's time now.
void requestActivation(std::uint32_t window, const QString& activationToken = {});
// Keeps the window off the taskbar, or puts it back (_NET_WM_STATE_SKIP_TASKBAR):
// the property itself while the window is unmapped, a request once it is mapped.
void setSkipTaskbar(std::uint32_t window, bool skip);
// Puts the window on every desktop (_NET_WM_STATE_STICKY and _NET_WM_DESKTOP
// 0xFFFFFFFF, read at the map; a mapped window asks the window manager too).
void showOnAllDesktops(std::uint32_t window);
// Makes the window the leader of a window group of its own (WM_HINTS'
// window group, read at the map), apart from our other windows.
void groupAlone(std::uint32_t window);
// Says the window is a dialog (_NET_WM_WINDOW_TYPE_DIALOG, then NORMAL for
// window managers without dialogs), read at the map: a tiling compositor
// floats it at its own size instead of giving it a tile's.
void markDialog(std::uint32_t window);

// The activation token a desktop hands a launch (XDG_ACTIVATION_TOKEN,
// DESKTOP_STARTUP_ID, a portal's activation_token) that we pass on: printable
// ASCII, at most 512 characters. Others are ignored.
bool isUsableActivationToken(const QString& token);
// Names the launch the window answers (_NET_STARTUP_ID), before the window
// maps: the window manager then grants it the focus the launch was given.
// Without a usable token the property goes.
void setStartupId(std::uint32_t window, const QString& activationToken);
// Tells the desktop the launch is done, its window shown (the startup
// notification's "remove"), so its launch feedback ends.
void completeStartup(std::uint32_t window, const QString& activationToken);
}  // namespace WindowManagerHints

}  // namespace kavra
