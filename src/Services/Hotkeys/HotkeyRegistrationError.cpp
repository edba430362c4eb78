/*
 * Turns a registration error's kind into the localized sentence the shortcut recorders show;
 * `failed` also puts the status number in place of %@.
 */
#include "Services/Hotkeys/HotkeyRegistrationError.h"

#include "Models/LanguageManager.h"

namespace kavra {

QString HotkeyRegistrationError::userMessage() const {
    switch (kind) {
        case Kind::failed:
            return localized(QStringLiteral("Could not register this shortcut (%@)."), {QString::number(status)});
        case Kind::reserved: return localized(QStringLiteral("This shortcut is reserved. Try another."));
        case Kind::inUseByAnotherApp:
            return localized(
                QStringLiteral("This shortcut appears to be in use by another app. Try a different combination."));
    }
    // Reached only with a kind outside the enumeration, since each enumerator returns above.
    return {};
}

}  // namespace kavra
