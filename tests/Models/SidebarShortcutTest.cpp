/*
 * Checks how a sidebar shortcut, a key code with modifier flags, is shown, validated, stored and
 * built from a key event. The cases fix the word order of the display text, the chords that are
 * refused and the exact stored JSON. Reading stored text gives an empty result for bad input
 * instead of throwing.
 */
#include "Models/SidebarShortcut.h"

#include <gtest/gtest.h>

using namespace kavra;

namespace {

constexpr std::uint64_t ctrl = SidebarShortcut::ctrlFlag;
constexpr std::uint64_t alt = SidebarShortcut::altFlag;
constexpr std::uint64_t shift = SidebarShortcut::shiftFlag;
constexpr std::uint64_t super = SidebarShortcut::superFlag;

}  // namespace

TEST(SidebarShortcut, DisplayStringsUseLinuxWordsInOrder) {
    // Words appear in the order Ctrl, Alt, Shift, Super, however the flags were combined. Key code
    // 0 is a real key, A, and does not mean that no key is set. A code without a label is shown in
    // hexadecimal: 122 is 7 * 16 + 10, hence 0x7A.
    const struct {
        SidebarShortcut shortcut;
        const char* text;
    } cases[] = {
        {SidebarShortcut::defaultShortcut(), "Ctrl+Alt+V"},
        {{.keyCode = 9, .modifiersRawValue = ctrl | shift}, "Ctrl+Shift+V"},
        {{.keyCode = 0, .modifiersRawValue = super | shift | alt | ctrl}, "Ctrl+Alt+Shift+Super+A"},
        {{.keyCode = 49, .modifiersRawValue = super}, "Super+Space"},
        {{.keyCode = 122, .modifiersRawValue = alt}, "Alt+0x7A"},
        {{.keyCode = 125, .modifiersRawValue = 0}, "↓"},
        {{.keyCode = 3, .modifiersRawValue = 0}, "F"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shortcut.displayString(), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(SidebarShortcut::keyLabel(122), QStringLiteral("0x7A"));
    EXPECT_EQ(SidebarShortcut::keyLabel(49), QStringLiteral("Space"));
    // Padded to two digits, so 10 gives 0x0A and not 0xA.
    EXPECT_EQ(SidebarShortcut::keyLabel(10), QStringLiteral("0x0A"));
    EXPECT_EQ(SidebarShortcut::modifierSymbols(0), QString());
}

TEST(SidebarShortcut, OnlyShortcutsWithAModifierAndNotTheEditingChordsAreAllowed) {
    // Codes 7, 8, 9 and 12 are refused only with Ctrl alone. Code 9 shows the boundary: adding
    // Shift, or using Super instead, makes it acceptable. Shift by itself is enough of a modifier.
    const struct {
        SidebarShortcut shortcut;
        bool allowed;
    } cases[] = {
        {SidebarShortcut::defaultShortcut(), true},
        {{.keyCode = 9, .modifiersRawValue = 0}, false},
        {{.keyCode = 9, .modifiersRawValue = 1u << 16}, false},  // Caps Lock is no modifier
        {{.keyCode = 7, .modifiersRawValue = ctrl}, false},
        {{.keyCode = 8, .modifiersRawValue = ctrl}, false},
        {{.keyCode = 9, .modifiersRawValue = ctrl}, false},
        {{.keyCode = 12, .modifiersRawValue = ctrl}, false},
        {{.keyCode = 9, .modifiersRawValue = ctrl | shift}, true},
        {{.keyCode = 9, .modifiersRawValue = super}, true},
        {{.keyCode = 9, .modifiersRawValue = shift}, true},
        {{.keyCode = 0, .modifiersRawValue = ctrl}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarShortcut::isShortcutAllowed(c.shortcut), c.allowed)
            << c.shortcut.displayString().toStdString();
}

TEST(SidebarShortcut, StoredFormIsTheTwoMemberObjectAndAnythingElseReadsAsNone) {
    const SidebarShortcut shortcut{.keyCode = 9, .modifiersRawValue = ctrl | shift};
    // 1179648 is 1048576 for Ctrl plus 131072 for Shift. The default shortcut's 1572864 shares the
    // Ctrl part and adds 524288 for Alt.
    EXPECT_EQ(shortcut.encoded(), QByteArray(R"({"keyCode":9,"modifiersRawValue":1179648})"));
    EXPECT_EQ(SidebarShortcut::decode(shortcut.encoded()), shortcut);
    // Key order and unknown members make no difference when reading.
    EXPECT_EQ(SidebarShortcut::decode(R"({"modifiersRawValue":1572864,"keyCode":9,"x":1})"),
              SidebarShortcut::defaultShortcut());
    // Numbers are not rounded or wrapped into range: 9.5 must not become 9, nor 4294967296 become
    // 0, which would be the A key.
    for (const char* garbage :
         {"", "not json", "[]", "{}", R"({"keyCode":9})", R"({"modifiersRawValue":1572864})",
          R"({"keyCode":"9","modifiersRawValue":1572864})", R"({"keyCode":-1,"modifiersRawValue":1572864})",
          R"({"keyCode":9.5,"modifiersRawValue":1572864})", R"({"keyCode":4294967296,"modifiersRawValue":1})",
          R"({"keyCode":9,"modifiersRawValue":null})"})
        EXPECT_FALSE(SidebarShortcut::decode(garbage).has_value()) << garbage;
}

TEST(SidebarShortcut, FromEventKeepsOnlyTheFourModifiers) {
    // Bit 16 is dropped before the shortcut is built, so the result equals the default even with
    // Caps Lock on. If no flag is left after that, there is no shortcut.
    EXPECT_EQ(SidebarShortcut::fromEvent(9, ctrl | alt | (1u << 16)), SidebarShortcut::defaultShortcut());
    EXPECT_FALSE(SidebarShortcut::fromEvent(9, 1u << 16).has_value());
}
