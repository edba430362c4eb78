/*
 * Turns a stored shortcut's modifier bits and key code into the text shown to the user, with the
 * macOS-style flags named after the Linux keys they map to.
 */
#include "Services/Hotkeys/SidebarShortcut.h"

#include <utility>

namespace kavra {

QString SidebarShortcut::modifierSymbols(std::uint64_t modifiers) {
    QString text;
    if (modifiers & commandFlag) text += QStringLiteral("Ctrl+");
    if (modifiers & optionFlag) text += QStringLiteral("Alt+");
    if (modifiers & shiftFlag) text += QStringLiteral("Shift+");
    if (modifiers & controlFlag) text += QStringLiteral("Super+");
    return text;
}

QString SidebarShortcut::keyLabel(std::uint32_t keyCode) {
    // The codes follow key positions, not the alphabet, so labels have to be looked up rather than
    // computed.
    static const std::pair<std::uint32_t, const char*> labels[] = {
        {0, "A"},  {11, "B"}, {8, "C"},  {2, "D"},  {14, "E"}, {3, "F"},  {5, "G"},     {4, "H"},  {34, "I"}, {38, "J"},
        {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"}, {12, "Q"},    {15, "R"}, {1, "S"},  {17, "T"},
        {32, "U"}, {9, "V"},  {13, "W"}, {7, "X"},  {16, "Y"}, {6, "Z"},  {29, "0"},    {18, "1"}, {19, "2"}, {20, "3"},
        {21, "4"}, {23, "5"}, {22, "6"}, {26, "7"}, {28, "8"}, {25, "9"}, {49, "Space"}};
    for (const auto& [code, label] : labels)
        if (code == keyCode) return QString::fromLatin1(label);
    // toUpper() binds to the digits alone, so the prefix keeps its small x: code 122 gives "0x7A",
    // and code 10 is padded to "0x0A".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(keyCode, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace kavra
