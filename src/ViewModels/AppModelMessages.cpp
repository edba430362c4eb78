// The names the model's operations and its callers outside the views use for
// the message channels (AppMessages), and the one-shot copy-sound suppression.
#include "ViewModels/AppModel.h"

#include "ViewModels/AppMessages.h"

namespace kavra {

const std::optional<QString>& AppModel::errorMessage() const { return messages_->errorMessage(); }

QString AppModel::errorMessageText() const { return messages_->errorMessageText(); }

void AppModel::setErrorMessage(std::optional<QString> message) { messages_->setErrorMessage(std::move(message)); }

const std::optional<QString>& AppModel::transientErrorMessage() const { return messages_->transientErrorMessage(); }

QString AppModel::transientErrorMessageText() const { return messages_->transientErrorMessageText(); }

void AppModel::setTransientErrorMessage(std::optional<QString> message) {
    messages_->setTransientErrorMessage(std::move(message));
}

void AppModel::showTransientError(const QString& message) { messages_->showTransientError(message); }

bool AppModel::shouldPlayCopySound() {
    if (suppressNextClipboardSound_) {
        suppressNextClipboardSound_ = false;
        return false;
    }
    return true;
}

}  // namespace kavra
