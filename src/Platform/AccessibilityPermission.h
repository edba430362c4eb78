#pragma once

namespace kavra {

// Whether this process may drive other applications with synthesized input
// (the paste hand-back needs it).
class AccessibilityPermission {
public:
    virtual ~AccessibilityPermission() = default;

    // True on an X11 display that offers XTest; false otherwise (no display,
    // or a Wayland session whose XWayland keys reach X clients only). Asked
    // afresh at each call. Main thread.
    virtual bool isTrusted() const = 0;

    // Whether this desktop lets us synthesize input at all: false where no
    // way is offered (a Wayland compositor with neither a virtual keyboard
    // nor the remote-desktop portal), so nothing the user grants would help.
    virtual bool isOffered() const { return true; }
};

}  // namespace kavra
