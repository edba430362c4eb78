#pragma once

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace kavra {

// The short-lived error notice of the main window and the sidebar: a warning
// symbol, the message (as plain text, at most three lines) and a close
// button. It has no timer: the host removes it when the model clears the
// message. Main thread.
class TransientErrorToast final : public QFrame {
    Q_OBJECT

public:
    // `accessibilityIdentifier` becomes the toast's objectName; `onDismiss`
    // runs once per click of the close button.
    TransientErrorToast(const QString& message, const QString& accessibilityIdentifier, std::function<void()> onDismiss,
                        QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    std::function<void()> onDismiss_;
    QLabel* symbol_ = nullptr;
    QLabel* label_ = nullptr;
    QToolButton* closeButton_ = nullptr;
};

// A host's one toast: shows `message` in `toast` (made in `host`'s layout on
// first use) and `host` over its siblings, or with no message removes the
// toast (later, since its own close button may be what cleared it) and
// hides `host`. Main thread.
void updateTransientErrorToast(TransientErrorToast*& toast, QWidget* host, const std::optional<QString>& message,
                               const QString& accessibilityIdentifier, const std::function<void()>& onDismiss);

}  // namespace kavra
