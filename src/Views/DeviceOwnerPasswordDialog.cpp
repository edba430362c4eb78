/*
 * Asks for the login password and runs the supplied check on a pool thread. submit() moves the
 * typed text into a buffer, locks the controls and starts the check; the result is queued back to
 * the GUI thread, where finishCheck() unlocks the controls and either ends the dialog or lets the
 * user try again. ending_ is set before the dialog closes, so whoever hears of the closing can
 * already read the reason.
 */
#include "Views/DeviceOwnerPasswordDialog.h"

#include "Models/LanguageManager.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace kavra {

DeviceOwnerPasswordDialog::DeviceOwnerPasswordDialog(const QString& reason, OwnerPasswordCheck check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
    setObjectName(QStringLiteral("deviceOwnerPasswordDialog"));
    setWindowTitle(localized("Authentication Required"));
    setMinimumWidth(340);
    auto* layout = new QVBoxLayout(this);
    auto* reasonLabel = new QLabel(reason, this);
    reasonLabel->setObjectName(QStringLiteral("deviceOwnerReason"));
    reasonLabel->setWordWrap(true);
    layout->addWidget(reasonLabel);

    passwordField_ = new QLineEdit(this);
    passwordField_->setObjectName(QStringLiteral("deviceOwnerPasswordField"));
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordField_->setPlaceholderText(localized("Login password"));
    passwordField_->setAccessibleName(localized("Login password"));
    layout->addWidget(passwordField_);

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("deviceOwnerError"));
    errorLabel_->setVisible(false);
    layout->addWidget(errorLabel_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("deviceOwnerUnlockButton"));
    buttons_->button(QDialogButtonBox::Ok)->setText(localized("Unlock"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("deviceOwnerCancelButton"));
    layout->addWidget(buttons_);
    // Unlock leads to submit() and not to accept(), so the dialog stays open until the check has
    // answered.
    connect(buttons_, &QDialogButtonBox::accepted, this, &DeviceOwnerPasswordDialog::submit);
    connect(buttons_, &QDialogButtonBox::rejected, this, &DeviceOwnerPasswordDialog::reject);
}

void DeviceOwnerPasswordDialog::submit() {
    if (isChecking_) return;
    // The field's text goes straight into a buffer that is wiped after the check.
    QByteArray utf8 = passwordField_->text().toUtf8();
    // Shared so that copies of the task refer to one buffer, the one the worker wipes.
    auto password = std::make_shared<SecureBytes>(SecureBytes::fromByteArray(utf8));
    secureWipe(utf8);
    passwordField_->clear();
    isChecking_ = true;
    passwordField_->setEnabled(false);
    buttons_->setEnabled(false);
    errorLabel_->setVisible(false);

    QPointer<DeviceOwnerPasswordDialog> dialog(this);
    // The worker uses its own copy of the check, as the dialog may be gone before it returns.
    OwnerPasswordCheck check = check_;
    // A failed check may be held back for seconds by the system: never on the GUI thread.
    QThreadPool::globalInstance()->start([dialog, check, password] {
        const OwnerPasswordCheckResult result = check(*password);
        password->wipe();
        // Posted to the application object, which does not depend on the dialog's life. The
        // guarded pointer is tested on the GUI thread, where the dialog is also destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [dialog, result] {
                if (dialog) dialog->finishCheck(result);
            },
            Qt::QueuedConnection);
    });
}

void DeviceOwnerPasswordDialog::finishCheck(OwnerPasswordCheckResult result) {
    isChecking_ = false;
    // Enabled before the switch, because a disabled field could not take the focus after a
    // rejected password.
    passwordField_->setEnabled(true);
    buttons_->setEnabled(true);
    switch (result) {
        case OwnerPasswordCheckResult::accepted:
            ending_ = Ending::accepted;
            accept();
            return;
        case OwnerPasswordCheckResult::unavailable:
            ending_ = Ending::unavailable;
            // Calls the base class directly: the override would replace unavailable with
            // cancelled.
            QDialog::reject();
            return;
        case OwnerPasswordCheckResult::rejected:
            errorLabel_->setText(localized("Incorrect password. Try again."));
            errorLabel_->setVisible(true);
            passwordField_->setFocus();
            return;
    }
}

void DeviceOwnerPasswordDialog::reject() {
    ending_ = Ending::cancelled;
    QDialog::reject();
}

}  // namespace kavra
