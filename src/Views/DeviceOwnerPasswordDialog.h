#pragma once

#include "Platform/OwnerPasswordCheck.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace kavra {

// Our own small password dialog for the device owner's check: shows the
// reason, takes the login password and checks it off the GUI thread. A wrong
// password is refused and the dialog stays open; the check's verdict ends it
// with accepted(), Cancel with rejected(). The typed password is never shown,
// logged or kept: its bytes are wiped after the check. Main thread.
class DeviceOwnerPasswordDialog final : public QDialog {
    Q_OBJECT
public:
    DeviceOwnerPasswordDialog(const QString& reason, OwnerPasswordCheck check, QWidget* parent = nullptr);

    // After the dialog ended: why it did not end accepted.
    enum class Ending { accepted, cancelled, unavailable };
    Ending ending() const { return ending_; }
    // Whether a check is running now.
    bool isChecking() const { return isChecking_; }

    void reject() override;

private:
    void submit();
    void finishCheck(OwnerPasswordCheckResult result);

    OwnerPasswordCheck check_;
    QLineEdit* passwordField_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    Ending ending_ = Ending::cancelled;
    bool isChecking_ = false;
};

}  // namespace kavra
