/*
 * Asks for the owner's password in a dialog and turns the way it ended into an authentication
 * result. The check is chosen once, at construction, and handed to a new dialog for each request.
 * evaluate() returns at once, and the answer comes later through the completion.
 */
#include "Views/PasswordDeviceOwnerAuthenticator.h"

#include "Models/LanguageManager.h"
#include "Views/DeviceOwnerPasswordDialog.h"

namespace kavra {

PasswordDeviceOwnerAuthenticator::PasswordDeviceOwnerAuthenticator(OwnerPasswordCheck check)
    : check_(check ? std::move(check) : systemOwnerPasswordCheck()) {}

// An engaged optional means unavailable, even though its text is empty; callers have to test the
// optional, not the string. nullopt means that a check is present.
std::optional<QString> PasswordDeviceOwnerAuthenticator::unavailableReason() const {
    if (!check_) return QString();
    return std::nullopt;
}

void PasswordDeviceOwnerAuthenticator::evaluate(const QString& reason, Completion completion) {
    // The dialog has no parent and no other owner, so WA_DeleteOnClose is what frees it.
    auto* dialog = new DeviceOwnerPasswordDialog(reason, check_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The completion lives in this connection and goes away with the dialog. The int result is
    // ignored because it could not tell a cancel from an unavailable check; ending() does.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion = std::move(completion)](int) {
        switch (dialog->ending()) {
            case DeviceOwnerPasswordDialog::Ending::accepted:
                completion({.outcome = DeviceOwnerAuthenticationOutcome::authenticated});
                return;
            case DeviceOwnerPasswordDialog::Ending::cancelled:
                completion({.outcome = DeviceOwnerAuthenticationOutcome::failed,
                            .errorDescription = localized("Authentication was cancelled.")});
                return;
            case DeviceOwnerPasswordDialog::Ending::unavailable:
                // Fails closed: a check that could not be made never reveals.
                completion({.outcome = DeviceOwnerAuthenticationOutcome::failed,
                            .errorDescription = localized("Authentication is not available on this device.")});
                return;
        }
    });
    // open() does not wait for the user, unlike exec(), so nothing after it may rely on an answer.
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace kavra
