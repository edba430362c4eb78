/*
 * Lets the sidebar's key handling read and edit a QLineEdit through the SidebarSearchEditor
 * interface. Captured keys are turned into Qt key events and sent straight to the field, while
 * text and selection calls go to it directly. The field is held by a QPointer, so once it is
 * destroyed the getters return empty or zero values and the edits do nothing.
 */
#include "Views/SidebarSearchFieldEditor.h"

#include "Platform/KeyCodes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace kavra {

namespace {

// The key called keyDelete erases backwards and so becomes Backspace; keyForwardDelete becomes
// Qt's Delete.
int qtKeyOf(const SidebarKeyEvent& event) {
    switch (event.keyCode) {
        case keys::keyLeft: return Qt::Key_Left;
        case keys::keyRight: return Qt::Key_Right;
        case keys::keyHome: return Qt::Key_Home;
        case keys::keyEnd: return Qt::Key_End;
        case keys::keyDelete: return Qt::Key_Backspace;
        case keys::keyForwardDelete: return Qt::Key_Delete;
        case keys::keyReturn: return Qt::Key_Return;
        case keys::keyKeypadEnter: return Qt::Key_Enter;
        case keys::keyEscape: return Qt::Key_Escape;
        case keys::keyUp: return Qt::Key_Up;
        case keys::keyDown: return Qt::Key_Down;
        case keys::keySpace: return Qt::Key_Space;
        case keys::keyTab: return Qt::Key_Tab;
        default: break;
    }
    const QString text = event.charactersIgnoringModifiers;
    // Qt numbers letter keys by their capitals, so "a" (0x61) becomes 0x41, Qt::Key_A. Empty or
    // longer text has no single key.
    return text.size() == 1 ? int(text.at(0).toUpper().unicode()) : int(Qt::Key_unknown);
}

}  // namespace

QLineEdit* SidebarSearchFieldEditor::fieldEditorOf(QWidget* window) {
    if (!window) return nullptr;
    auto* field = qobject_cast<QLineEdit*>(window->focusWidget());
    if (!field || field->echoMode() != QLineEdit::Normal || !field->isVisible()) return nullptr;
    return field;
}

QKeyEvent SidebarSearchFieldEditor::makeKeyEvent(const SidebarKeyEvent& event) {
    Qt::KeyboardModifiers modifiers;
    if (event.modifierFlags & keys::shiftFlag) modifiers |= Qt::ShiftModifier;
    if (event.modifierFlags & keys::ctrlFlag) modifiers |= Qt::ControlModifier;
    if (event.modifierFlags & keys::altFlag) modifiers |= Qt::AltModifier;
    if (event.modifierFlags & keys::superFlag) modifiers |= Qt::MetaModifier;
    return QKeyEvent(QEvent::KeyPress, qtKeyOf(event), modifiers, event.characters, event.isRepeat);
}

QString SidebarSearchFieldEditor::text() const { return field_ ? field_->text() : QString(); }

int SidebarSearchFieldEditor::selectionStart() const {
    if (!field_) return 0;
    // Without a selection QLineEdit would answer -1, so the caret position is given.
    return field_->hasSelectedText() ? field_->selectionStart() : field_->cursorPosition();
}

int SidebarSearchFieldEditor::selectionLength() const {
    return field_ && field_->hasSelectedText() ? field_->selectionLength() : 0;
}

void SidebarSearchFieldEditor::setSelection(int start, int length) {
    if (!field_) return;
    // A length of 0 means a caret; setting the cursor position also drops any selection.
    if (length > 0)
        field_->setSelection(start, length);
    else
        field_->setCursorPosition(start);
}

void SidebarSearchFieldEditor::insert(const QString& text) {
    if (field_) field_->insert(text);
}

void SidebarSearchFieldEditor::interpretKey(const SidebarKeyEvent& event) {
    if (!field_) return;
    QKeyEvent key = makeKeyEvent(event);
    // sendEvent delivers before it returns, so the event can live on the stack and the edit is
    // done when this method ends.
    QCoreApplication::sendEvent(field_, &key);
}

}  // namespace kavra
