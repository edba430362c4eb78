#pragma once

#include "Platform/AccessibilityPermission.h"
#include "Platform/KeystrokeSynthesizer.h"

#include <QString>

#include <atomic>
#include <memory>

namespace kavra {

class WaylandConnection;

// Ctrl+V through a virtual keyboard of the compositor
// (zwp_virtual_keyboard_manager_v1), on a Wayland connection of its own. Its
// keymap (a US layout from libxkbcommon) is handed over once as a memfd, so
// the keys are read the same way whatever the user's layout. The keys reach
// whichever surface has the seat's keyboard focus; the caller gives the
// destination its focus first, as for XTest. Not copyable.
class WaylandKeystrokeSynthesizer final : public KeystrokeSynthesizer, public AccessibilityPermission {
public:
    // Null when $WAYLAND_DISPLAY (or `socket`) is unset or unreachable, the
    // compositor offers no virtual keyboard, refuses one, or no keymap can be
    // made. Main thread.
    static std::unique_ptr<WaylandKeystrokeSynthesizer> connect(const QString& socket = {});
    // The same on a connection not yet probed (the caller may keep a pointer
    // to post tasks of its own to the loop).
    static std::unique_ptr<WaylandKeystrokeSynthesizer> connect(std::unique_ptr<WaylandConnection> connection);
    ~WaylandKeystrokeSynthesizer() override;

    // Ctrl down, V down, V up, Ctrl up on the virtual keyboard, posted to
    // the connection's loop (never waited for); notSent once the compositor
    // has gone, and then no key follows.
    KeystrokeResult postPaste() override;
    // While the compositor is there: granted with the session, nothing asks.
    bool isTrusted() const override { return !lost_; }
    AccessibilityGrant howGranted() const override {
        return lost_ ? AccessibilityGrant::notOffered : AccessibilityGrant::bySession;
    }

private:
    struct Keyboard;
    WaylandKeystrokeSynthesizer() = default;

    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<Keyboard> keyboard_;
    std::atomic<bool> lost_ = false;
};

}  // namespace kavra
