/*
 * Checks the key translations against fixed tables. The first test takes key codes to X keysyms
 * and back; the second goes from Qt keys through keysyms to key codes, and turns Qt's modifiers
 * into the program's own flag bits. Both end with inputs that must give no key or no flag.
 */
#include "Platform/KeyCodes.h"

#include <gtest/gtest.h>

using namespace kavra;

TEST(KeyCodes, KeysymsMapBothWays) {
    const struct {
        std::uint32_t keyCode;
        std::uint32_t keysym;
    } cases[] = {{9, 'v'},      {0, 'a'},     {29, '0'},     {49, ' '},     {36, 0xff0d}, {53, 0xff1b}, {125, 0xff54},
                 {126, 0xff52}, {48, 0xff09}, {122, 0xffbe}, {111, 0xffc9}, {43, ','},    {76, 0xff8d}};
    for (const auto& c : cases) {
        EXPECT_EQ(keys::keysymForKeyCode(c.keyCode), c.keysym) << c.keyCode;
        EXPECT_EQ(keys::keyCodeForKeysym(c.keysym), c.keyCode) << c.keysym;
    }
    // The way back is many to one: 'v' and 'V' both lead to code 9, while code 9 itself gives only
    // 'v'.
    EXPECT_EQ(keys::keyCodeForKeysym('V'), 9u);
    EXPECT_EQ(keys::keyCodeForKeysym(0xfe20), 48u);        // Shift+Tab
    EXPECT_FALSE(keys::keysymForKeyCode(55).has_value());  // Command alone
    EXPECT_TRUE(keys::isModifierKeysym(0xffe3));           // Control_L
    EXPECT_TRUE(keys::isModifierKeysym(0xfe03));           // ISO_Level3_Shift
    EXPECT_FALSE(keys::isModifierKeysym('v'));
}

TEST(KeyCodes, QtKeysReachTheirKeyCodes) {
    const struct {
        int qtKey;
        std::uint32_t keyCode;
    } cases[] = {{Qt::Key_V, 9},          {Qt::Key_0, 29},       {Qt::Key_Space, 49},   {Qt::Key_Comma, 43},
                 {Qt::Key_Tab, 48},       {Qt::Key_Backtab, 48}, {Qt::Key_Return, 36},  {Qt::Key_Enter, 76},
                 {Qt::Key_Escape, 53},    {Qt::Key_F1, 122},     {Qt::Key_F12, 111},    {Qt::Key_Delete, 117},
                 {Qt::Key_Backspace, 51}, {Qt::Key_Down, 125},   {Qt::Key_PageUp, 116}, {Qt::Key_End, 119}};
    for (const auto& c : cases) {
        const auto keysym = keys::keysymForQtKey(c.qtKey);
        // A fatal check, because the next line dereferences the optional.
        ASSERT_TRUE(keysym.has_value()) << c.qtKey;
        EXPECT_EQ(keys::keyCodeForKeysym(*keysym), c.keyCode) << c.qtKey;
    }
    // Qt::Key_V has the value of 'V' (0x56), so the keysym comes out in upper case and reaches
    // code 9 only because upper-case keysyms are mapped too.
    EXPECT_EQ(keys::keysymForQtKey(Qt::Key_V), std::uint32_t('V'));  // the panel reads characters from it
    EXPECT_FALSE(keys::keysymForQtKey(Qt::Key_Shift).has_value());
    EXPECT_FALSE(keys::keysymForQtKey(Qt::Key_F13).has_value());
    EXPECT_EQ(keys::modifierFlags(Qt::ControlModifier | Qt::ShiftModifier), keys::ctrlFlag | keys::shiftFlag);
    EXPECT_EQ(keys::modifierFlags(Qt::AltModifier | Qt::MetaModifier), keys::altFlag | keys::superFlag);
    // A modifier without a flag of its own adds no bit.
    EXPECT_EQ(keys::modifierFlags(Qt::KeypadModifier), 0u);
}
