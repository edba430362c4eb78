#pragma once

#include <QString>

#include <cstdint>

namespace kavra {

// The sidebar's global hot key as stored: a macOS-style virtual key code and
// modifier-flag raw value (Command 1<<20, Option 1<<19, Control 1<<18, Shift
// 1<<17), mapped to X keys at the platform boundary (Command is Ctrl, Option
// Alt, Control Super).
struct SidebarShortcut {
    static constexpr std::uint64_t shiftFlag = 1ULL << 17;
    static constexpr std::uint64_t controlFlag = 1ULL << 18;
    static constexpr std::uint64_t optionFlag = 1ULL << 19;
    static constexpr std::uint64_t commandFlag = 1ULL << 20;

    std::uint32_t keyCode = 9;  // V
    std::uint64_t modifiersRawValue = optionFlag | commandFlag;

    // Option-Command-V (Ctrl+Alt+V).
    static SidebarShortcut defaultShortcut() { return {}; }

    // The modifiers' Linux names, each followed by "+", in the order Ctrl,
    // Alt, Shift, Super ("Ctrl+Alt+").
    static QString modifierSymbols(std::uint64_t modifiersRawValue);
    // Letters and digits by key code, "Space", else "0x%02X".
    static QString keyLabel(std::uint32_t keyCode);
    // Modifier symbols followed by the key label.
    QString displayString() const { return modifierSymbols(modifiersRawValue) + keyLabel(keyCode); }

    friend bool operator==(const SidebarShortcut&, const SidebarShortcut&) = default;
};

}  // namespace kavra
