#pragma once

#include "Platform/HotKeyRegistrar.h"
#include "Platform/KeyCapture.h"
#include "Platform/KeyboardGrabs.h"

#include <chrono>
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
// and the grab is let go until the next answer. At a hot key's press the
// keyboard is taken at once: keys typed after it wait, in order, for what
// the main thread makes of the press, however late it takes it up. They go
// to the capture its handler starts (then each waits as long for its
// answer, and so do keys typed next until that capture has answered one or
// what it opened is shown in full: the main thread may still be drawing it),
// else back to the active window once the handler's queued work is done (by
// the keyboard thread, which first reads every key the server sent to its
// grab, so that none falls behind the keys typed once the grab ends); a
// hot key among them waits its turn. Only a main thread that does not answer
// at all has them back sooner (defaultHoldBound), and that press then opens
// nothing. Nothing a key carries is logged. While the keyboard is let go
// (letGoOfKeyboard) keys the thread had not read yet go on to the active
// window as typed. Create, use and destroy on the main thread; the two
// methods that let the keyboard go and take it back on any thread.
class X11Keyboard final : public HotKeyRegistrar, public KeyCapture, public KeyboardGrabs {
public:
    // How long keys typed after a hot key wait for a main thread that is
    // late: to take the press up, then to open the sidebar or say that
    // nothing opened, then to take each of them. Past it the main thread
    // counts as not answering at all: the keys go back and the press opens
    // nothing.
    static constexpr std::chrono::milliseconds defaultHoldBound{10000};

    // None without an X display, XKB or XTest.
    static std::shared_ptr<X11Keyboard> connect(std::chrono::milliseconds holdBound = defaultHoldBound);
    ~X11Keyboard() override;

    void setPressHandler(PressHandler handler) override;
    HotKeyRegistration registerHotKey(const HotKey& key, std::uint32_t identifier) override;
    void unregisterHotKey(std::uint64_t reference) override;
    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const override;
    bool isReservedByServer(const HotKey& key) const override;
    bool isHoldingKeys() const override;
    KeyboardGrabs* grabbingKeyboard() override { return this; }
    void letGo() override;
    void letGoForGood() override;
    void takeBack() override;

    void setKeyHandler(KeyHandler handler) override;
    void setCaptureEndedHandler(std::function<void()> handler) override;
    KeyCaptureStart start() override;
    void stop() override;
    bool isCapturing() const override;
    bool hotKeyPressAbandoned() const override;
    void markShown() override;

    struct Impl;

private:
    explicit X11Keyboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavra
