/*
 * Tries the focused widget against four Qt input classes in turn with qobject_cast, which gives
 * null for a null or unrelated pointer, so such a focus falls through to false.
 */
#include "Views/Components/EditableTextInput.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kavra {

bool isEditableTextInput(const QWidget* focus) {
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
    return false;
}

}  // namespace kavra
