#pragma once

// The GUI thread's worst stall, read from the ticks of a precise timer on it
// (1 ms unless told): the longest gap between two ticks.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace kavra::bench {

// Measures from start() to stop(): the stretch before the first tick and the
// one after the last count too, so a stall at either end is not missed.
class StallMeter {
public:
    explicit StallMeter(std::chrono::milliseconds interval = std::chrono::milliseconds(1)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    // Starts a new measure.
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        timer_.start();
    }
    // Ends the measure; its longest gap (ms).
    double stop() {
        tick();
        timer_.stop();
        return maxGapMs();
    }
    double maxGapMs() const { return static_cast<double>(longest_) / 1e6; }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Ticks from its construction on; counts only the gaps between two ticks
// that both fall while measuring, the largest over every stretch measured.
class StallMonitor {
public:
    explicit StallMonitor(std::chrono::milliseconds interval = std::chrono::milliseconds(1)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = clock_.nsecsElapsed() / 1e6;
            if (measuring_ && last_ >= 0) max_ = std::max(max_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    void measure(bool on) {
        measuring_ = on;
        last_ = -1;
    }
    // The longest gap (ms).
    double max() const { return max_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    bool measuring_ = false;
    double last_ = -1;
    double max_ = 0;
};

}  // namespace kavra::bench
