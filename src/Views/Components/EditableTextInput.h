#pragma once

class QWidget;

namespace kavra {

// Whether keys typed now belong to a text input: `focus` is a line edit, a
// text edit or a spin box that is not read-only. Null is no input. Main thread.
bool isEditableTextInput(const QWidget* focus);

}  // namespace kavra
