#pragma once

namespace kavra {

enum class KeystrokeResult {
    sent,     // the server accepted every key event
    notSent,  // no display, no XTest, or a request was refused
};

// Synthesized key strokes into whichever window has the keyboard focus; the
// paste hand-back activates its destination first. Not copyable.
class KeystrokeSynthesizer {
public:
    virtual ~KeystrokeSynthesizer() = default;
    KeystrokeSynthesizer() = default;
    KeystrokeSynthesizer(const KeystrokeSynthesizer&) = delete;
    KeystrokeSynthesizer& operator=(const KeystrokeSynthesizer&) = delete;

    // Posts exactly Ctrl+V: Shift, Alt and Super keys held at this moment are
    // released first, then Ctrl down, V down, V up, Ctrl up, with key codes of
    // the current keyboard mapping. Returns sent only when the server accepted
    // all of them or they are on their way to it, so a paste that was not
    // sent is never reported as done; after notSent no key of it follows.
    // Main thread.
    virtual KeystrokeResult postPaste() = 0;
};

}  // namespace kavra
