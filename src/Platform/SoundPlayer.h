#pragma once

#include <QString>

#include <memory>

namespace kavra {

// One loaded sound. Main thread.
class Sound {
public:
    virtual ~Sound() = default;
    // 0.0 (silent) to 1.0 (full).
    virtual void setVolume(double volume) = 0;
    // Stops a playing sound; nothing when silent.
    virtual void stop() = 0;
    // Starts the sound from the beginning without blocking.
    virtual void play() = 0;
};

// The system sounds the copy sound is chosen from. Main thread.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // The sound of that name, or null when there is none. Giving a sound
    // opens no audio output: that waits for its first play.
    virtual std::unique_ptr<Sound> sound(const QString& name) = 0;
};

}  // namespace kavra
