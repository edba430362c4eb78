#pragma once

namespace kavra {

// The keyboard client whose grabs serve the hot keys and the key capture: it
// lets the desktop's keyboard go and takes it back. Reached only through
// HotKeyRegistrar::grabbingKeyboard(), so that a registrar wrapping another
// names the keyboard once rather than forwarding each of these. Any thread.
class KeyboardGrabs {
public:
    virtual ~KeyboardGrabs() = default;

    // See HotKeyRegistrar::letGoOfKeyboard, letGoOfKeyboardForGood and takeKeyboardBack.
    virtual void letGo() = 0;
    virtual void letGoForGood() = 0;
    virtual void takeBack() = 0;
};

}  // namespace kavra
