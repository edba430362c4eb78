// The sidebar's hot keys and key capture on one X connection of our own.
#include "Platform/Linux/X11/X11Keyboard.h"

#include "Platform/KeyCodes.h"
#include "Platform/Linux/X11/X11Display.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
// xcb's XKB header names a member `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace kavra {

using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t numLockMask = XCB_MOD_MASK_2;
constexpr std::uint16_t lockMasks[] = {0, XCB_MOD_MASK_LOCK, numLockMask, XCB_MOD_MASK_LOCK | numLockMask};
constexpr std::uint16_t ignoredLocks = XCB_MOD_MASK_LOCK | numLockMask;
constexpr std::uint8_t badAccess = 10;

// How long the keyboard thread waits for the main thread's answer to a key.
constexpr auto answerTimeout = 250ms;
// How long a key handler that has started may take before the key passes on.
constexpr auto handlerGrace = 2s;
// How long start() retries a keyboard held by another client (a closing menu
// of our own lets go within this).
constexpr auto grabRetryWindow = 100ms;
constexpr auto grabRetryStep = 10ms;
// How often a grab refused after a replayed key is tried again.
constexpr auto regrabInterval = 50ms;

// Ctrl for Command, Alt (Mod1) for Option, Super (Mod4) for Control.
std::uint16_t xModifiers(std::uint64_t flags) {
    std::uint16_t mods = 0;
    if (flags & keys::shiftFlag) mods |= XCB_MOD_MASK_SHIFT;
    if (flags & keys::ctrlFlag) mods |= XCB_MOD_MASK_CONTROL;
    if (flags & keys::altFlag) mods |= XCB_MOD_MASK_1;
    if (flags & keys::superFlag) mods |= XCB_MOD_MASK_4;
    return mods;
}

std::uint64_t eventFlags(std::uint16_t state) {
    std::uint64_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT) flags |= keys::shiftFlag;
    if (state & XCB_MOD_MASK_CONTROL) flags |= keys::ctrlFlag;
    if (state & XCB_MOD_MASK_1) flags |= keys::altFlag;
    if (state & XCB_MOD_MASK_4) flags |= keys::superFlag;
    return flags;
}

enum class GrabAnswer { grabbed, heldElsewhere, failed };

}  // namespace

struct X11Keyboard::Impl {
    struct Registration {
        HotKey key;
        std::uint32_t identifier = 0;
        std::uint32_t keysym = 0;
        std::uint16_t mods = 0;
        std::vector<xcb_keycode_t> codes;
    };

    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::uint8_t xkbFirstEvent = 0;
    std::int32_t deviceId = -1;
    xkb_context* xkb = nullptr;

    QObject context;  // main thread: what the keyboard thread posts to
    PressHandler pressHandler;
    KeyHandler keyHandler;
    std::function<void()> captureEndedHandler;

    std::thread thread;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> quit{false};
    std::chrono::milliseconds holdBound = defaultHoldBound;

    // Everything below is guarded by `mutex`; X requests that change the
    // grab are made under it too, so the two threads never interleave them.
    mutable std::mutex mutex;
    std::condition_variable answered;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::map<std::uint64_t, Registration> registrations;
    std::uint64_t lastReference = 0;
    bool started = false;        // the capture is wanted
    bool grabbed = false;        // the keyboard grab is in force
    bool stalled = false;        // the main thread missed an answer: keys pass on, no grab
    bool regrabPending = false;  // a grab after a replayed key was refused; retried
    std::set<xcb_keycode_t> downKeys;
    std::set<xcb_keycode_t> consumedDown;
    std::set<xcb_keycode_t> replayedDown;  // pressed on the XTest device by us, not yet released
    std::uint64_t nextSerial = 0;
    std::uint64_t waitingSerial = 0;  // the key handed to the main thread and awaited
    xcb_keycode_t waitingCode = 0;
    std::uint16_t waitingState = 0;
    std::uint64_t handlingSerial = 0;  // the key the main thread took up in time
    std::optional<KeyDisposition> answer;
    // The keyboard taken at a hot key's press: keys typed after it wait here,
    // in order, for what the press opens. A hot key among them waits its turn.
    struct HeldKey {
        bool press = true;
        xcb_keycode_t code = 0;
        std::uint16_t state = 0;
    };
    bool holding = false;         // waiting for the outcome of press `holdSerial`
    bool holdTakenUp = false;     // the main thread is working on that press
    bool drainHeld = false;       // a capture started over the hold: its keys go to the handler first
    bool giveBackWanted = false;  // no capture: the keyboard thread gives the held keys back, keys read meanwhile too
    std::uint64_t holdSerial = 0;
    std::chrono::steady_clock::time_point holdDeadline;
    std::uint64_t abandonedPress = 0;  // taken up, its keys gone back before it opened anything
    std::deque<HeldKey> heldKeys;
    // A capture a hot key started has not answered a key yet, nor is what
    // it opened shown in full: the keys typed meanwhile wait for it as long as
    // held ones do, since the main thread may still be drawing it.
    std::optional<std::chrono::steady_clock::time_point> patientUntil;
    // The keyboard is let go (a stop of the process, a quit): no grab of ours
    // is in force, and keys read meanwhile go on to the active window.
    bool letGo = false;
    bool letGoForGood = false;    // a quit's: never taken back
    bool takeBackWanted = false;  // done by the keyboard thread, after the keys it read while let go
    bool captureLetGo = false;    // a capture ended by letting go; its owner is told at the take-back

