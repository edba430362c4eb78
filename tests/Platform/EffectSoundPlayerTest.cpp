#include "Platform/Linux/EffectSoundPlayer.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>
#include <cstdio>
#include <functional>

using namespace kavra;

namespace {

// What `work` wrote to the process's stderr.
QByteArray stderrOf(const std::function<void()>& work) {
    QTemporaryFile capture;
    if (!capture.open()) return "(no capture file)";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    capture.seek(0);
    return capture.readAll();
}

}  // namespace

TEST(EffectSoundPlayer, ShipsTheSixSoundsAndNothingElse) {
    for (const char* name : {"Pop", "Submarine", "Glass", "Ping", "Sosumi", "Tink"}) {
        SCOPED_TRACE(name);
        const QString path = EffectSoundPlayer::resourcePath(QString::fromLatin1(name));
        ASSERT_FALSE(path.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(12).startsWith("RIFF"));
    }
    for (const char* name : {"Basso", "", "../sounds/Pop", "Pop.wav", "pop"})
        EXPECT_TRUE(EffectSoundPlayer::resourcePath(QString::fromLatin1(name)).isEmpty()) << name;
    EffectSoundPlayer player;
    EXPECT_EQ(player.sound(QStringLiteral("Basso")), nullptr);
}

// At start the model loads the chosen sound and sets its volume: that must
// not reach the audio system (no sound-server line on stderr with the sound
// off). The first play opens the output; with or without a device nothing
// throws and nothing waits for the sound.
TEST(EffectSoundPlayer, TheAudioOutputIsOpenedAtTheFirstPlayNotWhenTheSoundIsLoaded) {
    EffectSoundPlayer player;
    std::unique_ptr<Sound> sound;
    const QByteArray loading = stderrOf([&] {
        sound = player.sound(QStringLiteral("Pop"));
        if (sound) {
            sound->setVolume(1.0);
            sound->stop();
        }
    });
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(player.audioOutputRequests(), 0);
    EXPECT_TRUE(loading.isEmpty()) << loading.constData();

    // Without a sound server (as here) the first play plays nothing and says
    // nothing either.
    const QByteArray playing = stderrOf([&] { sound->play(); });
    EXPECT_TRUE(playing.isEmpty()) << playing.constData();
    EXPECT_EQ(player.audioOutputRequests(), 1);
    sound->stop();
    sound->play();
    sound->stop();
    EXPECT_GE(player.audioOutputRequests(), 1);  // again only while no device was found
}
