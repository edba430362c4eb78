#pragma once

#include "Models/SidebarShortcut.h"
#include "Platform/HotKeyRegistrar.h"

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace kavra {

// A key press as a shortcut recorder reads it.
struct SidebarShortcutKeyPress {
    enum class Kind {
        modifierOnly,  // Ctrl, Shift, Alt, Super, AltGr, Caps Lock or Num Lock alone
        key,           // `keyCode` is set
        unsupported,   // the key is not in the key-code table
    };
    Kind kind = Kind::unsupported;
    std::uint32_t keyCode = 0;
    // Only the four modifiers (Ctrl, Alt, Super, Shift as Command, Option,
    // Control, Shift); the locks, AltGr and the keypad flag are dropped.
    std::uint64_t modifiersRawValue = 0;

    // The key is `unshiftedKeysym`, the keysym of the event's X keycode at
    // the first level of the current layout (so Shift+1 reads as 1, and the
    // key that types "z" on a German layout as Z); without one (no native
    // code, as offscreen) the event's Qt key stands in. Pure; any thread.
    static SidebarShortcutKeyPress read(const QKeyEvent& event, std::optional<std::uint32_t> unshiftedKeysym);
};

// SidebarShortcut::isShortcutAllowed, and with a keymap also not a
// combination the keymap turns into a keysym the X server acts on itself
// (HotKeyRegistrar::isReservedByServer): its grab would never fire.
bool isShortcutAllowed(const SidebarShortcut& shortcut, const HotKeyRegistrar* keymap);

}  // namespace kavra