    ~Impl() {
        if (thread.joinable()) {
            quit = true;
            answered.notify_all();
            wake();
            thread.join();
        }
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        if (xkb) xkb_context_unref(xkb);
        if (c) xcb_disconnect(c);
        if (wakeRead >= 0) ::close(wakeRead);
        if (wakeWrite >= 0) ::close(wakeWrite);
    }

    void wake() const {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    }

    // --- Keymap (under the mutex) ---

    bool loadKeymap() {
        xkb_keymap* fresh = xkb_x11_keymap_new_from_device(xkb, c, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!fresh) return false;
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        keymap = fresh;
        state = xkb_state_new(keymap);
        return state != nullptr;
    }

    std::vector<xcb_keycode_t> keycodesFor(std::uint32_t keysym) const {
        std::vector<xcb_keycode_t> codes;
        if (!keymap) return codes;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
            for (int i = 0; i < count; ++i)
                if (syms[i] == keysym && code <= 255) codes.push_back(static_cast<xcb_keycode_t>(code));
        }
        return codes;
    }

    // The unshifted keysym of a key.
    std::uint32_t baseKeysym(xcb_keycode_t code) const {
        const xkb_keysym_t* syms = nullptr;
        return keymap && xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0 ? syms[0] : 0;
    }

    // Whether the key with the modifiers gives a keysym the server acts on itself.
    bool givesServerKeysym(xcb_keycode_t code, std::uint16_t mods) const {
        if (!keymap) return false;
        xkb_state* probe = xkb_state_new(keymap);
        if (!probe) return false;
        // The X core modifiers are the first eight of an X keymap, in mask order.
        xkb_state_update_mask(probe, mods & 0xff, 0, 0, 0, 0, 0);
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_state_key_get_syms(probe, code, &syms);
        bool reserved = false;
        for (int i = 0; i < count; ++i) reserved = reserved || HotKeyRegistrar::isServerReservedKeysym(syms[i]);
        xkb_state_unref(probe);
        return reserved;
    }

    QString utf8(xcb_keycode_t code, std::uint16_t mods, std::uint16_t group) const {
        xkb_state_update_mask(state, mods & 0xff, 0, 0, 0, 0, group);
        char buffer[64] = {};
        xkb_state_key_get_utf8(state, code, buffer, sizeof buffer);
        return QString::fromUtf8(buffer);
    }

    // --- Passive grabs of the hot keys (under the mutex) ---

    // Grabs every variant; on any refusal releases them all. 0, or the X error code.
    // A press freezes the keyboard until the keyboard thread takes it over:
    // keys typed before it runs wait in the server instead of going on to the
    // window in front once the hot key is let go.
    std::uint8_t grabHotKey(const Registration& registration) {
        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_keycode_t code : registration.codes)
            for (const std::uint16_t locks : lockMasks)
                cookies.push_back(xcb_grab_key_checked(c, 1, root, registration.mods | locks, code, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_SYNC));
        std::uint8_t failure = 0;
        for (const xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                if (!failure || error->error_code == badAccess) failure = error->error_code;
                std::free(error);
            }
        }
        if (failure) ungrabHotKey(registration);
        return failure;
    }

    void ungrabHotKey(const Registration& registration) {
        for (const xcb_keycode_t code : registration.codes)
            for (const std::uint16_t locks : lockMasks) xcb_ungrab_key(c, code, root, registration.mods | locks);
        // A round trip: once this returns the server has released the keys,
        // and a grab of them by any client, made next, finds them free.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // A new keyboard mapping: the keys that give each hot key may have moved.
    // Grabs of keys that did not move stay in force throughout, so a press
    // right after the change is not lost.
    void regrabHotKeys() {
        if (!loadKeymap()) return;
        for (auto& [reference, registration] : registrations) {
            std::vector<xcb_keycode_t> codes = keycodesFor(registration.keysym);
            if (codes == registration.codes) continue;
            if (letGo) {
                registration.codes = std::move(codes);
                continue;
            }
            Registration moved = registration;
            moved.codes = codes;
            ungrabHotKey(registration);
            grabHotKey(moved);
            registration.codes = std::move(codes);
        }
    }

    // --- The keyboard grab (under the mutex) ---

    GrabAnswer grabKeyboard() {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), &error));
        std::free(error);
        // The reply may have read events off the socket: let the thread look.
        wake();
        if (!reply) return GrabAnswer::failed;
        switch (reply->status) {
            case XCB_GRAB_STATUS_SUCCESS: grabbed = true; return GrabAnswer::grabbed;
            case XCB_GRAB_STATUS_ALREADY_GRABBED:
            case XCB_GRAB_STATUS_FROZEN: return GrabAnswer::heldElsewhere;
            default: return GrabAnswer::failed;
        }
    }

    // Also ends the grab the server makes for a hot key while it is held.
    void ungrabKeyboard() {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        grabbed = false;
    }

    // Takes the grab again after a replay, unless the capture ended or stalled.
    void regrabIfWanted() {
        if (!started || stalled || letGo) return;
        regrabPending = grabKeyboard() != GrabAnswer::grabbed;
    }

    void fake(std::uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }

    // The modifier keys held when the key was pressed but let go since (a
    // quick chord is often released before its key is answered).
    // `held` is the modifier mask now, when the caller has it.
    std::vector<xcb_keycode_t> modifiersLetGo(std::uint16_t state, std::optional<std::uint16_t> held = std::nullopt) {
        static constexpr std::pair<std::uint16_t, std::uint32_t> modifiers[] = {{XCB_MOD_MASK_SHIFT, 0xffe1},
                                                                                {XCB_MOD_MASK_CONTROL, 0xffe3},
                                                                                {XCB_MOD_MASK_1, 0xffe9},
                                                                                {XCB_MOD_MASK_4, 0xffeb}};
        std::vector<xcb_keycode_t> codes;
        if (!held) held = heldModifiers();
        if (!held) return codes;
        for (const auto& [mask, keysym] : modifiers) {
            if (!(state & mask) || (*held & mask)) continue;
            const std::vector<xcb_keycode_t> found = keycodesFor(keysym);
            if (!found.empty()) codes.push_back(found.front());
        }
        return codes;
    }

    // The modifier mask now, by a round trip; none when the server did not answer.
    std::optional<std::uint16_t> heldModifiers() {
        XcbReply<xcb_query_pointer_reply_t> now(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
        if (!now) return std::nullopt;
        return now->mask;
    }

    // The key goes to the active window as if we had never seen it: with the
    // modifiers it was pressed with, which are let go again at once. The
    // server drops a press of a key already down on the XTest device (our
    // own replay of a held or repeating key, or another XTest client's press
    // not yet released), so the key goes up there first; a release of a key
    // that is not down is dropped the same way. The modifiers are read before
    // the grab ends: the end and the key then reach the server together, and
    // a key typed meanwhile cannot slip past to the window ahead of this one.
    void replayPress(xcb_keycode_t code, std::uint16_t state, std::optional<std::uint16_t> heldMask = std::nullopt,
                     bool flush = true) {
        const std::vector<xcb_keycode_t> modifiers = modifiersLetGo(state, heldMask);
        ungrabKeyboard();
        for (const xcb_keycode_t modifier : modifiers) fake(XCB_KEY_PRESS, modifier);
        fake(XCB_KEY_RELEASE, code);
        fake(XCB_KEY_PRESS, code);
        for (const xcb_keycode_t modifier : modifiers) fake(XCB_KEY_RELEASE, modifier);
        if (started && !letGo) {
            replayedDown.insert(code);
        } else {
            fake(XCB_KEY_RELEASE, code);  // nothing will bring its release any more
        }
        if (flush) xcb_flush(c);
        regrabIfWanted();
    }

    void replayRelease(xcb_keycode_t code, bool flush = true) {
        ungrabKeyboard();
        fake(XCB_KEY_RELEASE, code);
        replayedDown.erase(code);
        if (flush) xcb_flush(c);
        regrabIfWanted();
    }

    void releaseReplayedKeys() {
        for (const xcb_keycode_t code : replayedDown) fake(XCB_KEY_RELEASE, code);
        replayedDown.clear();
        xcb_flush(c);
    }

    // --- The hold after a hot key (under the mutex) ---

    std::optional<std::uint32_t> hotKeyFor(xcb_keycode_t code, std::uint16_t keyState) const {
        const std::uint16_t mods = keyState & 0xff & ~ignoredLocks;
        for (const auto& [reference, registration] : registrations)
            if (registration.mods == mods && std::ranges::find(registration.codes, code) != registration.codes.end())
                return registration.identifier;
        return std::nullopt;
    }

    // Typing right after the hot key is typing for what it opens, which the
    // main thread may be slow to decide on (the first show builds the
    // sidebar; a busy main thread takes the press up late): the keyboard is
    // taken at once, and the keys after the press wait until the main thread
    // starts the capture or says that nothing opened. Through the passive
    // grab or through a grab of ours alike.
    void pressHotKey(std::uint32_t identifier, xcb_keycode_t code) {
        if (grabbed) consumedDown.insert(code);
        std::uint64_t hold = 0;
        if (!holding && (grabbed || grabKeyboard() == GrabAnswer::grabbed)) {
            holding = true;
            holdTakenUp = false;
            drainHeld = false;
            hold = ++holdSerial;
            holdDeadline = std::chrono::steady_clock::now() + holdBound;
        }
        QMetaObject::invokeMethod(
            &context,
            [this, identifier, hold] {
                if (!takeUpHold(hold)) return;
                if (pressHandler) pressHandler(identifier);
                // After what the handler queued (the sidebar's show).
                QMetaObject::invokeMethod(
                    &context, [this, hold] { settleHold(hold); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    // The press's outcome is known: the held keys go to a capture that runs,
    // else back to the active window.
    void endHold() {
        holding = false;
        holdTakenUp = false;
        if (started) {
            drainHeld = true;
            patientUntil = std::chrono::steady_clock::now() + holdBound;
            wake();
        } else {
            giveBackSoon();
        }
    }

    // No capture: the keyboard thread gives the held keys back, together
    // with every key it reads until then (giveBackHeld).
    void giveBackSoon() {
        drainHeld = false;
        giveBackWanted = true;
        wake();
    }

    // Keyboard thread: the held keys go to the active window, in order, up
    // to a hot key among them, whose keys wait for it in turn. Keys the
    // server sent to our grab but the thread has not read yet were typed
    // before the grab ends and must go first: a round trip while the grab
    // holds brings them in to be given back with the held ones, and the
    // modifiers held now with it, so that the grab's end and every key reach
    // the server in one write. A round trip once the grab has ended brings
    // those the server sent in between, which go on next, before anything
    // typed later can be read.
    void giveBackHeld(std::unique_lock<std::mutex>& lock) {
        const std::optional<std::uint16_t> heldMask = heldModifiers();
        // Also those that came while this thread waited to run again, which
        // on a busy machine can take many milliseconds.
        readKeys(lock, xcb_poll_for_event);
        giveBackWanted = false;
        drainHeld = false;
        while (!heldKeys.empty() && !holding) {
            const HeldKey key = heldKeys.front();
            heldKeys.pop_front();
            if (!key.press) {
                if (replayedDown.count(key.code)) replayRelease(key.code, false);
            } else if (const auto identifier = hotKeyFor(key.code, key.state)) {
                pressHotKey(*identifier, key.code);
            } else if (!keys::isModifierKeysym(baseKeysym(key.code))) {
                replayPress(key.code, key.state, heldMask, false);
            }
        }
        // A hot key among them holds the rest; a capture started meanwhile
        // has taken the keyboard again after each.
        if (holding || started) {
            xcb_flush(c);
            return;
        }
        ungrabKeyboard();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        readKeys(lock, xcb_poll_for_queued_event);
    }

    // The events `next` gives, handled in order under the lock: while a
    // give-back is wanted, keys are held.
    void readKeys(std::unique_lock<std::mutex>& lock, xcb_generic_event_t* (*next)(xcb_connection_t*)) {
        while (xcb_generic_event_t* event = next(c)) {
            handleLocked(lock, event);
            std::free(event);
        }
    }

    // The main thread did not answer within the bound: the held keys go back
    // to the active window, and neither the press nor one held among them
    // opens anything any more.
    void lapseHold() {
        if (holdTakenUp) abandonedPress = holdSerial;
        holding = false;
        holdTakenUp = false;
        drainHeld = false;
        giveBackWanted = false;
        if (started) {
            stalled = true;
            regrabPending = false;
        }
        while (!heldKeys.empty()) {
            const HeldKey key = heldKeys.front();
            heldKeys.pop_front();
            if (!key.press) {
                if (replayedDown.count(key.code)) replayRelease(key.code);
            } else if (!hotKeyFor(key.code, key.state) && !keys::isModifierKeysym(baseKeysym(key.code))) {
                replayPress(key.code, key.state);
            }
        }
        ungrabKeyboard();
        xcb_flush(c);
    }

    // --- Letting the keyboard go (under the mutex) ---

    // A key read while the keyboard is let go: typed before the grabs ended,
    // it goes on to the active window; a hot key opens nothing.
    void passOnWhileLetGo(xcb_keycode_t code, std::uint16_t keyState) {
        if (hotKeyFor(code, keyState) || keys::isModifierKeysym(baseKeysym(code))) return;
        replayPress(code, keyState);
    }

    void letGoOfKeyboard() {
        takeBackWanted = false;
        if (letGo) return;
        letGo = true;
        for (const auto& [reference, registration] : registrations) ungrabHotKey(registration);
        captureLetGo = captureLetGo || started;
        started = false;
        stalled = false;
        regrabPending = false;
        patientUntil.reset();
        // A key handed to the main thread goes on unless the main thread has
        // it already; an answer still to come finds it gone.
        if (waitingSerial != 0) {
            const bool takenUp = handlingSerial == waitingSerial;
            waitingSerial = 0;
            answer = KeyDisposition::consumed;
            answered.notify_all();
            if (!takenUp) replayPress(waitingCode, waitingState);
        }
        // The keys held after a hot key go back; the press opens nothing.
        if (holding || drainHeld || giveBackWanted || !heldKeys.empty()) lapseHold();
        consumedDown.clear();
        downKeys.clear();
        releaseReplayedKeys();
        // Also thaws a keyboard a hot key's grab froze, its press not read yet.
        ungrabKeyboard();
        xcb_allow_events(c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
        // Once the server has answered, every key it sent to a grab of ours
        // is here: those the keyboard thread has not read go on now, before
        // the process can stop.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                passOnWhileLetGo(press->detail, press->state);
            } else if (type == XCB_MAPPING_NOTIFY || type == xkbFirstEvent) {
                regrabHotKeys();
            }
            std::free(event);
        }
        xcb_flush(c);
    }

    // Keyboard thread, after every key it read while the keyboard was let go.
    void takeBack() {
        takeBackWanted = false;
        letGo = false;
        for (const auto& [reference, registration] : registrations)
            if (grabHotKey(registration) != 0) qWarning("The hot key could not be taken again after a stop");
        if (started) {
            captureLetGo = false;
            if (grabKeyboard() != GrabAnswer::grabbed) regrabPending = true;
        } else if (std::exchange(captureLetGo, false)) {
            QMetaObject::invokeMethod(
                &context,
                [this] {
                    {
                        std::lock_guard lock(mutex);
                        if (started) return;  // a new capture began meanwhile
                    }
                    if (captureEndedHandler) captureEndedHandler();
                },
                Qt::QueuedConnection);
        }
        xcb_flush(c);
    }

    // --- Keyboard thread ---

    // The keys held before the capture started, in order, as if typed now;
    // those typed meanwhile are read first, as they come after them.
    void drainHeldKeys() {
        std::unique_lock lock(mutex);
        while (drainHeld && !quit) {
            if (heldKeys.empty()) {
                lock.unlock();
                bool read = false;
                while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                    handle(event);
                    std::free(event);
                    read = true;
                }
                lock.lock();
                if (!read && heldKeys.empty()) drainHeld = false;
                continue;
            }
            const HeldKey key = heldKeys.front();
            heldKeys.pop_front();
            if (key.press)
                handlePress(lock, key.code, key.state, true);
            else
                handleRelease(key.code, true);
        }
    }

    void run() {
        const int fd = xcb_get_file_descriptor(c);
        while (!quit) {
            bool retry = false;
            int timeout = 100;
            {
                std::unique_lock lock(mutex);
                if (giveBackWanted && !letGo) giveBackHeld(lock);
                if (takeBackWanted) takeBack();
                retry = regrabPending && started && !stalled;
                if (retry) timeout = int(regrabInterval.count());
                if (holding) {
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(holdDeadline - std::chrono::steady_clock::now());
                    timeout = std::clamp(int(left.count()), 0, timeout);
                }
            }
            drainHeldKeys();
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
            ::poll(fds, 2, timeout);
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (::read(wakeRead, drain, sizeof drain) > 0) {
                }
            }
            if (retry) {
                std::lock_guard lock(mutex);
                if (regrabPending && started && !stalled) regrabIfWanted();
            }
            {
                std::lock_guard lock(mutex);
                if (holding && std::chrono::steady_clock::now() >= holdDeadline) lapseHold();
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                handle(event);
                std::free(event);
                if (quit) break;
                drainHeldKeys();
            }
            if (xcb_connection_has_error(c)) return;
        }
        // Keys a stop left to give back are not lost with the thread.
        std::unique_lock lock(mutex);
        if (giveBackWanted && !letGo) giveBackHeld(lock);
    }

    void handle(xcb_generic_event_t* event) {
        std::unique_lock lock(mutex);
        handleLocked(lock, event);
    }

    // Under `lock`.
    void handleLocked(std::unique_lock<std::mutex>& lock, xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            handlePress(lock, press->detail, press->state, false);
            // Never left frozen by a hot key's grab that no grab of ours took over.
            if (!grabbed) {
                xcb_allow_events(c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
                xcb_flush(c);
            }
        } else if (type == XCB_KEY_RELEASE) {
            handleRelease(reinterpret_cast<xcb_key_release_event_t*>(event)->detail, false);
        } else if (type == XCB_MAPPING_NOTIFY ||
                   (type == xkbFirstEvent &&
                    (reinterpret_cast<std::uint8_t*>(event)[1] == XCB_XKB_NEW_KEYBOARD_NOTIFY ||
                     reinterpret_cast<std::uint8_t*>(event)[1] == XCB_XKB_MAP_NOTIFY))) {
            regrabHotKeys();
        }
    }

    // Under `lock`, which the wait for the answer lets go.
    void handlePress(std::unique_lock<std::mutex>& lock, xcb_keycode_t code, std::uint16_t keyState, bool fromHold) {
        if (letGo) {
            passOnWhileLetGo(code, keyState);
            return;
        }
        if (!fromHold && (holding || drainHeld || giveBackWanted)) {
            // A hot key's own grab (the hold's was let go by a replay): the
            // keyboard stays ours while the press waits its turn.
            if (!grabbed && hotKeyFor(code, keyState) && grabKeyboard() == GrabAnswer::grabbed) regrabPending = false;
            heldKeys.push_back({.press = true, .code = code, .state = keyState});
            return;
        }
        if (const auto identifier = hotKeyFor(code, keyState)) {
            pressHotKey(*identifier, code);
            return;
        }
        const std::uint32_t keysym = baseKeysym(code);
        // The server tracks modifier state; a modifier alone is no key-down.
        if (keys::isModifierKeysym(keysym)) return;
        // Sent to a grab of ours after the capture ended: the window's.
        if (!started) {
            replayPress(code, keyState);
            return;
        }
        const bool isRepeat = !downKeys.insert(code).second;
        if (stalled) {
            replayPress(code, keyState);
            return;
        }

        SidebarKeyEvent key;
        key.keyCode = keys::keyCodeForKeysym(keysym).value_or(0xFFFF);
        key.modifierFlags = eventFlags(keyState);
        const std::uint16_t group = (keyState >> 13) & 3;
        key.characters = utf8(code, keyState, group);
        key.charactersIgnoringModifiers = utf8(code, 0, group);
        key.isRepeat = isRepeat;

        const std::uint64_t serial = ++nextSerial;
        waitingSerial = serial;
        waitingCode = code;
        waitingState = keyState;
        answer.reset();
        QMetaObject::invokeMethod(
            &context,
            [this, key, serial] {
                if (!takeUpKey(serial)) return;
                const KeyDisposition disposition = keyHandler ? keyHandler(key) : KeyDisposition::declined;
                deliverAnswer(serial, disposition);
            },
            Qt::QueuedConnection);
        const auto hasAnswer = [this] { return answer.has_value() || quit; };
        // Keys typed after the hot key wait for a late main thread as its
        // press did, until what it opened has answered one or is shown in full.
        const auto now = std::chrono::steady_clock::now();
        auto bound = now + (fromHold ? holdBound : std::chrono::milliseconds(answerTimeout));
        if (patientUntil) bound = std::max(bound, *patientUntil);
        bool inTime = answered.wait_until(lock, bound, hasAnswer);
        // A main thread already handling the key is not stalled: its answer
        // decides, unless the handler itself hangs; the desktop's keyboard must
        // never stay grabbed behind it.
        if (!inTime && handlingSerial == serial) inTime = answered.wait_for(lock, handlerGrace, hasAnswer);
        waitingSerial = 0;
        if (quit) return;
        if (!inTime) {
            // A stalled main thread must not hold the desktop's keyboard.
            stalled = true;
            patientUntil.reset();
            regrabPending = false;
            replayPress(code, keyState);
            return;
        }
        if (*answer == KeyDisposition::consumed) {
            if (started) consumedDown.insert(code);
        } else {
            replayPress(code, keyState);
        }
    }

    // Under the mutex.
    void handleRelease(xcb_keycode_t code, bool fromHold) {
        if (!fromHold && (holding || drainHeld || giveBackWanted)) {
            heldKeys.push_back({.press = false, .code = code, .state = 0});
            return;
        }
        downKeys.erase(code);
        if (consumedDown.erase(code)) return;
        if (replayedDown.count(code)) replayRelease(code);
    }

    // Main thread: whether the press is still to be handled. One whose keys
    // went back because the main thread did not take it up in time opens
    // nothing now. A press taken up has as long again for its work.
    bool takeUpHold(std::uint64_t hold) {
        std::lock_guard lock(mutex);
        if (hold == 0) return true;  // no key was held for it
        if (!holding || hold != holdSerial) {
            resumeAfterStall();
            return false;
        }
        holdTakenUp = true;
        holdDeadline = std::chrono::steady_clock::now() + holdBound;
        return true;
    }

    // Main thread: the hot key's work is done; a capture it started has
    // taken the held keys already.
    void settleHold(std::uint64_t hold) {
        std::lock_guard lock(mutex);
        if (hold == abandonedPress) abandonedPress = 0;
        if (holding && hold == holdSerial) endHold();
    }

    // Main thread. Whether the key is still awaited; the handler then runs.
    // A key the keyboard thread gave up on has passed on to the window in
    // front, and handling it as well would act on it twice.
    bool takeUpKey(std::uint64_t serial) {
        std::lock_guard lock(mutex);
        if (serial == waitingSerial) {
            handlingSerial = serial;
            return true;
        }
        resumeAfterStall();
        return false;
    }

    // Main thread.
    void deliverAnswer(std::uint64_t serial, KeyDisposition disposition) {
        std::lock_guard lock(mutex);
        if (serial == waitingSerial) {
            answer = disposition;
            patientUntil.reset();
            answered.notify_all();
            return;
        }
        resumeAfterStall();
    }

    // The main thread answers again: back to capturing, if still wanted. Under `mutex`.
    void resumeAfterStall() {
        if (started && stalled && !letGo) {
            stalled = false;
            if (grabKeyboard() != GrabAnswer::grabbed) regrabPending = true;
        }
    }
};

std::shared_ptr<X11Keyboard> X11Keyboard::connect(std::chrono::milliseconds holdBound) {
    const std::optional<X11Display> display = X11Display::connect();
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->holdBound = holdBound;
    impl->c = display->connection;
    impl->root = display->root;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(impl->c, &xcb_test_id);
    if (!xtest || !xtest->present) return nullptr;
    if (!xkb_x11_setup_xkb_extension(impl->c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &impl->xkbFirstEvent,
                                     nullptr))
        return nullptr;
    impl->deviceId = xkb_x11_get_core_keyboard_device_id(impl->c);
    impl->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (impl->deviceId < 0 || !impl->xkb || !impl->loadKeymap()) return nullptr;

    // Held keys repeat as presses without releases in between.
    std::free(xcb_xkb_per_client_flags_reply(
        impl->c,
        xcb_xkb_per_client_flags(impl->c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    const std::uint16_t mapEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb_xkb_select_events(impl->c, XCB_XKB_ID_USE_CORE_KBD, mapEvents, 0, mapEvents, 0xffff, 0xffff, nullptr);
    xcb_flush(impl->c);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    impl->wakeRead = fds[0];
    impl->wakeWrite = fds[1];
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->run(); });
    return std::shared_ptr<X11Keyboard>(new X11Keyboard(std::move(impl)));
}

X11Keyboard::X11Keyboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Keyboard::~X11Keyboard() {
    stop();
    std::lock_guard lock(impl_->mutex);
    for (auto& [reference, registration] : impl_->registrations) impl_->ungrabHotKey(registration);
    impl_->registrations.clear();
}

void X11Keyboard::setPressHandler(PressHandler handler) { impl_->pressHandler = std::move(handler); }

HotKeyRegistration X11Keyboard::registerHotKey(const HotKey& key, std::uint32_t identifier) {
    const auto keysym = keys::keysymForKeyCode(key.keyCode);
    if (!keysym) return {.outcome = HotKeyRegistration::Outcome::failed, .status = kKeyNotInKeymap, .reference = {}};
    std::lock_guard lock(impl_->mutex);
    Impl::Registration registration{.key = key,
                                    .identifier = identifier,
                                    .keysym = *keysym,
                                    .mods = xModifiers(key.modifiersRawValue),
                                    .codes = impl_->keycodesFor(*keysym)};
    if (registration.codes.empty())
        return {.outcome = HotKeyRegistration::Outcome::failed, .status = kKeyNotInKeymap, .reference = {}};
    const std::uint8_t failure = impl_->letGo ? 0 : impl_->grabHotKey(registration);
    impl_->wake();
    if (failure == badAccess)
        return {.outcome = HotKeyRegistration::Outcome::inUseByAnotherApp, .status = kServerRefused, .reference = {}};
    if (failure) return {.outcome = HotKeyRegistration::Outcome::failed, .status = failure, .reference = {}};
    const std::uint64_t reference = ++impl_->lastReference;
    impl_->registrations.emplace(reference, std::move(registration));
    return {.outcome = HotKeyRegistration::Outcome::registered, .status = 0, .reference = reference};
}

void X11Keyboard::unregisterHotKey(std::uint64_t reference) {
    std::lock_guard lock(impl_->mutex);
    const auto found = impl_->registrations.find(reference);
    if (found == impl_->registrations.end()) return;
    if (!impl_->letGo) impl_->ungrabHotKey(found->second);
    impl_->registrations.erase(found);
}

std::optional<std::uint32_t> X11Keyboard::unshiftedKeysym(std::uint32_t nativeKeycode) const {
    if (nativeKeycode == 0 || nativeKeycode > 255) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    const std::uint32_t keysym = impl_->baseKeysym(static_cast<xcb_keycode_t>(nativeKeycode));
    if (keysym == 0) return std::nullopt;
    return keysym;
}

bool X11Keyboard::isReservedByServer(const HotKey& key) const {
    const auto keysym = keys::keysymForKeyCode(key.keyCode);
    if (!keysym) return false;
    std::lock_guard lock(impl_->mutex);
    const std::uint16_t mods = xModifiers(key.modifiersRawValue);
    for (const xcb_keycode_t code : impl_->keycodesFor(*keysym))
        if (impl_->givesServerKeysym(code, mods)) return true;
    return false;
}

void X11Keyboard::setKeyHandler(KeyHandler handler) { impl_->keyHandler = std::move(handler); }

void X11Keyboard::setCaptureEndedHandler(std::function<void()> handler) {
    impl_->captureEndedHandler = std::move(handler);
}

void X11Keyboard::letGo() {
    std::lock_guard lock(impl_->mutex);
    impl_->letGoOfKeyboard();
}

void X11Keyboard::letGoForGood() {
    std::lock_guard lock(impl_->mutex);
    impl_->letGoForGood = true;
    impl_->letGoOfKeyboard();
}

void X11Keyboard::takeBack() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->letGo || impl_->letGoForGood) return;
    impl_->takeBackWanted = true;
    impl_->wake();
}

KeyCaptureStart X11Keyboard::start() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->started && impl_->grabbed) return KeyCaptureStart::grabbed;
    // The keyboard is taken when it is taken back.
    if (impl_->letGo) {
        impl_->started = true;
        impl_->stalled = false;
        impl_->consumedDown.clear();
        impl_->downKeys.clear();
        return KeyCaptureStart::grabbed;
    }
    // Keys pressed before this capture bring no release we should drop; and
    // a key whose release came while we held no grab is up, not repeating
    // (a Ctrl+Return that hid the sidebar is let go after the ungrab).
    impl_->consumedDown.clear();
    impl_->downKeys.clear();
    const auto deadline = std::chrono::steady_clock::now() + grabRetryWindow;
    for (;;) {
        switch (impl_->grabKeyboard()) {
            case GrabAnswer::grabbed:
                impl_->started = true;
                impl_->stalled = false;
                impl_->regrabPending = false;
                // The keys typed since the hot key are the capture's first,
                // unless they wait for a press still to be taken up.
                if (impl_->holding && impl_->holdTakenUp) impl_->endHold();
                return KeyCaptureStart::grabbed;
            case GrabAnswer::failed: return KeyCaptureStart::failed;
            case GrabAnswer::heldElsewhere:
                if (std::chrono::steady_clock::now() >= deadline) return KeyCaptureStart::keyboardHeldElsewhere;
                std::this_thread::sleep_for(grabRetryStep);
                break;
        }
    }
}

