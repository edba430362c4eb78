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
    EXPECT_EQ(keys::keyCodeForKeysym('V'), 9u);
    EXPECT_EQ(keys::keyCodeForKeysym(0xfe20), 48u);        // Shift+Tab
    EXPECT_FALSE(keys::keysymForKeyCode(55).has_value());  // Command alone
    EXPECT_TRUE(keys::isModifierKeysym(0xffe3));           // Control_L
    EXPECT_TRUE(keys::isModifierKeysym(0xfe03));           // ISO_Level3_Shift
    EXPECT_FALSE(keys::isModifierKeysym('v'));
}
