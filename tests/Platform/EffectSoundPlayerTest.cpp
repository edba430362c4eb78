#include "Platform/Linux/EffectSoundPlayer.h"
#include "Platform/Linux/ProcStat.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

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

// The handler in force before the filter goes in: it keeps what reaches it.
std::mutex keptLock;
QStringList kept;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    const std::lock_guard lock(keptLock);
    kept << message;
}

// A thread's state as the kernel shows it: 'R' running, 'S' asleep.
char threadState(pid_t thread) {
    const std::optional<ProcStat> stat = readProcStat(::getpid(), thread);
    return stat ? stat->state : '?';
}

// Another thread, warmed up by a first message, logs when told to.
std::thread logger;
std::atomic<pid_t> loggerId{0};
std::atomic<bool> logNow{false};
std::atomic<bool> loggerDone{false};

// Puts the filter in as Qt does, then lets the other thread log before
// handing back the handler the filter replaced: once that thread is asleep
// inside the filter, or done.
QtMessageHandler installWhileAnotherThreadLogs(QtMessageHandler filter) {
    const QtMessageHandler previous = qInstallMessageHandler(filter);
    logNow = true;
    while (!loggerDone && threadState(loggerId) != 'S') std::this_thread::yield();
    return previous;
}

}  // namespace

// A message from another thread in the moment the filter goes in reaches the
// handler it replaced (it called an empty one). In a process of its own: the
// filter goes in once per process.
TEST(EffectSoundPlayerDeathTest, AMessageLoggedWhileTheFilterGoesInReachesTheHandlerItReplaced) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qInstallMessageHandler(keepMessage);
            logger = std::thread([] {
                qWarning("warming up");
                loggerId = pid_t(gettid());
                while (!logNow) {
                }
                qWarning("logged while the filter goes in");
                loggerDone = true;
            });
            while (!loggerId) std::this_thread::yield();
            EffectSoundPlayer::quietMissingSoundServer(installWhileAnotherThreadLogs);
            logger.join();
            qWarning("PulseAudioService: pa_context_connect() failed");
            qWarning("logged after");
            const std::lock_guard lock(keptLock);
            std::fprintf(stderr, "kept: %s\n", qPrintable(kept.join(QStringLiteral(" | "))));
            std::fflush(stderr);
            _exit(0);
        },
        testing::ExitedWithCode(0), "kept: warming up [|] logged while the filter goes in [|] logged after\n");
}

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
