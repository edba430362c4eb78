/*
 * Pastes by sending raw Ctrl and V key events through a virtual keyboard that is made once and
 * kept for the object's life. Setup runs on the calling thread: probe, bind the seat and manager,
 * hand over the keymap, wait for one roundtrip, and only then start the connection's loop. After
 * that, pastes run as tasks posted to the loop, and the destructor tears the keyboard down there
 * if the loop still runs. The loop's loss callback sets the atomic lost_, which makes later pastes
 * report notSent.
 */
#include "Platform/Linux/Wayland/WaylandKeystrokeSynthesizer.h"

#include "Platform/Linux/Wayland/WaylandConnection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QDebug>
#include <QLoggingCategory>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kavra {
namespace {

Q_LOGGING_CATEGORY(lcWaylandKeys, "app.kavra.ClipboardManager.Keystrokes.Wayland")

constexpr std::chrono::milliseconds kSendBound{250};

// The keymap's text in a sealed memfd; -1 on failure. `size` counts its final NUL.
int keymapFile(std::uint32_t* size, std::uint32_t* ctrlMask) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) return -1;
    const xkb_rule_names names{.rules = "evdev", .model = "pc105", .layout = "us", .variant = "", .options = ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    int fd = -1;
    if (keymap) {
        // The index becomes the bit that the modifiers request expects: index 2 gives 1u << 2 = 4.
        // Without a Control modifier the mask stays 0, no file is made and connect() returns null.
        const xkb_mod_index_t ctrl = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        *ctrlMask = ctrl == XKB_MOD_INVALID ? 0 : 1u << ctrl;
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (text && *ctrlMask) {
            const std::size_t length = std::strlen(text) + 1;
            fd = memfd_create("kavra-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
            std::size_t written = 0;
            // A write may take only part of the text, so each pass goes on from `written`. An
            // error or a zero return closes the file and leaves fd at -1, which also ends the loop
            // and skips the sealing.
            while (fd >= 0 && written < length) {
                const ssize_t n = ::write(fd, text + written, length - written);
                if (n <= 0) {
                    ::close(fd);
                    fd = -1;
                    break;
                }
                written += static_cast<std::size_t>(n);
            }
            if (fd >= 0) {
                // The compositor maps this file, so its size and bytes must not change any more.
                // F_SEAL_WRITE is refused while a writable shared mapping exists; filling the file
                // with write() leaves none.
                fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
                *size = static_cast<std::uint32_t>(length);
            }
        }
        std::free(text);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return fd;
}

std::uint32_t nowMillis() {
    using namespace std::chrono;
    // The protocol's timestamps are 32-bit milliseconds: the cast wraps about every 49.7 days.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

struct WaylandKeystrokeSynthesizer::Keyboard {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::uint32_t ctrlMask = 0;

    // The keyboard goes before the manager and seat it was made from. Any of the three may be null
    // when connect() gives up early. The connection must still exist here, as the proxies belong
    // to its display.
    ~Keyboard() {
        if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager) zwp_virtual_keyboard_manager_v1_destroy(manager);
        if (seat) wl_seat_destroy(seat);
    }
};

std::unique_ptr<WaylandKeystrokeSynthesizer> WaylandKeystrokeSynthesizer::connect(const QString& socket) {
    return connect(std::make_unique<WaylandConnection>(socket));
}

std::unique_ptr<WaylandKeystrokeSynthesizer> WaylandKeystrokeSynthesizer::connect(
    std::unique_ptr<WaylandConnection> connection) {
    if (!connection) return nullptr;
    std::unique_ptr<WaylandKeystrokeSynthesizer> made(new WaylandKeystrokeSynthesizer);
    made->connection_ = std::move(connection);
    if (!made->connection_->probe()) return nullptr;
    if (!made->connection_->offers("zwp_virtual_keyboard_manager_v1")) return nullptr;
    // Declared after `made`, so an early return destroys these proxies before their connection.
    auto keyboard = std::make_unique<Keyboard>();
    keyboard->seat = static_cast<wl_seat*>(made->connection_->bind(&wl_seat_interface, 1));
    keyboard->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        made->connection_->bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
    if (!keyboard->seat || !keyboard->manager) return nullptr;
    std::uint32_t size = 0;
    const int fd = keymapFile(&size, &keyboard->ctrlMask);
    if (fd < 0) {
        qCWarning(lcWaylandKeys) << "No keymap for the virtual keyboard: paste at the cursor goes another way";
        return nullptr;
    }
    keyboard->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard->manager, keyboard->seat);
    zwp_virtual_keyboard_v1_keymap(keyboard->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
    // The request holds a copy of the descriptor from here on.
    const bool answered = made->connection_->roundtrip();
    ::close(fd);
    // A compositor that refuses the keyboard ends the connection with a protocol error.
    if (!answered) {
        qCWarning(lcWaylandKeys) << "The compositor refused a virtual keyboard";
        return nullptr;
    }
    // Set before the loop starts, so no posted task can see it half made.
    made->keyboard_ = std::move(keyboard);
    // The object stays at this address when the unique_ptr is moved to the caller, and the
    // destructor stops the loop before the object goes.
    WaylandKeystrokeSynthesizer* raw = made.get();
    made->connection_->start([raw](const QString& reason) {
        raw->lost_ = true;
        qCWarning(lcWaylandKeys).noquote() << "Virtual keyboard lost (" + reason + "): paste at the cursor is off";
    });
    qCInfo(lcWaylandKeys) << "Paste at the cursor through a virtual keyboard of the compositor";
    return made;
}

WaylandKeystrokeSynthesizer::~WaylandKeystrokeSynthesizer() {
    if (!connection_) return;
    // A running loop may be using the keyboard, so it is destroyed there, with a bounded wait. The
    // reset after stop() covers a loop that had already ended; on an empty pointer it does
    // nothing.
    if (keyboard_ && connection_->isRunning()) connection_->runAndWait([this] { keyboard_.reset(); }, kSendBound);
    connection_->stop();
    keyboard_.reset();
}

// Posted, not waited for, as the portal's keys are: a loop busy past any
// bound would otherwise send them after the caller reported them not sent
// (and the user had pressed Ctrl+V). The task refers to nothing of the
// caller's; the keyboard outlives it (the loop is stopped before it goes).
KeystrokeResult WaylandKeystrokeSynthesizer::postPaste() {
    if (lost_ || !keyboard_) return KeystrokeResult::notSent;
    const bool posted = connection_->post([this] {
        // Checked again on the loop: the destructor's task may have emptied it since the caller's
        // check.
        if (!keyboard_) return;
        zwp_virtual_keyboard_v1* keyboard = keyboard_->keyboard;
        const std::uint32_t time = nowMillis();
        zwp_virtual_keyboard_v1_key(keyboard, time, KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_PRESSED);
        // Clients take the modifier state from this request, not from the Ctrl key itself, so it
        // must come before V is pressed.
        zwp_virtual_keyboard_v1_modifiers(keyboard, keyboard_->ctrlMask, 0, 0, 0);
        zwp_virtual_keyboard_v1_key(keyboard, time, KEY_V, WL_KEYBOARD_KEY_STATE_PRESSED);
        // Releases are stamped one millisecond after the presses, say 5001 after 5000, without any
        // waiting.
        zwp_virtual_keyboard_v1_key(keyboard, time + 1, KEY_V, WL_KEYBOARD_KEY_STATE_RELEASED);
        zwp_virtual_keyboard_v1_key(keyboard, time + 1, KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_RELEASED);
        // Clears the mask; otherwise Ctrl would still count as held after the paste.
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        connection_->flush();
        // The caller already has its result by now, so a failure here can only be logged.
        if (wl_display_get_error(connection_->display()) != 0)
            qCWarning(lcWaylandKeys) << "The compositor did not take the paste keys";
    });
    // Here `sent` means that the task was queued, not that the compositor took the keys.
    return posted ? KeystrokeResult::sent : KeystrokeResult::notSent;
}

}  // namespace kavra
