/*
 * Translates keys between the stored virtual key codes, X keysyms and Qt's key values. One
 * constant table pairs codes with keysyms and is searched in either direction; no code or keysym
 * occurs twice in it, so a pair found one way leads back the same way. Qt keys don't use the
 * table: they become keysyms by range or by case, and such a keysym can then be looked up for its
 * code.
 */
#include "Platform/KeyCodes.h"

#include <utility>

namespace kavra::keys {
namespace {

// Virtual key code and keysym: letters, digits, punctuation, F1-F12, the named keys.
constexpr std::pair<std::uint32_t, std::uint32_t> table[] = {
    {0, 'a'},      {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},      {6, 'z'},
    {7, 'x'},      {8, 'c'},      {9, 'v'},      {11, 'b'},     {12, 'q'},     {13, 'w'},     {14, 'e'},
    {15, 'r'},     {16, 'y'},     {17, 't'},     {31, 'o'},     {32, 'u'},     {34, 'i'},     {35, 'p'},
    {37, 'l'},     {38, 'j'},     {40, 'k'},     {45, 'n'},     {46, 'm'},     {29, '0'},     {18, '1'},
    {19, '2'},     {20, '3'},     {21, '4'},     {23, '5'},     {22, '6'},     {26, '7'},     {28, '8'},
    {25, '9'},     {24, '='},     {27, '-'},     {30, ']'},     {33, '['},     {39, '\''},    {41, ';'},
    {42, '\\'},    {43, ','},     {44, '/'},     {47, '.'},     {50, '`'},     {36, 0xff0d},  {48, 0xff09},
    {49, ' '},     {51, 0xff08},  {53, 0xff1b},  {76, 0xff8d},  {115, 0xff50}, {116, 0xff55}, {117, 0xffff},
    {119, 0xff57}, {121, 0xff56}, {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52}, {122, 0xffbe},
    {120, 0xffbf}, {99, 0xffc0},  {118, 0xffc1}, {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {100, 0xffc5},
    {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},
};

// ISO_Left_Tab is what Shift+Tab gives; it is the Tab key.
constexpr std::uint32_t isoLeftTab = 0xfe20;

}  // namespace

// Code 0 is a real key, the letter a, so a missing entry has to be an empty optional and never 0.
std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode) {
    for (const auto& [code, keysym] : table)
        if (code == keyCode) return keysym;
    return std::nullopt;
}

std::optional<std::uint32_t> keyCodeForKeysym(std::uint32_t keysym) {
    // The table holds lower-case letters only: 'A' (0x41) plus 32 gives 'a' (0x61), which is found
    // as code 0.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    if (keysym == isoLeftTab) keysym = 0xff09;
    for (const auto& [code, sym] : table)
        if (sym == keysym) return code;
    return std::nullopt;
}

// ISO_Left_Tab, 0xfe20, lies outside the 0xfe01 to 0xfe13 range, so Shift+Tab still counts as a
// key of its own.
bool isModifierKeysym(std::uint32_t keysym) {
    // Shift_L .. Hyper_R, the ISO lock and level keys, Num Lock, Mode_switch.
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13) || keysym == 0xff7f ||
           keysym == 0xff7e;
}

std::optional<std::uint32_t> keysymForQtKey(int key) {
    // Digits, space, letters and the ASCII punctuation share their codes with Latin-1 keysyms.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return static_cast<std::uint32_t>(key);
    // Both numberings run without gaps: F5 gives 0xffbe + 4 = 0xffc2, which the table pairs with
    // code 96.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<std::uint32_t>(0xffbe + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Escape: return 0xff1b;
        case Qt::Key_Tab: return 0xff09;
        case Qt::Key_Backtab: return isoLeftTab;
        case Qt::Key_Backspace: return 0xff08;
        case Qt::Key_Return: return 0xff0d;
        // Kept apart from Return, since the two have separate codes, 76 and 36.
        case Qt::Key_Enter: return 0xff8d;
        case Qt::Key_Delete: return 0xffff;
        case Qt::Key_Home: return 0xff50;
        case Qt::Key_End: return 0xff57;
        case Qt::Key_Left: return 0xff51;
        case Qt::Key_Up: return 0xff52;
        case Qt::Key_Right: return 0xff53;
        case Qt::Key_Down: return 0xff54;
        case Qt::Key_PageUp: return 0xff55;
        case Qt::Key_PageDown: return 0xff56;
        default: return std::nullopt;
    }
}

// Qt's bits differ from the stored ones, so each is mapped singly: Ctrl+Shift gives 1 << 20 | 1 <<
// 17 = 0x120000. Others, such as the keypad modifier, are dropped.
std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= shiftFlag;
    if (modifiers & Qt::ControlModifier) flags |= ctrlFlag;
    if (modifiers & Qt::AltModifier) flags |= altFlag;
    if (modifiers & Qt::MetaModifier) flags |= superFlag;
    return flags;
}

}  // namespace kavra::keys
