/*
 * Keeps the banner text with its lasting flag and the toast text as separate state, and lets a
 * single timer close the toast.
 */
#include "ViewModels/AppMessages.h"

#include <chrono>

namespace kavra {

namespace {
constexpr std::chrono::milliseconds appMessagesToastLifetime{5000};
}  // namespace

AppMessages::AppMessages(std::shared_ptr<TimerSource> timerSource, QObject* parent)
    : QObject(parent), timerSource_(std::move(timerSource)) {}

void AppMessages::setErrorMessage(std::optional<QString> message) {
    errorMessage_ = std::move(message);
    errorMessageIsLasting_ = false;
    emit errorMessageChanged();
}

void AppMessages::setLastingErrorMessage(const QString& message) {
    errorMessage_ = message;
    errorMessageIsLasting_ = true;
    emit errorMessageChanged();
}

void AppMessages::setTransientErrorMessage(std::optional<QString> message) {
    transientErrorMessage_ = std::move(message);
    emit transientErrorMessageChanged();
}

void AppMessages::showTransientError(const QString& message) {
    setTransientErrorMessage(message);
    // The timer compares only the text and cannot tell a repeat from the first showing, so the
    // earlier one is cancelled: the same text shown at 0 s and again at 4 s closes at 9 s, not at
    // 5 s.
    transientErrorDismissTask_.cancel();
    // The context ends the task with this object; a newer or closed message is left alone.
    transientErrorDismissTask_ = timerSource_->singleShot(appMessagesToastLifetime, this, [this, message] {
        if (transientErrorMessage_ != message) return;
        setTransientErrorMessage(std::nullopt);
    });
}

}  // namespace kavra
