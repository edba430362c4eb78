#pragma once

#include "Platform/KeyCapture.h"

#include <QRect>

namespace kavra {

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
    virtual void setAlpha(double alpha) = 0;

    // Maps the panel above the other windows without taking the focus.
    virtual void orderFrontWithoutActivating() = 0;
    virtual void orderOut() = 0;

    // The secure path: lets the panel take the focus and asks the window
    // manager to activate it. True while it has the focus (isKey tells).
    virtual void makeKeyAndActivate() = 0;
    virtual bool isKey() const = 0;
    // Back to the panel that never takes the focus.
    virtual void resignKey() = 0;

    // The local key monitor: key presses that reach the focused panel go to
    // `handler` first; a consumed key goes no further. An empty handler
    // removes the monitor.
    virtual void setLocalKeyMonitor(KeyCapture::KeyHandler handler) = 0;

    // Rebuilds the content (a display-language change).
    virtual void refreshContent() = 0;
};

}  // namespace kavra
