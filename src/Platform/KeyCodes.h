#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <optional>

namespace kavra {

// The stored key vocabulary (macOS-style virtual key codes and modifier
// flags, kept for the stored shortcut and the key router) against X keysyms.
// Pure functions; any thread.
namespace keys {

// Modifier flags of a key event, as the stored shortcut and the router use
// them: the stored bits are macOS-style (Control, Option, Command), each named
// here for the key it stands for on Linux.
inline constexpr std::uint64_t shiftFlag = 1ULL << 17;  // Shift
inline constexpr std::uint64_t superFlag = 1ULL << 18;  // Super on Linux
inline constexpr std::uint64_t altFlag = 1ULL << 19;    // Alt on Linux
inline constexpr std::uint64_t ctrlFlag = 1ULL << 20;   // Ctrl on Linux
inline constexpr std::uint64_t modifierMask = shiftFlag | superFlag | altFlag | ctrlFlag;
// The modifiers that make a key a chord (a shortcut) rather than typing.
inline constexpr std::uint64_t chordMask = superFlag | altFlag | ctrlFlag;

// Virtual key codes the sidebar names.
inline constexpr std::uint32_t keyA = 0;
inline constexpr std::uint32_t keyC = 8;
inline constexpr std::uint32_t keyV = 9;
inline constexpr std::uint32_t keyTab = 48;
inline constexpr std::uint32_t keyReturn = 36;
inline constexpr std::uint32_t keyDelete = 51;  // BackSpace
inline constexpr std::uint32_t keyKeypadEnter = 76;
inline constexpr std::uint32_t keyHome = 115;
inline constexpr std::uint32_t keyForwardDelete = 117;
inline constexpr std::uint32_t keyEnd = 119;
inline constexpr std::uint32_t keySpace = 49;
inline constexpr std::uint32_t keyEscape = 53;
inline constexpr std::uint32_t keyLeft = 123;
inline constexpr std::uint32_t keyRight = 124;
inline constexpr std::uint32_t keyDown = 125;
inline constexpr std::uint32_t keyUp = 126;

// The keysym of a virtual key code (letters lower case); none for codes the
// table does not hold (modifier keys included).
std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode);
// The virtual key code of a keysym (either case of a letter); none when the
// table does not hold it.
std::optional<std::uint32_t> keyCodeForKeysym(std::uint32_t keysym);

// Whether the keysym is a modifier key alone (Shift, Control, Alt, Super,
// Meta, Hyper, the lock keys, ISO level shifts).
bool isModifierKeysym(std::uint32_t keysym);

// The keysym a Qt key stands for, for events that carry no native key
// (offscreen): printable ASCII as is (letters upper case), Backtab as
// ISO_Left_Tab; none for keys outside the table.
std::optional<std::uint32_t> keysymForQtKey(int key);
// The modifier flags of Qt's modifiers (Ctrl as command, Meta as control).
std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers);

}  // namespace keys
}  // namespace kavra
