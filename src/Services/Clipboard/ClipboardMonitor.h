#pragma once

#include "Services/Clipboard/ClipboardPayload.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace kavra {

// Watches the pasteboard and hands each accepted change to its handler.
// Created stopped; content present at creation is never captured. Whoever
// drops a monitor stops it first.
//
// This is the monitor's life cycle only: polling the desktop pasteboard is
// added with the capture pipeline. Main thread.
class ClipboardMonitor {
public:
    using Handler = std::function<void(const ClipboardPayload&, const QList<PasteboardRichType>&)>;

    struct Timing {
        std::chrono::milliseconds interval{500};
        std::chrono::milliseconds watchdogInterval{5000};
        std::chrono::milliseconds watchdogStaleAfter{15000};
    };

    // The interval is raised to at least 1 ms, the watchdog interval to at
    // least the interval, the staleness to at least four intervals.
    ClipboardMonitor(Timing timing, Handler handler);
    virtual ~ClipboardMonitor() = default;
    ClipboardMonitor(const ClipboardMonitor&) = delete;
    ClipboardMonitor& operator=(const ClipboardMonitor&) = delete;

    const Timing& timing() const { return timing_; }
    bool isRunning() const { return running_; }
    // Advanced by every stop(), so a poll of an older life is dropped.
    std::uint64_t lifecycleGeneration() const { return lifecycleGeneration_; }

    virtual void start();
    virtual void stop();

protected:
    const Handler& handler() const { return handler_; }

private:
    Timing timing_;
    Handler handler_;
    bool running_ = false;
    std::uint64_t lifecycleGeneration_ = 0;
};

}  // namespace kavra
