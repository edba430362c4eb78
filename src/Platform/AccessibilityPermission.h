#pragma once

#include <cstdint>

namespace kavra {

// How this desktop lets us drive other applications, so that what the user
// is told matches what grants it.
enum class AccessibilityGrant {
    // The session itself gives it, or does not (XTest on an X11 display, a
    // compositor's virtual keyboard); nothing asks the user.
    bySession,
    // The desktop asks the user (the remote-desktop portal's consent), who
    // may refuse; requestAccess() asks again.
    askedByDesktop,
    // Nothing is offered here: nothing the user grants would help.
    notOffered,
};

// Whether this process may drive other applications with synthesized input
// (the paste hand-back needs it).
class AccessibilityPermission {
public:
    virtual ~AccessibilityPermission() = default;

    // True on an X11 display that offers XTest; false otherwise (no display,
    // or a Wayland session whose XWayland keys reach X clients only). Asked
    // afresh at each call. Main thread.
    virtual bool isTrusted() const = 0;

    // How it is granted here; may change once (a portal found missing only
    // when asked is not offered from then on). Main thread.
    virtual AccessibilityGrant howGranted() const { return AccessibilityGrant::bySession; }

    // Whether this desktop lets us synthesize input at all: false where no
    // way is offered (a Wayland compositor with neither a virtual keyboard
    // nor the remote-desktop portal).
    bool isOffered() const { return howGranted() != AccessibilityGrant::notOffered; }

    // Asks the desktop for the permission where it asks the user (the
    // remote-desktop portal's consent); the answer shows in isTrusted()
    // later. `parentWindow` is the X11 id of our window the question belongs
    // to, over which the desktop places its dialog; 0 for none. Nothing
    // while a request is pending, once granted, or where nothing is asked
    // (X11). Main thread.
    virtual void requestAccess(std::uint32_t parentWindow) const { (void)parentWindow; }

    // Whether the desktop is asking the user now (a request not yet answered).
    virtual bool isAsking() const { return false; }

    // Whether the user refused the last request (the next one asks again).
    virtual bool wasRefused() const { return false; }
};

}  // namespace kavra
