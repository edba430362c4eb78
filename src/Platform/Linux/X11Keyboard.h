#pragma once

#include "Platform/HotKeyRegistrar.h"
#include "Platform/KeyCapture.h"

#include <memory>

namespace kavra {

// The desktop's keyboard for the sidebar: one X connection of our own,
// served by a small keyboard thread, carries both the global hot keys
// (passive key grabs on the root window, made again after a keyboard-mapping
// change) and the key capture (an active keyboard grab on the root). Both
// must come from one client: while the hot key is held its passive grab is
// in force, and a keyboard grab from any other client would be refused.
//
// Captured keys are handed to the main thread, whose answer the thread waits
// for (250 ms at most). A declined key is replayed to the active window
// through XTest between a release and a new grab of the keyboard; its release
// goes the same way. A key the main thread does not answer in time passes on
// and the grab is let go until the next answer. At a hot key's press,
// outside a capture, the keyboard is taken at once: keys typed before the
// main thread decides wait, in order, for the capture its handler starts,
// else go on to the active window once the handler's queued work is done
// (or the press is not taken up within the answer time). Nothing a key
// carries is logged. Create, use and destroy on the main thread.
class X11Keyboard final : public HotKeyRegistrar, public KeyCapture {
public:
    // None without an X display, XKB or XTest.
    static std::shared_ptr<X11Keyboard> connect();
    ~X11Keyboard() override;

    void setPressHandler(PressHandler handler) override;
    HotKeyRegistration registerHotKey(const HotKey& key, std::uint32_t identifier) override;
    void unregisterHotKey(std::uint64_t reference) override;
    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const override;
    bool isReservedByServer(const HotKey& key) const override;

    void setKeyHandler(KeyHandler handler) override;
    KeyCaptureStart start() override;
    void stop() override;
    bool isCapturing() const override;

    struct Impl;

private:
    explicit X11Keyboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavra
