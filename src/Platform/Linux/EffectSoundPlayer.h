#pragma once

#include "Platform/SoundPlayer.h"

namespace kavra {

// The copy sounds shipped with the application (":/sounds/<name>.wav"),
// played through Qt Multimedia. Without an audio output device no sound is
// given, so nothing plays and nothing is reported. Main thread.
class EffectSoundPlayer final : public SoundPlayer {
public:
    std::unique_ptr<Sound> sound(const QString& name) override;

    // The resource of a sound name; empty for a name that is not shipped.
    static QString resourcePath(const QString& name);
};

}  // namespace kavra
