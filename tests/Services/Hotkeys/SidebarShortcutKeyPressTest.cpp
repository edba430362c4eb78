/*
 * Reads Qt key presses into shortcuts and checks every number on the way. A QKeyEvent and an
 * optional keysym go into read(), which returns a kind, a key code and modifier flags; for a real
 * key, the code and flags then build a SidebarShortcut whose display string is compared. A second
 * table holds presses that do not count as a key. The last test starts from finished shortcuts and
 * asks isShortcutAllowed about them, with and without a registrar that reserves one combination.
 * The tests share only the flag constants and can run in any order.
 */
#include "Services/Hotkeys/SidebarShortcutKeyPress.h"

#include <gtest/gtest.h>
#include <QKeyEvent>

using namespace kavra;

namespace {

// Expected flags are these bits joined with |, and a row compares the whole value, so a modifier
// that should have been dropped fails the row just as a missing one does.
constexpr std::uint64_t ctrl = SidebarShortcut::ctrlFlag;
constexpr std::uint64_t alt = SidebarShortcut::altFlag;
constexpr std::uint64_t shift = SidebarShortcut::shiftFlag;
constexpr std::uint64_t super = SidebarShortcut::superFlag;
using Kind = SidebarShortcutKeyPress::Kind;

}  // namespace

// The unshifted keysym of the layout when there is one (so Shift+1 is 1),
// else the Qt key; only the four modifiers are kept.
TEST(SidebarShortcutKeyPress, KeysAndModifiersGiveTheStoredCodeFlagsAndDisplayString) {
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Each row pairs an event with its stored form. Key_Exclam with keysym 0x31 gives code 18 and
    // "1", although Qt reports "!". A code without a name of its own is displayed in hex: F1 is
    // 122, shown as 0x7A. Return and the keypad's Enter keep separate codes, 36 and 76, while the
    // keypad's 7 is displayed like the digit.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::uint32_t> keysym;
        std::uint32_t keyCode;
        std::uint64_t flags;
        const char* display;
    } cases[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt, 40, ctrl | shift, "Ctrl+Shift+K"},
        {Qt::Key_A, Qt::MetaModifier, std::nullopt, 0, super, "Super+A"},
        {Qt::Key_5, Qt::AltModifier, std::nullopt, 23, alt, "Alt+5"},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 0x31, 18, ctrl | shift, "Ctrl+Shift+1"},
        {Qt::Key_Y, ctrlAlt, 0x7a, 6, ctrl | alt, "Ctrl+Alt+Z"},  // the "z" key of a German layout
        {Qt::Key_Return, ctrlAlt, std::nullopt, 36, ctrl | alt, "Ctrl+Alt+↩"},
        {Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, std::nullopt, 48, alt | shift, "Alt+Shift+⇥"},
        {Qt::Key_Space, Qt::MetaModifier, std::nullopt, 49, super, "Super+Space"},
        {Qt::Key_Backspace, ctrlAlt, std::nullopt, 51, ctrl | alt, "Ctrl+Alt+⌫"},
        {Qt::Key_Escape, Qt::ShiftModifier, std::nullopt, 53, shift, "Shift+⎋"},
        {Qt::Key_Delete, ctrlAlt, std::nullopt, 117, ctrl | alt, "Ctrl+Alt+⌦"},
        {Qt::Key_Left, Qt::ControlModifier, std::nullopt, 123, ctrl, "Ctrl+←"},
        {Qt::Key_Right, Qt::ControlModifier, std::nullopt, 124, ctrl, "Ctrl+→"},
        {Qt::Key_Down, Qt::ControlModifier, std::nullopt, 125, ctrl, "Ctrl+↓"},
        {Qt::Key_Up, Qt::ControlModifier, std::nullopt, 126, ctrl, "Ctrl+↑"},
        {Qt::Key_F1, Qt::AltModifier, std::nullopt, 122, alt, "Alt+0x7A"},
        {Qt::Key_F12, Qt::AltModifier, std::nullopt, 111, alt, "Alt+0x6F"},
        {Qt::Key_F2, ctrlAlt, 0xffbf, 120, ctrl | alt, "Ctrl+Alt+0x78"},
        // The keypad flag, AltGr and the locks are dropped.
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, std::nullopt, 76, ctrl, "Ctrl+0x4C"},
        {Qt::Key_7, Qt::AltModifier | Qt::KeypadModifier, std::nullopt, 26, alt, "Alt+7"},
        {Qt::Key_V, Qt::ControlModifier | Qt::GroupSwitchModifier, std::nullopt, 9, ctrl, "Ctrl+V"},
        {Qt::Key_B, Qt::NoModifier, std::nullopt, 11, 0, "B"},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        const auto press = SidebarShortcutKeyPress::read(event, c.keysym);
        // ASSERT ends the test at the first row of the wrong kind, because the code and flags
        // checked next mean something only for a key. The display string in the message tells
        // which row it was.
        ASSERT_EQ(press.kind, Kind::key) << c.display;
        EXPECT_EQ(press.keyCode, c.keyCode) << c.display;
        EXPECT_EQ(press.modifiersRawValue, c.flags) << c.display;
        // Only the two numbers are carried over, so the display string must be derivable from them
        // without the event.
        const SidebarShortcut shortcut{.keyCode = press.keyCode, .modifiersRawValue = press.modifiersRawValue};
        EXPECT_EQ(shortcut.displayString(), QString::fromUtf8(c.display));
    }
}

