#pragma once

#include "Services/Clipboard/ClipboardPayload.h"

#include <QList>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class ImageTranscoder;
class Pasteboard;
class Workspace;

// Watches the pasteboard and hands each change, once and in order, to its
// handler. It drains every snapshot the pasteboard keeps (an X11 owner may
// change many times between two polls, and a replaced owner stops serving
// its data), on a poll queue woken by each finished snapshot and by a
// repeating timer; a watchdog queue restarts the poll timer when it stalls.
// The source of each change is the application active when the change was
// seen (the last 32 activations are kept with their times).
//
// Created stopped; content present at creation is never delivered.
// start(), stop() and the destructor run on the main thread; the handler is
// called on the poll queue and must return at once. Not copyable.
class ClipboardMonitor {
public:
    using Handler = std::function<void(const ClipboardPayload&, const QList<PasteboardRichType>&)>;

    struct Timing {
        std::chrono::milliseconds interval{500};
        std::chrono::milliseconds watchdogInterval{5000};
        std::chrono::milliseconds watchdogStaleAfter{15000};
    };

    // What is watched. The pasteboard and transcoder are required; without a
    // workspace changes carry no application.
    struct Sources {
        std::shared_ptr<Pasteboard> pasteboard;
        QPointer<Workspace> workspace;
        std::shared_ptr<const ImageTranscoder> imageTranscoder;
    };

    // The interval is raised to at least 1 ms, the watchdog interval to at
    // least the interval, the staleness to at least four intervals. Reads the
    // pasteboard's change count as already seen. Main thread.
    ClipboardMonitor(Timing timing, Sources sources, Handler handler);
    // Ends monitoring and waits for its timers to be cancelled; may also run
    // on the poll queue (from the handler). Main thread or poll queue.
    ~ClipboardMonitor();
    ClipboardMonitor(const ClipboardMonitor&) = delete;
    ClipboardMonitor& operator=(const ClipboardMonitor&) = delete;

    const Timing& timing() const { return timing_; }
    // Between start() and stop(). Main thread.
    bool isRunning() const { return running_; }
    // Advanced by start(), stop() and the release: work of an older life is dropped.
    std::uint64_t lifecycleGeneration() const;

    // Begins or restarts monitoring: one poll and one watchdog timer of the
    // new generation, snapshots kept from the last change seen. Main thread.
    void start();
    // Ends monitoring; the snapshots are no longer kept. A change made while
    // stopped is never delivered. Main thread.
    void stop();
    // How a quit's stop waits for the changes still being read.
    struct QuitDrain {
        // The reads (and the polls handing them on) stall when none ends
        // for this long; a read is bounded by the pasteboard too.
        std::chrono::milliseconds stallAfter{3000};
        std::chrono::steady_clock::time_point latest = std::chrono::steady_clock::time_point::max();
        // When the quit was asked for, from which a read under way gets its
        // owner's usual time; by default now.
        std::optional<std::chrono::steady_clock::time_point> began{};
        // On the calling thread after each poll that handed changes on.
        std::function<void()> handedOn{};
        // On the calling thread when changes are found still being read,
        // and each time one more is handed on.
        std::function<void()> progressed{};
        // On the calling thread once stopped, when the monitor was running:
        // the changes counted by then and never handed on (those made
        // after the quit began, and any dropped). Then with 1 for each
        // change made after the stop, unread, on the clipboard's own thread,
        // for as long as the clipboard is watched.
        std::function<void(std::int64_t changes)> leftAtStop{};
    };
    // At a quit: hands on every change the pasteboard has counted by now,
    // those still being read once their reads end, in order, then stop().
    // A read under way gets no more than its owner's usual time
    // (Pasteboard::limitReadsForQuit). Waits as long as they progress (see
    // QuitDrain); what is still being read then is dropped, with a warning.
    // False in that case. Main thread.
    bool stopAfterDeliveringCountedChanges(const QuitDrain& drain);

    // The timers running now (for tests and diagnostics). Any thread.
    int pollTimerCount() const;
    int watchdogTimerCount() const;

    struct Core;

private:
    Timing timing_;
    bool running_ = false;
    std::shared_ptr<Core> core_;
};

}  // namespace kavra
