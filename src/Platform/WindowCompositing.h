#pragma once

#include <memory>

namespace kavra {

// Whether the desktop composites windows, so that a top-level window's
// opacity shows on the screen. Without a compositor an X server draws every
// window opaque, whatever opacity it asks for. Main thread.
class WindowCompositing {
public:
    enum class State {
        composited,     // a compositor draws windows at their opacity
        notComposited,  // windows are drawn opaque
        unknown,        // no display to ask, or it did not answer
    };

    virtual ~WindowCompositing() = default;

    // Asked at each call: a compositor may start or stop at any time.
    virtual State state() = 0;

    // The X11 backend on Qt's own connection (kavra_platform_x11).
    static std::shared_ptr<WindowCompositing> makeDefault();
};

}  // namespace kavra
