#pragma once

#include "Platform/SidebarKeyEvent.h"

#include <functional>

namespace kavra {

// How taking the keyboard ended.
enum class KeyCaptureStart {
    grabbed,                // every key press now comes to the key handler first
    keyboardHeldElsewhere,  // another client holds the keyboard (a password prompt, a screen locker)
    failed,                 // no display, or the server refused
};

// Key capture without focus: while started, every key press of the desktop
// reaches the key handler on the main thread before the active window sees
// it; a declined key reaches that window unchanged and in order. Modifier
// keys alone are never handed over. When the main thread does not answer in
// time the key passes on and the keyboard is let go until the next answer,
// so a stalled main thread never holds the desktop's keyboard. Not copyable.
class KeyCapture {
public:
    using KeyHandler = std::function<KeyDisposition(const SidebarKeyEvent&)>;

    virtual ~KeyCapture() = default;
    KeyCapture() = default;
    KeyCapture(const KeyCapture&) = delete;
    KeyCapture& operator=(const KeyCapture&) = delete;

    // The router of captured keys. Main thread.
    virtual void setKeyHandler(KeyHandler handler) = 0;
    // Called when the capture ended without stop(): the desktop's keyboard
    // was let go for a stop of the process (HotKeyRegistrar::letGoOfKeyboard)
    // and is not taken again. Main thread, once the process continues.
    virtual void setCaptureEndedHandler(std::function<void()> handler) { (void)handler; }
    // Takes the keyboard (retrying for a short while when another client
    // holds it); idempotent while capturing. Main thread.
    virtual KeyCaptureStart start() = 0;
    // Lets the keyboard go; every replayed press is released by the time it
    // returns. A key handed over and not yet taken up, and those typed after
    // it, go on to the active window in order. Idempotent. Main thread.
    virtual void stop() = 0;
    // Between start() that grabbed and stop(). Main thread.
    virtual bool isCapturing() const = 0;
    // Whether the hot key's press being handled now has had the keys typed
    // after it given back to the active window, the main thread having
    // taken too long over it: what the press would open stays shut, or the
    // keys typed next would go there instead. Main thread.
    virtual bool hotKeyPressAbandoned() const { return false; }
    // What a hot key's capture was started for is on screen in full: keys
    // typed from now on get the usual time for an answer, no longer the long
    // wait of those typed while it was being drawn. Main thread.
    virtual void markShown() {}
};

}  // namespace kavra