void X11Keyboard::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->started = false;
    impl_->stalled = false;
    impl_->patientUntil.reset();
    impl_->regrabPending = false;
    // Keys waiting for a press not yet taken up are that press's; the rest
    // go back: held ones by the keyboard thread, which reads those still
    // coming to the hold's grab first.
    const bool givesBack = !impl_->holding || impl_->holdTakenUp;
    const bool held = givesBack && !impl_->letGo && (impl_->holding || !impl_->heldKeys.empty());
    // A key handed over and not taken up goes back first, before those held after it.
    if (impl_->waitingSerial != 0 && impl_->handlingSerial != impl_->waitingSerial) {
        impl_->waitingSerial = 0;
        impl_->answer = KeyDisposition::consumed;
        impl_->answered.notify_all();
        if (held)
            impl_->heldKeys.push_front({.press = true, .code = impl_->waitingCode, .state = impl_->waitingState});
        else
            impl_->replayPress(impl_->waitingCode, impl_->waitingState);
    }
    if (givesBack) {
        impl_->holding = false;
        impl_->holdTakenUp = false;
        if (held) {
            impl_->giveBackSoon();
        } else {
            impl_->drainHeld = false;
            impl_->ungrabKeyboard();
            xcb_flush(impl_->c);
        }
    }
    impl_->consumedDown.clear();
    impl_->downKeys.clear();
    impl_->releaseReplayedKeys();
}

bool X11Keyboard::isHoldingKeys() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->holding || impl_->drainHeld || impl_->giveBackWanted;
}

bool X11Keyboard::hotKeyPressAbandoned() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->abandonedPress != 0;
}

void X11Keyboard::markShown() {
    std::lock_guard lock(impl_->mutex);
    impl_->patientUntil.reset();
}

bool X11Keyboard::isCapturing() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->started;
}

}  // namespace kavra
