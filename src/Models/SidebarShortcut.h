#pragma once

#include "Platform/KeyCodes.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavra {

// The sidebar's global hot key as stored: a macOS-style virtual key code and
// modifier-flag raw value (Command 1<<20, Option 1<<19, Control 1<<18, Shift
// 1<<17), mapped to X keys at the platform boundary (Command is Ctrl, Option
// Alt, Control Super).
struct SidebarShortcut {
    static constexpr std::uint64_t shiftFlag = keys::shiftFlag;
    static constexpr std::uint64_t superFlag = keys::superFlag;
    static constexpr std::uint64_t altFlag = keys::altFlag;
    static constexpr std::uint64_t ctrlFlag = keys::ctrlFlag;

    std::uint32_t keyCode = 9;  // V
    std::uint64_t modifiersRawValue = altFlag | ctrlFlag;

    // Option-Command-V (Ctrl+Alt+V).
    static SidebarShortcut defaultShortcut() { return {}; }

    // From a key event: its key code and its flags reduced to the four
    // modifiers; none when none of them is held.
    static std::optional<SidebarShortcut> fromEvent(std::uint32_t keyCode, std::uint64_t modifierFlags);

    // The modifiers' Linux names, each followed by "+", in the order Ctrl,
    // Alt, Shift, Super ("Ctrl+Alt+").
    static QString modifierSymbols(std::uint64_t modifiersRawValue);
    // Letters and digits by key code, the named keys, else "0x%02X".
    static QString keyLabel(std::uint32_t keyCode);
    // Modifier symbols followed by the key label.
    QString displayString() const { return modifierSymbols(modifiersRawValue) + keyLabel(keyCode); }

    // Needs at least one modifier; Ctrl alone with X, C, V or Q stays the
    // applications' own.
    static bool isShortcutAllowed(const SidebarShortcut& shortcut);

    // The stored form: the JSON object {"keyCode", "modifiersRawValue"}.
    QByteArray encoded() const;
    // None unless `data` is such an object with both members unsigned
    // integers in range (other members are ignored).
    static std::optional<SidebarShortcut> decode(const QByteArray& data);

    friend bool operator==(const SidebarShortcut&, const SidebarShortcut&) = default;
};

}  // namespace kavra

Q_DECLARE_METATYPE(kavra::SidebarShortcut)
