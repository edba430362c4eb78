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

    // Asks the desktop for the permission where it asks the user (the
    // remote-desktop portal's consent); the answer shows in isTrusted()
    // later. Nothing while a request is pending, once granted, or where
    // nothing is asked (X11). Main thread.
    virtual void requestAccess() const {}
};

}  // namespace kavra
