#pragma once

#include <QString>

class QColor;
class QLineEdit;
class QWidget;

namespace kavra {

struct Theme;

// A password field of a fixed width: masked, kept out of input-method
// prediction, without a context menu, and never named after its text, so the
// text stays out of every accessible description. The password echo mode
// also keeps it from being copied or dragged.
QLineEdit* makeSecureField(int width, QWidget* parent);

// The style sheet of the vault's password fields on `ground`: the theme's
// text colour, a hairline in its border colour, 6 px corners.
QString passwordFieldStyleSheet(const QColor& ground, const Theme& theme);

// A password and its confirmation agree: not empty, and equal code unit for
// code unit. The key is derived from the first field as typed, so a
// confirmation equal only under canonical equivalence would set a password
// that its other spelling never opens.
bool passwordsMatch(const QString& password, const QString& confirmation);

// text for a button or menu entry with every "&" shown as itself rather than
// taken as a keyboard mnemonic marker.
QString literalMnemonics(QString text);

}  // namespace kavra
