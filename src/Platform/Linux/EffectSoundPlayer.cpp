#include "Platform/Linux/EffectSoundPlayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace kavra {
namespace {

// The audio output is opened at the first play, not when the sound is
// chosen: the first look at the audio devices connects to the sound server
// (which reports on stderr when there is none), and a user with the copy
// sound off never needs it.
class EffectSound final : public Sound {
public:
    EffectSound(QString resource, std::shared_ptr<int> outputRequests)
        : resource_(std::move(resource)), outputRequests_(std::move(outputRequests)) {}
    void setVolume(double volume) override {
        volume_ = volume;
        if (effect_) effect_->setVolume(static_cast<float>(volume));
    }
    void stop() override {
        if (effect_) effect_->stop();
    }
    void play() override {
        if (!effect_ && !open()) return;
        effect_->play();  // a sample still loading plays once it is loaded
    }

private:
    bool open() {
        ++*outputRequests_;
        // Without an output device nothing plays and nothing is reported;
        // a device plugged in later is found at the next play.
        if (QMediaDevices::audioOutputs().isEmpty()) return false;
        effect_ = std::make_unique<QSoundEffect>();
        effect_->setSource(QUrl(QStringLiteral("qrc") + resource_));
        effect_->setVolume(static_cast<float>(volume_));
        return true;
    }

    QString resource_;
    std::shared_ptr<int> outputRequests_;
    double volume_ = 1.0;
    std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace

QString EffectSoundPlayer::resourcePath(const QString& name) {
    // Names are preference values: only plain names map to a resource.
    for (const QChar c : name)
        if (!c.isLetterOrNumber()) return {};
    const QString path = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
    return QFile::exists(path) ? path : QString();
}

std::unique_ptr<Sound> EffectSoundPlayer::sound(const QString& name) {
    const QString resource = resourcePath(name);
    if (resource.isEmpty()) return nullptr;
    return std::make_unique<EffectSound>(resource, outputRequests_);
}

}  // namespace kavra
