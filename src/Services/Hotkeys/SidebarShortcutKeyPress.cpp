/*
 * Reads a Qt key event as a shortcut candidate and decides whether a shortcut may be used. Reading
 * goes from the event to a keysym and from there to the stored key code; a failure at either step
 * leaves the press unsupported.
 */
#include "Services/Hotkeys/SidebarShortcutKeyPress.h"

#include "Platform/KeyCodes.h"

#include <QKeyEvent>

namespace kavra {
namespace {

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
    press.modifiersRawValue = keys::modifierFlags(event.modifiers());
    // Either source is enough to call the press a modifier, so this test comes before the key-code
    // lookup.
    if (isModifierQtKey(event.key()) || (unshiftedKeysym && keys::isModifierKeysym(*unshiftedKeysym))) {
        press.kind = Kind::modifierOnly;
        return press;
    }
    const std::optional<std::uint32_t> keysym = unshiftedKeysym ? unshiftedKeysym : keys::keysymForQtKey(event.key());
    const std::optional<std::uint32_t> code = keysym ? keys::keyCodeForKeysym(*keysym) : std::nullopt;
    // The kind is still its default, unsupported, but the modifiers read above are kept.
    if (!code) return press;
    press.kind = Kind::key;
    press.keyCode = *code;
    return press;
}

bool isShortcutAllowed(const SidebarShortcut& shortcut, const HotKeyRegistrar* keymap) {
    if (!SidebarShortcut::isShortcutAllowed(shortcut)) return false;
    const HotKey key{.keyCode = shortcut.keyCode, .modifiersRawValue = shortcut.modifiersRawValue & keys::modifierMask};
    // Without a keymap only the shortcut's own rule, checked first, decides.
    return !keymap || !keymap->isReservedByServer(key);
}

}  // namespace kavra
