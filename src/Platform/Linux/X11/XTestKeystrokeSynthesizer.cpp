// Synthesized Ctrl+V through XTest.
#include "Platform/Linux/X11/XTestKeystrokeSynthesizer.h"

#include <QLoggingCategory>

#include "Platform/Linux/X11/X11Display.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

// Sends a paste keystroke as fake key events and reports whether the X server accepted them. The
// constructor connects, checks for XTest and calls loadMapping, which finds the key codes that
// postPaste needs. postPaste first drains the event queue, reloads the mapping if it changed or
// lacked a key, lifts held modifiers and then types Ctrl+V. A null connection_ means that nothing
// can be sent.
Q_LOGGING_CATEGORY(lcKeystrokes, "app.kavra.ClipboardManager.Keystrokes")

namespace kavra {
namespace {

constexpr std::uint32_t keysymV = 0x0076;
constexpr std::uint32_t keysymControlL = 0xffe3;
constexpr std::uint32_t keysymControlR = 0xffe4;
// Shift_L/R, Meta_L/R, Alt_L/R, Super_L/R.
constexpr std::uint32_t heldModifierKeysyms[] = {0xffe1, 0xffe2, 0xffe7, 0xffe8, 0xffe9, 0xffea, 0xffeb, 0xffec};

}  // namespace

struct XTestKeystrokeSynthesizer::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};

XTestKeystrokeSynthesizer::XTestKeystrokeSynthesizer() {
    const std::optional<X11Display> display = X11Display::connect();
    if (!display) {
        qCWarning(lcKeystrokes) << "Synthesized keys unavailable: no X display";
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->c = display->connection;
    connection->root = display->root;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection->c, &xcb_test_id);
    // The local connection is closed on this return and connection_ stays null. The extension data
    // belongs to xcb's cache and must not be freed.
    if (!xtest || !xtest->present) {
        qCWarning(lcKeystrokes) << "Synthesized keys unavailable: the X server lacks XTest";
        return;
    }
    connection_ = std::move(connection);
    // Missing keys do not make the object unavailable, since postPaste loads the mapping again
    // while either code is 0.
    if (!loadMapping()) qCWarning(lcKeystrokes) << "No key code for Ctrl or V in the keyboard mapping";
}

XTestKeystrokeSynthesizer::~XTestKeystrokeSynthesizer() = default;

bool XTestKeystrokeSynthesizer::isAvailable() const { return connection_ != nullptr; }

bool XTestKeystrokeSynthesizer::loadMapping() {
    xcb_connection_t* c = connection_->c;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint8_t first = setup->min_keycode;
    const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
    // Cleared before the reply is tested, so a failed load leaves no stale codes behind and the
    // next paste tries again.
    control_ = v_ = 0;
    releasedModifiers_.clear();
    if (!reply) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        const auto code = static_cast<std::uint8_t>(first + i);
        // The unshifted symbol decides, as a user's key press would.
        const xcb_keysym_t sym = perCode > 0 ? syms[i * perCode] : 0;
        // The first key that carries the symbol wins. With first 8 and 7 symbols per code, key
        // code 55 is i = 47 and its unshifted symbol is syms[329].
        if (sym == keysymV && !v_) v_ = code;
        if ((sym == keysymControlL || sym == keysymControlR) && !control_) control_ = code;
        if (std::find(std::begin(heldModifierKeysyms), std::end(heldModifierKeysyms), sym) !=
            std::end(heldModifierKeysyms))
            releasedModifiers_.push_back(code);
    }
    std::free(reply);
    return control_ && v_;
}

KeystrokeResult XTestKeystrokeSynthesizer::postPaste() {
    if (!connection_) return KeystrokeResult::notSent;
    xcb_connection_t* c = connection_->c;
    bool mappingChanged = false;
    // The server sends MappingNotify to clients without being asked, so a layout change since the
    // last paste is waiting here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) mappingChanged = true;
        std::free(event);
    }
    if (xcb_connection_has_error(c)) {
        qCWarning(lcKeystrokes) << "Paste keystroke not sent: the X connection was lost";
        return KeystrokeResult::notSent;
    }
    if ((mappingChanged || !control_ || !v_) && !loadMapping()) {
        qCWarning(lcKeystrokes) << "Paste keystroke not sent: no key code for Ctrl or V";
        return KeystrokeResult::notSent;
    }
    std::vector<xcb_void_cookie_t> cookies;
    // Checked requests return their errors through the cookie and not the event queue, where the
    // drain above would discard them.
    const auto fake = [&](std::uint8_t type, std::uint8_t code) {
        cookies.push_back(xcb_test_fake_input_checked(c, type, code, XCB_CURRENT_TIME, connection_->root, 0, 0, 0));
    };
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (keymap) {
        // The keymap has one bit per key code: code 50 is bit 2 of keys[6]. Only modifiers that
        // are down are released, so a held Shift does not turn the paste into Ctrl+Shift+V. If the
        // query fails, this step is skipped.
        for (const std::uint8_t code : releasedModifiers_)
            if (keymap->keys[code / 8] & (1 << (code % 8))) fake(XCB_KEY_RELEASE, code);
        std::free(keymap);
    }
    fake(XCB_KEY_PRESS, control_);
    fake(XCB_KEY_PRESS, v_);
    fake(XCB_KEY_RELEASE, v_);
    fake(XCB_KEY_RELEASE, control_);
    bool accepted = true;
    // Runs over all cookies even after an error, so that each result is collected. One refused
    // event makes the whole paste count as not sent.
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            accepted = false;
            std::free(error);
        }
    }
    if (!accepted) qCWarning(lcKeystrokes) << "Paste keystroke refused by the X server";
    return accepted ? KeystrokeResult::sent : KeystrokeResult::notSent;
}

}  // namespace kavra
