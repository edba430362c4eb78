#pragma once

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace kavra {

class Animator;
class FadingPicture;
class TimerSource;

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
    ~TransientErrorToast() override;

    // The text changes at once; with a clock (which must outlive the toast)
    // and the toast on screen, the old text fades out over the new one as it
    // fades in, a change during a change starting from what shows.
    void setMessage(const QString& message, TimerSource* clock = nullptr);
    QString message() const;
    // Whether an old text is fading out now.
    bool isChangingText() const;

    // A toast on its way out is no longer its host's toast: it takes another
    // name (its look stays) until it comes back or goes.
    void setLeaving(bool leaving);
    bool isLeaving() const { return leaving_; }

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    std::function<void()> onDismiss_;
    QString identifier_;
    bool leaving_ = false;
    QLabel* symbol_ = nullptr;
    QLabel* label_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    FadingPicture* oldText_ = nullptr;
    std::unique_ptr<Animator> textAnimator_;
};

// A host's one toast: shows `message` in `toast` (made in `host`'s layout on
// first use) and `host` over its siblings, or with no message removes the
// toast (later, since its own close button may be what cleared it) and
// hides `host`. With a clock (which must outlive the host) and the host on
// screen, a new toast moves in from the host's bottom edge while it fades in
// and a removed one leaves the same way; `toast` follows the message at once
// either way, and a message arriving while the last toast leaves brings that
// one back from where it is. Main thread.
void updateTransientErrorToast(TransientErrorToast*& toast, QWidget* host, const std::optional<QString>& message,
                               const QString& accessibilityIdentifier, const std::function<void()>& onDismiss,
                               TimerSource* clock = nullptr);
// Whether `host`'s toast is moving in or out now.
bool isTransientErrorToastMoving(const QWidget* host);

}  // namespace kavra
