/*
 * Stateless helpers for password entry: a factory for masked fields, their style sheet, the
 * comparison of a password with its confirmation, and the escaping of ampersands in button and
 * menu texts.
 */
#include "Views/Components/PasswordFields.h"

#include "ViewModels/Theme.h"
#include "Views/Components/StyleSheet.h"

#include <QLineEdit>

namespace kavra {

QLineEdit* makeSecureField(int width, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setMaximumWidth(width);
    field->setMinimumWidth(width);
    return field;
}

bool passwordsMatch(const QString& password, const QString& confirmation) {
    // Two empty fields are equal but still do not match.
    return !password.isEmpty() && password == confirmation;
}

// Qt shows "&&" as one ampersand, so "A & B" is passed on as "A && B".
QString literalMnemonics(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

QString passwordFieldStyleSheet(const QColor& ground, const Theme& theme) {
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 5px 8px; }")
        .arg(cssColor(ground), cssColor(theme.textPrimary), cssColor(theme.border));
}

}  // namespace kavra
