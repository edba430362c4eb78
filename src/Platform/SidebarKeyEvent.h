#pragma once

#include <QString>

#include <cstdint>

namespace kavra {

// One captured key-down as the sidebar's key router reads it: the key's
// virtual key code and modifier flags (Platform/KeyCodes.h), its text with
// and without the modifiers, and whether it is an automatic repeat. Never
// logged: while the sidebar takes keys it holds whatever the user types.
struct SidebarKeyEvent {
    std::uint32_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    QString characters;
    QString charactersIgnoringModifiers;
    bool isRepeat = false;

    friend bool operator==(const SidebarKeyEvent&, const SidebarKeyEvent&) = default;
};

// What the router did with a key.
enum class KeyDisposition {
    consumed,  // the key goes nowhere else
    declined,  // the key reaches the active window unchanged
};

}  // namespace kavra
