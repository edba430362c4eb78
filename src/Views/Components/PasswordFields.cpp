#include "Views/Components/PasswordFields.h"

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
    return !password.isEmpty() && password == confirmation;
}

QString literalMnemonics(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

}  // namespace kavra
