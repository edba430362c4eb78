#pragma once

// The GUI thread's worst stall, read from the ticks of a precise timer on it
// (1 ms unless told): the longest gap between two ticks.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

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
// Construct it on the thread it watches (the GUI thread). Each gap is split
// by that thread's own accounting: time on a CPU (its own work), time ready
// but waiting for a CPU (other threads or processes had the cores), and the
// rest asleep (a timer woken late, a lock). The wall figure counts all
// three; only the first is work the GUI thread did, and even it takes in
// any stretch the virtual CPU itself was stopped while the thread was on it
// (a guest without a steal clock charges that to the running thread).
class StallMonitor {
public:
    struct Gap {
        double wallMs = 0;
        double onCpuMs = 0;
        double waitingMs = 0;  // negative when the kernel does not report it
        QString during;        // the step named by setStep when it ended
    };

    explicit StallMonitor(std::chrono::milliseconds interval = std::chrono::milliseconds(1)) {
        schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        timer_.start();
    }
    ~StallMonitor() {
        if (schedstat_ >= 0) ::close(schedstat_);
    }
    StallMonitor(const StallMonitor&) = delete;
    StallMonitor& operator=(const StallMonitor&) = delete;

    void measure(bool on) {
        measuring_ = on;
        last_.reset();
    }
    // Names what the driver does from now on, for the longest gap's report.
    void setStep(const QString& step) { step_ = step; }

    // The longest gap (ms).
    double max() const { return longest_.wallMs; }
    const Gap& longest() const { return longest_; }
    // The gap with the most CPU time of the thread: its longest stretch of
    // work, whatever the machine's load.
    const Gap& busiest() const { return busiest_; }

private:
    struct Sample {
        qint64 wallNs = 0;
        qint64 cpuNs = 0;
        qint64 waitedNs = -1;
    };

    Sample sample() const {
        Sample s;
        s.wallNs = clock_.nsecsElapsed();
        timespec cpu{};
        if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
            s.cpuNs = qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
        // "<on cpu ns> <waiting for a cpu ns> <slices>"
        char text[96];
        const ssize_t read = schedstat_ >= 0 ? ::pread(schedstat_, text, sizeof text - 1, 0) : -1;
        if (read > 0) {
            text[read] = 0;
            unsigned long long onCpu = 0, waited = 0;
            if (std::sscanf(text, "%llu %llu", &onCpu, &waited) == 2) s.waitedNs = qint64(waited);
        }
        return s;
    }

    void tick() {
        const Sample now = sample();
        if (measuring_ && last_) {
            const Gap gap{
                .wallMs = double(now.wallNs - last_->wallNs) / 1e6,
                .onCpuMs = double(now.cpuNs - last_->cpuNs) / 1e6,
                .waitingMs =
                    now.waitedNs >= 0 && last_->waitedNs >= 0 ? double(now.waitedNs - last_->waitedNs) / 1e6 : -1.0,
                .during = step_,
            };
            if (gap.wallMs > longest_.wallMs) longest_ = gap;
            if (gap.onCpuMs > busiest_.onCpuMs) busiest_ = gap;
        }
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    int schedstat_ = -1;
    bool measuring_ = false;
    QString step_;
    std::optional<Sample> last_;
    Gap longest_;
    Gap busiest_;
};

}  // namespace kavra::bench
