#include "Platform/Linux/EffectSoundPlayer.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace kavra;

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

    // Without an audio device no sound is given; with one, it loads. Either way nothing throws.
    EffectSoundPlayer player;
    EXPECT_EQ(player.sound(QStringLiteral("Basso")), nullptr);
    if (auto sound = player.sound(QStringLiteral("Pop"))) sound->setVolume(1.0);
}
