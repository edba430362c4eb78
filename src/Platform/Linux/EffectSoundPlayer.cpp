#include "Platform/Linux/EffectSoundPlayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace kavra {
namespace {

class EffectSound final : public Sound {
public:
    explicit EffectSound(const QString& resource) { effect_.setSource(QUrl(QStringLiteral("qrc") + resource)); }
    void setVolume(double volume) override { effect_.setVolume(static_cast<float>(volume)); }
    void stop() override { effect_.stop(); }
    void play() override { effect_.play(); }

private:
    QSoundEffect effect_;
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
    if (QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    return std::make_unique<EffectSound>(resource);
}

}  // namespace kavra
