/*
 * Asks for one password and reports the answer through one of two callbacks. Each edit of the
 * field runs updateConfirmEnabled, and the buttons lead to confirm or reject. These two share
 * answered_, which the first answer sets, so at most one callback runs, and it runs once. Both
 * empty the field before the dialog closes.
 */
#include "Views/Components/PasswordPromptSheet.h"

#include "Models/LanguageManager.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavra {

// The parent is replaced by its top-level window, so the modality applies to that whole window. A
// null parent gives a sheet without an owner.
PasswordPromptSheet::PasswordPromptSheet(const PasswordPromptTexts& texts, const Theme& theme,
                                         std::function<void()> onCancel,
                                         std::function<void(const QString& password)> onConfirm, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr), onCancel_(std::move(onCancel)), onConfirm_(std::move(onConfirm)) {
    setObjectName(QStringLiteral("PasswordPromptSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(texts.title);
    setFixedWidth(420);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral(
            "QDialog#PasswordPromptSheet { background: %1; }"
            "QPushButton { color: %2; background: %3; border: 1px solid %4; border-radius: 6px; padding: 4px 12px; }"
            "QPushButton:default { color: %5; background: %6; border-color: %6; }"
            "QPushButton:disabled { color: %7; background: %3; border-color: %4; }")
            .arg(cssColor(theme.background), cssColor(theme.textPrimary), cssColor(theme.surface),
                 cssColor(theme.border), cssColor(theme.accentText), cssColor(theme.accent),
                 cssColor(theme.textTertiary)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    title_ = new QLabel(texts.title, this);
    // Left to itself a QLabel guesses the format and may render markup found in the text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(textFont(TextStyle::title2, QFont::DemiBold));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    column->addWidget(title_);
    message_ = new QLabel(texts.message, this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(textFont(TextStyle::callout));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    column->addWidget(message_);

    field_ = new QLineEdit(this);
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(localized(QStringLiteral("Password")));
    field_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3;"
                                         " border-radius: 5px; padding: 4px 6px; }")
                              .arg(cssColor(theme.textPrimary), cssColor(theme.surface), cssColor(theme.border)));
    connect(field_, &QLineEdit::textChanged, this, &PasswordPromptSheet::updateConfirmEnabled);
    column->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(localized(QStringLiteral("Cancel")), this);
    // A focused auto-default button takes over Return. Switching that off keeps Return on the
    // confirm button even after Tab has reached Cancel.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &PasswordPromptSheet::reject);
    buttons->addWidget(cancel_);
    confirm_ = new QPushButton(texts.actionTitle, this);
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &PasswordPromptSheet::confirm);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);

    // textChanged has not fired for the still empty field, so the button's first, disabled state
    // is set here.
    updateConfirmEnabled();
    field_->setFocus();
}

// Trimming serves the test alone: three spaces leave the button disabled, while " ab " enables it
// and is handed on with its spaces.
void PasswordPromptSheet::updateConfirmEnabled() { confirm_->setEnabled(!field_->text().trimmed().isEmpty()); }

void PasswordPromptSheet::confirm() {
    if (answered_ || field_->text().trimmed().isEmpty()) return;
    answered_ = true;
    QString password = field_->text();
    field_->clear();
    // accept() closes the sheet, and WA_DeleteOnClose then schedules its deletion. The callback
    // and the password are therefore locals by now, and no member is used after accept(), even if
    // the callback runs an event loop in which the sheet is destroyed.
    const auto onConfirm = std::move(onConfirm_);
    accept();
    if (onConfirm) onConfirm(password);
    password.fill(QChar(0));
    password.clear();
}

void PasswordPromptSheet::reject() {
    field_->clear();
    if (!answered_) {
        // Set before the callback, so that a reject() called from within it does not run it again.
        answered_ = true;
        if (const auto onCancel = std::move(onCancel_)) onCancel();
    }
    // Unlike in confirm(), the sheet closes after the callback, so onCancel must not delete the
    // sheet itself.
    QDialog::reject();
}

}  // namespace kavra
