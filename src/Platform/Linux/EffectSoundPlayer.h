#pragma once

#include "Platform/SoundPlayer.h"

#include <QtGlobal>

namespace kavra {

// The copy sounds shipped with the application (":/sounds/<name>.wav"),
// played through Qt Multimedia. A sound opens the audio output at its first
// play; without an audio output device nothing plays and nothing is
// reported. Main thread.
class EffectSoundPlayer final : public SoundPlayer {
public:
    std::unique_ptr<Sound> sound(const QString& name) override;

    // The resource of a sound name; empty for a name that is not shipped.
    static QString resourcePath(const QString& name);

    // How often this player's sounds went to the audio system for an output.
    int audioOutputRequests() const { return *outputRequests_; }

    // Puts the filter that drops the missing sound server's line in front of
    // Qt's message handler, once per process; the first play does it.
    // `install` is qInstallMessageHandler, or a test's stand-in around it.
    // Any thread may log meanwhile.
    static void quietMissingSoundServer(QtMessageHandler (*install)(QtMessageHandler) = qInstallMessageHandler);

private:
    std::shared_ptr<int> outputRequests_ = std::make_shared<int>(0);
};

}  // namespace kavra
