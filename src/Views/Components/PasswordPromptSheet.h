#pragma once

#include "ViewModels/Theme.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavra {

// The texts of a password sheet, shown as given (English).
struct PasswordPromptTexts {
    QString title;
    QString message;
    QString actionTitle;
};

// The sheet in which the Data section asks for the password of an encrypted
// history export or import: a window-modal dialog on `parent`'s window, 420
// wide, deleted when it closes. It only collects the text: the confirm button
// (the default, so Return presses it) is enabled while the text trimmed of
// white space is not empty and hands the text on as typed. Cancel, Escape and
// the window's close button all cancel. Either way the field is cleared and
// the sheet closes; the text is never logged nor put in a name. Main thread.
class PasswordPromptSheet final : public QDialog {
    Q_OBJECT

public:
    PasswordPromptSheet(const PasswordPromptTexts& texts, const Theme& theme, std::function<void()> onCancel,
                        std::function<void(const QString& password)> onConfirm, QWidget* parent);

    QLineEdit* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

    // Cancel, Escape and the close button.
    void reject() override;

private:
    void confirm();
    void updateConfirmEnabled();

    std::function<void()> onCancel_;
    std::function<void(const QString&)> onConfirm_;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    bool answered_ = false;
};

}  // namespace kavra
