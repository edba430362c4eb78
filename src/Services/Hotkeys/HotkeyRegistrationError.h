#pragma once

#include <QString>

namespace kavra {

// Why the last hot-key registration did not take: published by the hot-key
// manager for the shortcut recorders, never thrown.
struct HotkeyRegistrationError {
    enum class Kind {
        failed,             // `status` says why
        reserved,           // not allowed (no modifier, Ctrl with X, C, V or Q, or a key the X server takes)
        inUseByAnotherApp,  // another client holds the combination
    };
    Kind kind = Kind::failed;
    int status = 0;  // for `failed` only

    // The recorders' text, in the display language.
    QString userMessage() const;

    friend bool operator==(const HotkeyRegistrationError&, const HotkeyRegistrationError&) = default;
};

}  // namespace kavra
