#pragma once

#include "Platform/TimerSource.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace kavra {

// The stand-in for the desktop's idle time where it cannot be read: the time
// since the last keyboard, pointer or wheel event that reached one of our own
// windows, counted from construction. An application-wide event filter while
// it lives. Main thread.
class OwnInputIdleTime final : public QObject {
public:
    // Installs the filter on the application when one exists.
    explicit OwnInputIdleTime(std::shared_ptr<TimerSource> clock, QObject* parent = nullptr);
    ~OwnInputIdleTime() override;

    // Milliseconds since the last input to our windows (or construction).
    std::int64_t millisSinceLastInput() const;
    // Counts as input now; the filter calls it for each input event.
    void noteInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<TimerSource> clock_;
    std::int64_t lastInput_;
};

}  // namespace kavra
