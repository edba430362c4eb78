#include "Services/Hotkeys/SidebarShortcutKeyPress.h"

#include <QKeyEvent>

namespace kavra {
namespace {

// The keysym a Qt key stands for, for events without a native key code.
std::optional<std::uint32_t> keysymForQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>('a' + (key - Qt::Key_A));
    // Digits, space and the ASCII punctuation share their codes with Latin-1 keysyms.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<std::uint32_t>(0xffbe + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Return: return 0xff0d;
        case Qt::Key_Enter: return 0xff8d;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 0xff09;
        case Qt::Key_Backspace: return 0xff08;
        case Qt::Key_Escape: return 0xff1b;
        case Qt::Key_Delete: return 0xffff;
        case Qt::Key_Home: return 0xff50;
        case Qt::Key_End: return 0xff57;
        case Qt::Key_PageUp: return 0xff55;
        case Qt::Key_PageDown: return 0xff56;
        case Qt::Key_Left: return 0xff51;
        case Qt::Key_Up: return 0xff52;
        case Qt::Key_Right: return 0xff53;
        case Qt::Key_Down: return 0xff54;
        default: return std::nullopt;
    }
}

bool isModifierQtKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_Mode_switch: return true;
        default: return false;
    }
}

}  // namespace

SidebarShortcutKeyPress SidebarShortcutKeyPress::read(const QKeyEvent& event,
                                                      std::optional<std::uint32_t> unshiftedKeysym) {
    SidebarShortcutKeyPress press;
    const Qt::KeyboardModifiers qtModifiers = event.modifiers();
    if (qtModifiers & Qt::ControlModifier) press.modifiersRawValue |= keys::commandFlag;
    if (qtModifiers & Qt::AltModifier) press.modifiersRawValue |= keys::optionFlag;
    if (qtModifiers & Qt::MetaModifier) press.modifiersRawValue |= keys::controlFlag;
    if (qtModifiers & Qt::ShiftModifier) press.modifiersRawValue |= keys::shiftFlag;
    if (isModifierQtKey(event.key()) || (unshiftedKeysym && keys::isModifierKeysym(*unshiftedKeysym))) {
        press.kind = Kind::modifierOnly;
        return press;
    }
    const std::optional<std::uint32_t> keysym = unshiftedKeysym ? unshiftedKeysym : keysymForQtKey(event.key());
    const std::optional<std::uint32_t> code = keysym ? keys::keyCodeForKeysym(*keysym) : std::nullopt;
    if (!code) return press;
    press.kind = Kind::key;
    press.keyCode = *code;
    return press;
}

bool isShortcutAllowed(const SidebarShortcut& shortcut, const HotKeyRegistrar* keymap) {
    if (!SidebarShortcut::isShortcutAllowed(shortcut)) return false;
    const HotKey key{.keyCode = shortcut.keyCode, .modifiersRawValue = shortcut.modifiersRawValue & keys::modifierMask};
    return !keymap || !keymap->isReservedByServer(key);
}

}  // namespace kavra
