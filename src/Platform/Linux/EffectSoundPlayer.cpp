#include "Platform/Linux/EffectSoundPlayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace kavra {
namespace {

// Set once, just after the filter went in.
std::atomic<QtMessageHandler> previousMessageHandler{nullptr};

// No sound server is no fault: the copy sound is then simply not played.
// Qt's PulseAudio backend says otherwise on stderr at its first look at the
// devices; that one line is dropped, everything else goes on as before.
void dropMissingSoundServerWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message == QLatin1String("PulseAudioService: pa_context_connect() failed")) return;
    // Another thread can log between the filter going in and the handler it
    // replaced being known: its message waits those few instructions for it.
    QtMessageHandler previous = previousMessageHandler.load(std::memory_order_acquire);
    if (!previous) {
        previousMessageHandler.wait(nullptr, std::memory_order_acquire);
        previous = previousMessageHandler.load(std::memory_order_acquire);
    }
    previous(type, context, message);
}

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
        EffectSoundPlayer::quietMissingSoundServer();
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

void EffectSoundPlayer::quietMissingSoundServer(QtMessageHandler (*install)(QtMessageHandler)) {
    static std::once_flag installed;
    std::call_once(installed, [install] {
        // Never empty: Qt answers its default handler when none was installed.
        previousMessageHandler.store(install(dropMissingSoundServerWarning), std::memory_order_release);
        previousMessageHandler.notify_all();
    });
}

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
