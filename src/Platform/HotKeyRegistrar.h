#pragma once

#include "Platform/KeyboardGrabs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kavra {

// A key combination in the stored vocabulary (Platform/KeyCodes.h).
struct HotKey {
    std::uint32_t keyCode = 0;
    std::uint64_t modifiersRawValue = 0;
    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// How presses of the hot key reach this process.
enum class HotKeyRoute {
    // The combination is taken from the keyboard as registered.
    grabbed,
    // The desktop binds it, taking the registered keys as a wish: it may
    // assign others, or ask the user (HotKeyRegistrar::assignedKeys()).
    assignedByDesktop,
    // Nothing registered ever fires: the desktop's own key settings must run
    // the toggle command instead.
    desktopCommand,
};

// How a registration ended.
struct HotKeyRegistration {
    enum class Outcome {
        registered,
        inUseByAnotherApp,  // another client holds the combination
        failed,             // see `status`
    };
    Outcome outcome = Outcome::failed;
    // 0 when registered; else a negative status of ours (kKeyNotInKeymap, ...)
    // or the positive X error code the server answered.
    int status = 0;
    // Names the registration for unregisterHotKey; set only when registered.
    std::optional<std::uint64_t> reference;
};

// System-wide hot keys: each registered combination is grabbed on the root
// window for as long as it is registered, whatever window is active. Presses
// are delivered to the press handler on the main thread. Keys typed right
// after a press belong to what the handler opens: an implementation that is
// also the key capture keeps them for the capture the handler starts, and
// hands them on unchanged and in order when it starts none. A press it gave
// the keys back for, the main thread not answering, reaches no handler.
// Not copyable.
class HotKeyRegistrar {
public:
    static constexpr int kKeyNotInKeymap = -1;  // no key of the current keymap gives it
    static constexpr int kNoDisplay = -2;       // no X display or its keyboard connection is gone
    static constexpr int kServerRefused = -3;   // the server refused for another reason

    // Called with the identifier of the pressed registration. Main thread.
    using PressHandler = std::function<void(std::uint32_t identifier)>;

    virtual ~HotKeyRegistrar() = default;
    HotKeyRegistrar() = default;
    HotKeyRegistrar(const HotKeyRegistrar&) = delete;
    HotKeyRegistrar& operator=(const HotKeyRegistrar&) = delete;

    // Installs the press handler (replacing an earlier one). Main thread.
    virtual void setPressHandler(PressHandler handler) = 0;
    // Grabs the combination; the registrations before stay in force. Main thread.
    virtual HotKeyRegistration registerHotKey(const HotKey& key, std::uint32_t identifier) = 0;
    // Releases a registration; unknown references are ignored. Main thread.
    virtual void unregisterHotKey(std::uint64_t reference) = 0;

    // The keysym of a key (an X keycode) at its first level in the current
    // layout, whatever modifiers are held; none when the keymap lacks the key
    // or no keymap is known. Main thread.
    virtual std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const {
        (void)nativeKeycode;
        return std::nullopt;
    }
    // Whether the current keymap turns the combination into a keysym the X
    // server acts on before any client (keys::isServerReservedKeysym): its
    // grab would be accepted and never fire. Main thread.
    virtual bool isReservedByServer(const HotKey& key) const {
        (void)key;
        return false;
    }

    // How presses reach us; it may change while running (the desktop's
    // service went away or came back): the route handler tells. Main thread.
    virtual HotKeyRoute route() const { return HotKeyRoute::grabbed; }
    // The keys the desktop assigned, in its own words; empty when it assigned
    // none or has not answered. Only for assignedByDesktop. Main thread.
    virtual QString assignedKeys() const { return {}; }
    // The desktop as users know it ("Sway", "GNOME"); empty when unknown.
    virtual QString desktopName() const { return {}; }
    // Called on the main thread after route() or assignedKeys() changed.
    using RouteHandler = std::function<void()>;
    virtual void setRouteHandler(RouteHandler handler) { (void)handler; }

    // The window (its X11 id) whose action the next registration answers,
    // Settings' or the walkthrough's: where the desktop asks the user about
    // the keys, its dialog goes over that window. Taken by that registration;
    // 0, or none set, for no window. Main thread.
    virtual void setAskingWindow(std::uint32_t window) { (void)window; }

    // The activation token the desktop gave with the last press, which lets
    // the window it opens take the focus; taken once, empty when none came.
    // Main thread, in or after the press handler.
    virtual QString takeActivationToken() { return {}; }

    // Whether keys typed after a press are held now, waiting for the main
    // thread to handle the press or to take them. Main thread.
    virtual bool isHoldingKeys() const { return false; }

    // Lets go of the desktop's keyboard at once, whatever the main thread is
    // doing: the combinations' grabs and, for an implementation that is also
    // the key capture, the capture's grab, a key awaiting its answer and the
    // keys held after a press, which go on to the active window as when the
    // press opened nothing. Until takeKeyboardBack() every key goes there;
    // registrations made meanwhile are grabbed then. For a process about to
    // stop (Ctrl+Z) and for a quit. Any thread.
    void letGoOfKeyboard() {
        if (KeyboardGrabs* keyboard = grabbingKeyboard()) keyboard->letGo();
    }
    // As letGoOfKeyboard(), for good: takeKeyboardBack() does nothing from
    // then on. For a quit, which a Ctrl+Z and the continue after it may
    // interrupt; nothing would take up a press then. Any thread.
    void letGoOfKeyboardForGood() {
        if (KeyboardGrabs* keyboard = grabbingKeyboard()) keyboard->letGoForGood();
    }
    // Grabs the combinations again. A capture that was let go stays ended
    // (the key capture tells its owner); one started meanwhile takes the
    // keyboard now. Any thread.
    void takeKeyboardBack() {
        if (KeyboardGrabs* keyboard = grabbingKeyboard()) keyboard->takeBack();
    }
    // The keyboard client whose grabs these hot keys and the key capture
    // hold (the three calls above go to it); none where nothing of ours is
    // grabbed. Every registrar names it, a wrapper the one it wraps. Any thread.
    virtual KeyboardGrabs* grabbingKeyboard() = 0;

    // Whether the X server acts on the keysym itself, before any client sees
    // it: Terminate_Server, XF86Switch_VT_1 to 12, XF86Ungrab, XF86ClearGrab,
    // XF86Next_VMode, XF86Prev_VMode, XF86LogWindowTree, XF86LogGrabInfo.
    static constexpr bool isServerReservedKeysym(std::uint32_t keysym) {
        return keysym == 0xfed5 || (keysym >= 0x1008fe01 && keysym <= 0x1008fe0c) ||
               (keysym >= 0x1008fe20 && keysym <= 0x1008fe25);
    }
};

}  // namespace kavra
