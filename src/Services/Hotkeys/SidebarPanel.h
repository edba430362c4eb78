#pragma once

#include "Platform/KeyCapture.h"

#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace kavra {

// The sidebar's search field while it holds the panel's focus (its field
// editor), as the search input edits it. Never a password field. Main thread.
class SidebarSearchEditor {
public:
    virtual ~SidebarSearchEditor() = default;
    virtual QString text() const = 0;
    // The selected range; length 0 is a plain caret at `start`.
    virtual int selectionStart() const = 0;
    virtual int selectionLength() const = 0;
    virtual void setSelection(int start, int length) = 0;
    // Inserts at the caret, replacing the selection.
    virtual void insert(const QString& text) = 0;
    // Lets the field interpret an editing key (arrows, Home, End, deletes).
    virtual void interpretKey(const SidebarKeyEvent& event) = 0;
};

// The sidebar's floating window as the sidebar manager drives it: a
// frameless panel, always on top, on every desktop, that normally never
// takes the keyboard focus. Implemented by the views; main thread.
class SidebarPanel {
public:
    virtual ~SidebarPanel() = default;

    // Mapped (ordered in), whatever its opacity.
    virtual bool isVisible() const = 0;
    virtual QRect frame() const = 0;
    virtual void setFrame(const QRect& frame) = 0;
    // The window's opacity, 0 to 1.
    virtual double alpha() const = 0;
    // Shows `alpha` at once, stopping a fade where it is.
    virtual void setAlpha(double alpha) = 0;
    // Fades, eased, from the opacity now to `alpha` over `duration`; a fade
    // still running is replaced from where it stands and its `finished`
    // never runs. `finished` runs once `alpha` is shown.
    virtual void fadeTo(double alpha, std::chrono::milliseconds duration, std::function<void()> finished) = 0;

    // Does ahead of the first show, without showing anything, what that
    // show would do before the map: the native window, the style's polish,
    // the layout and a first paint.
    virtual void prepareForShow() = 0;
    // Maps the panel above the other windows without taking the focus. A
    // launching desktop's activation token (empty when none) goes with the
    // map, and with a later makeKeyAndActivate() until orderOut(): it lets
    // the window manager grant the panel the focus.
    virtual void orderFrontWithoutActivating(const QString& activationToken) = 0;
    virtual void orderOut() = 0;

    // The secure path: lets the panel take the focus and asks the window
    // manager to activate it. True while it has the focus (isKey tells).
    virtual void makeKeyAndActivate() = 0;
    virtual bool isKey() const = 0;
    // Back to the panel that never takes the focus.
    virtual void resignKey() = 0;

    // The local key monitor: key presses that reach any window of the
    // application (the focused panel, or another window of ours that is
    // active) go to `handler` first; a consumed key goes no further. An empty handler
    // removes the monitor.
    virtual void setLocalKeyMonitor(KeyCapture::KeyHandler handler) = 0;

    // The native (X11) window's id, over which the desktop places a question
    // asked for the sidebar; 0 before the window exists.
    virtual std::uint32_t windowId() const { return 0; }

    // Rebuilds the content (a display-language change).
    virtual void refreshContent() = 0;

    // The search field when it is the panel's focus widget; else none.
    virtual SidebarSearchEditor* searchEditor() = 0;
    // Hands a key to the panel's focus widget as if typed there; false when
    // nothing in the panel can take it.
    virtual bool sendKeyEvent(const SidebarKeyEvent& event) = 0;
    // Left and right button presses inside the panel, seen before the panel
    // handles them. An empty handler removes the monitor.
    virtual void setPressMonitor(std::function<void()> handler) = 0;
};

}  // namespace kavra
