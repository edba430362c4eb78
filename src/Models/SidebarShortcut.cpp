/*
 * Builds, checks, names and stores the sidebar hot key as a key code plus modifier bits.
 * fromEvent() and isShortcutAllowed() both mask with keys::modifierMask first, so flag bits
 * outside it never count as a held modifier. encoded() and decode() form a JSON round trip that
 * checks only shape and range; whether a decoded shortcut may be used is a separate question for
 * isShortcutAllowed().
 */
#include "Models/SidebarShortcut.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <utility>

namespace kavra {
namespace {

// A JSON number that is an unsigned integer no larger than `max`.
std::optional<std::uint64_t> unsignedMember(const QJsonObject& object, const char* name, double max) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double the target type cannot hold
    // is undefined; floor() turns away fractions such as 9.5.
    if (number < 0 || number > max || std::floor(number) != number) return std::nullopt;
    return static_cast<std::uint64_t>(number);
}

}  // namespace

std::optional<SidebarShortcut> SidebarShortcut::fromEvent(std::uint32_t keyCode, std::uint64_t modifierFlags) {
    const std::uint64_t modifiers = modifierFlags & keys::modifierMask;
    if (modifiers == 0) return std::nullopt;
    return SidebarShortcut{.keyCode = keyCode, .modifiersRawValue = modifiers};
}

QString SidebarShortcut::modifierSymbols(std::uint64_t modifiers) {
    QString text;
    if (modifiers & ctrlFlag) text += QStringLiteral("Ctrl+");
    if (modifiers & altFlag) text += QStringLiteral("Alt+");
    if (modifiers & shiftFlag) text += QStringLiteral("Shift+");
    if (modifiers & superFlag) text += QStringLiteral("Super+");
    return text;
}

QString SidebarShortcut::keyLabel(std::uint32_t keyCode) {
    static const std::pair<std::uint32_t, const char16_t*> labels[] = {
        {0, u"A"},  {11, u"B"},  {8, u"C"},   {2, u"D"},   {14, u"E"},  {3, u"F"},  {5, u"G"},      {4, u"H"},
        {34, u"I"}, {38, u"J"},  {40, u"K"},  {37, u"L"},  {46, u"M"},  {45, u"N"}, {31, u"O"},     {35, u"P"},
        {12, u"Q"}, {15, u"R"},  {1, u"S"},   {17, u"T"},  {32, u"U"},  {9, u"V"},  {13, u"W"},     {7, u"X"},
        {16, u"Y"}, {6, u"Z"},   {29, u"0"},  {18, u"1"},  {19, u"2"},  {20, u"3"}, {21, u"4"},     {23, u"5"},
        {22, u"6"}, {26, u"7"},  {28, u"8"},  {25, u"9"},  {36, u"↩"},  {48, u"⇥"}, {49, u"Space"}, {51, u"⌫"},
        {53, u"⎋"}, {117, u"⌦"}, {123, u"←"}, {124, u"→"}, {125, u"↓"}, {126, u"↑"}};
    for (const auto& [code, label] : labels)
        if (code == keyCode) return QString::fromUtf16(label);
    // Pads to two digits: key code 10, absent from the table, gives "0x0A". Only the digits are
    // upper-cased, so the prefix keeps its small x.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(keyCode, 2, 16, QLatin1Char('0')).toUpper();
}

bool SidebarShortcut::isShortcutAllowed(const SidebarShortcut& shortcut) {
    const std::uint64_t modifiers = shortcut.modifiersRawValue & keys::modifierMask;
    if (modifiers == 0) return false;
    // Equality, not a bit test: Ctrl alone with key code 8 is refused, while Ctrl+Shift with 8
    // passes.
    if (modifiers == ctrlFlag) {
        switch (shortcut.keyCode) {
            case 7:   // X
            case 8:   // C
            case 9:   // V
            case 12:  // Q
                return false;
            default: break;
        }
    }
    return true;
}

QByteArray SidebarShortcut::encoded() const {
    QJsonObject object;
    // QJsonValue has no unsigned constructor, so the cast selects the 64-bit integer one.
    object.insert(QStringLiteral("keyCode"), static_cast<qint64>(keyCode));
    object.insert(QStringLiteral("modifiersRawValue"), static_cast<qint64>(modifiersRawValue));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SidebarShortcut> SidebarShortcut::decode(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // Doubles hold integers exactly up to 2^53; a raw value beyond that is not ours.
    const auto keyCode = unsignedMember(object, "keyCode", std::numeric_limits<std::uint32_t>::max());
    const auto modifiers = unsignedMember(object, "modifiersRawValue", 9007199254740992.0);
    // Tests presence, not value: key code 0 is the letter A and must pass.
    if (!keyCode || !modifiers) return std::nullopt;
    return SidebarShortcut{.keyCode = static_cast<std::uint32_t>(*keyCode), .modifiersRawValue = *modifiers};
}

}  // namespace kavra
