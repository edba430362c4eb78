#pragma once

// What the desktop benchmarks press and wait with: keys through XTest on a
// connection of their own (as xdotool sends them, without a process start
// per key) and a tight poll that serves no events.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <thread>

namespace kavra::bench {

class Keys {
public:
    Keys() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Keys() { xcb_disconnect(c_); }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;
    // Presses the keycodes in order, then releases them in reverse.
    void chord(std::initializer_list<xcb_keycode_t> codes) {
        for (xcb_keycode_t code : codes)
            xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = std::rbegin(codes); it != std::rend(codes); ++it)
            xcb_test_fake_input(c_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_connection_t* c_;
};

// Keycodes of the harness's Xvfb (the evdev layout).
constexpr xcb_keycode_t kControl = 37, kAlt = 64, kV = 55, kReturn = 36, kEscape = 9;

// Polls `condition` every millisecond (no event serving: nothing of ours is shown).
inline bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kavra::bench