TEST(SidebarShortcutKeyPress, ModifierKeysAloneAndKeysOutsideTheTableAreToldApart) {
    // The keysym matters where Qt has no name for the key: Key_unknown with 0xfe03 still has to
    // count as a modifier, not as an unsupported key.
    const struct {
        int key;
        std::optional<std::uint32_t> keysym;
        Kind kind;
    } cases[] = {
        {Qt::Key_Control, std::nullopt, Kind::modifierOnly},
        {Qt::Key_Shift, std::nullopt, Kind::modifierOnly},
        {Qt::Key_Alt, std::nullopt, Kind::modifierOnly},
        {Qt::Key_Meta, std::nullopt, Kind::modifierOnly},
        {Qt::Key_Super_L, std::nullopt, Kind::modifierOnly},
        {Qt::Key_AltGr, std::nullopt, Kind::modifierOnly},
        {Qt::Key_CapsLock, std::nullopt, Kind::modifierOnly},
        {Qt::Key_NumLock, std::nullopt, Kind::modifierOnly},
        {Qt::Key_unknown, 0xfe03, Kind::modifierOnly},  // ISO_Level3_Shift
        {Qt::Key_Print, std::nullopt, Kind::unsupported},
        {Qt::Key_VolumeUp, std::nullopt, Kind::unsupported},
        {Qt::Key_Eacute, std::nullopt, Kind::unsupported},
        {Qt::Key_End, 0xff9c, Kind::unsupported},  // keypad 1 reads as KP_End at the first level
    };
    for (const auto& c : cases) {
        // Ctrl is held in every row, so an unsupported press has a flag to report. It must come
        // back as ctrl even though the key itself cannot be used.
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::ControlModifier);
        const auto press = SidebarShortcutKeyPress::read(event, c.keysym);
        EXPECT_EQ(press.kind, c.kind) << c.key;
        // Qt counts a modifier key's own flag in its press; only the others matter.
        if (c.kind == Kind::unsupported) {
            EXPECT_EQ(press.modifiersRawValue, ctrl) << c.key;
        }
    }
}

namespace {

// A keymap where Ctrl+Alt+F2 is the X server's VT switch.
class ReservingKeymap final : public HotKeyRegistrar {
public:
    // The test passes this object as a pointer to const, so isReservedByServer is the one override
    // the check can call; the others are there to make the class concrete.
    void setPressHandler(PressHandler) override {}
    KeyboardGrabs* grabbingKeyboard() override { return nullptr; }
    HotKeyRegistration registerHotKey(const HotKey&, std::uint32_t) override { return {}; }
    void unregisterHotKey(std::uint64_t) override {}
    bool isReservedByServer(const HotKey& key) const override {
        // Code and flags must both match, which leaves Ctrl+Shift with the same code 120 free.
        return key == HotKey{.keyCode = 120, .modifiersRawValue = ctrl | alt};
    }
};

}  // namespace

TEST(SidebarShortcutKeyPress, ACombinationTheServerTakesIsRefusedOnlyWhereTheKeymapSaysSo) {
    // Without a registrar nothing is known about the server, so the combination passes; the same
    // shortcut is refused once the keymap is given. Code 9 with Ctrl, which is Ctrl+V in the first
    // table, is refused although this keymap does not reserve it, so isShortcutAllowed also
    // applies a rule of its own.
    const SidebarShortcut vtSwitch{.keyCode = 120, .modifiersRawValue = ctrl | alt};
    const ReservingKeymap keymap;
    EXPECT_TRUE(isShortcutAllowed(vtSwitch, nullptr));
    EXPECT_FALSE(isShortcutAllowed(vtSwitch, &keymap));
    EXPECT_TRUE(isShortcutAllowed({.keyCode = 120, .modifiersRawValue = ctrl | shift}, &keymap));
    EXPECT_FALSE(isShortcutAllowed({.keyCode = 9, .modifiersRawValue = ctrl}, &keymap));
    // This check needs no registrar object, only a keysym. The reserved values are not one
    // unbroken run: 0x1008fe0c is in, the next value 0x1008fe0d is out, and 0x1008fe25 is in
    // again. 0xffbf, the keysym of the F2 row in the first table, is not reserved by itself.
    EXPECT_TRUE(HotKeyRegistrar::isServerReservedKeysym(0xfed5));
    EXPECT_TRUE(HotKeyRegistrar::isServerReservedKeysym(0x1008fe01));
    EXPECT_TRUE(HotKeyRegistrar::isServerReservedKeysym(0x1008fe0c));
    EXPECT_TRUE(HotKeyRegistrar::isServerReservedKeysym(0x1008fe25));
    EXPECT_FALSE(HotKeyRegistrar::isServerReservedKeysym(0x1008fe0d));
    EXPECT_FALSE(HotKeyRegistrar::isServerReservedKeysym(0xffbf));
}
