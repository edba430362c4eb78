// The model's two message channels (the lasting banner, the passing toast)
// and the copy sound.
#include "ViewModels/AppModel.h"

#include "Platform/SoundPlayer.h"

#include <chrono>

namespace kavra {

namespace {
constexpr std::chrono::milliseconds transientErrorLifetime{5000};
const QString fallbackCopySound = QStringLiteral("Glass");
}  // namespace

const QStringList& AppModel::availableCopySounds() {
    static const QStringList names{QStringLiteral("Pop"),  QStringLiteral("Submarine"), QStringLiteral("Glass"),
                                   QStringLiteral("Ping"), QStringLiteral("Sosumi"),    QStringLiteral("Tink")};
    return names;
}

void AppModel::setErrorMessage(std::optional<QString> message) {
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void AppModel::setTransientErrorMessage(std::optional<QString> message) {
    transientErrorMessage_ = std::move(message);
    emit transientErrorMessageChanged();
}

void AppModel::showTransientError(const QString& message) {
    setTransientErrorMessage(message);
    transientErrorDismissTask_.cancel();
    // The context ends the task with the model; a newer or closed message is left alone.
    transientErrorDismissTask_ = timerSource_->singleShot(transientErrorLifetime, this, [this, message] {
        if (transientErrorMessage_ != message) return;
        setTransientErrorMessage(std::nullopt);
    });
}

void AppModel::updateCopySound() {
    std::unique_ptr<Sound> sound;
    if (soundPlayer_) {
        sound = soundPlayer_->sound(copySoundName_);
        if (!sound) sound = soundPlayer_->sound(fallbackCopySound);
    }
    copySound_ = std::move(sound);
    if (copySound_) copySound_->setVolume(1.0);
}

void AppModel::playCopySound() {
    if (!copySoundEnabled_) return;
    if (!copySound_) updateCopySound();
    if (!copySound_) return;
    copySound_->stop();
    copySound_->play();
}

bool AppModel::shouldPlayCopySound() {
    if (suppressNextClipboardSound_) {
        suppressNextClipboardSound_ = false;
        return false;
    }
    return true;
}

}  // namespace kavra
