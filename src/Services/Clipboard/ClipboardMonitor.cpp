#include "Services/Clipboard/ClipboardMonitor.h"

#include <algorithm>
#include <utility>

namespace kavra {

ClipboardMonitor::ClipboardMonitor(Timing timing, Handler handler) : handler_(std::move(handler)) {
    using std::chrono::milliseconds;
    timing_.interval = std::max(timing.interval, milliseconds(1));
    timing_.watchdogInterval = std::max(timing.watchdogInterval, timing_.interval);
    timing_.watchdogStaleAfter = std::max(timing.watchdogStaleAfter, timing_.interval * 4);
}

void ClipboardMonitor::start() { running_ = true; }

void ClipboardMonitor::stop() {
    ++lifecycleGeneration_;
    running_ = false;
}

}  // namespace kavra
