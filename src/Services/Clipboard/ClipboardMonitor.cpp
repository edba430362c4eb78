// The monitor's shell: queues, timers, generations, the watchdog, the
// heartbeat, the activation history and the drain of pasteboard snapshots.
#include "Services/Clipboard/ClipboardMonitor.h"

#include "Platform/CostCache.h"
#include "Platform/ImageTranscoder.h"
#include "Platform/MainThread.h"
#include "Platform/Pasteboard.h"
#include "Platform/PlatformClock.h"
#include "Platform/StallWatch.h"
#include "Platform/Workspace.h"
#include "Services/Clipboard/ClipboardKeeperRule.h"
#include "Services/Clipboard/MonitorQueue.h"
#include "Services/Clipboard/PasteboardChangeReading.h"

#include <QLoggingCategory>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace kavra {

Q_LOGGING_CATEGORY(lcClipboardMonitor, "app.kavra.ClipboardManager.ClipboardMonitor")

namespace {

using Clock = PlatformClock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double seconds(std::chrono::milliseconds d) { return std::chrono::duration<double>(d).count(); }

// Application icons by application id: rendered once by the workspace,
// carried by every capture.
CostCache<QString, QByteArray>& appIconCache() {
    static CostCache<QString, QByteArray> cache(CostCache<QString, QByteArray>::noLimit, 128);
    return cache;
}

}  // namespace

struct AppSnapshot {
    std::optional<QString> bundle;
    std::optional<QString> name;
    std::optional<QByteArray> iconData;
    bool own = false;  // one of our own windows
};

struct ClipboardMonitor::Core : std::enable_shared_from_this<ClipboardMonitor::Core> {
    static constexpr std::size_t activationHistoryLimit = 32;

    Timing timing;
    Sources sources;
    Handler handler;

    // Poll queue only.
    std::int64_t lastChangeCount = 0;
    // Poll queue only.
    ClipboardKeeperRule keeperRule;
    std::optional<MonitorQueue::TimerId> timer;
    Clock::time_point lastHeartbeatLogAt = Clock::time_point::min();
    // Watchdog queue only.
    std::optional<MonitorQueue::TimerId> watchdogTimer;
    // Main thread only.
    QMetaObject::Connection activationObserver;

    mutable std::mutex lifecycleLock;
    std::uint64_t lifecycleGeneration = 0;
    // The last change handled while its generation was current (handed on,
    // or left for a reason of its own); under lifecycleLock.
    std::int64_t lastHandledChangeCount = 0;

    std::mutex heartbeatLock;
    Clock::time_point lastPollCompletedAt;
    std::int64_t lastPasteboardReadChangeCount = 0;

    std::mutex appSnapshotLock;
    std::deque<std::pair<Clock::time_point, AppSnapshot>> activations;  // oldest first

    // Last: their threads may run the blocks above until they are destroyed.
    MonitorQueue watchdogQueue{QStringLiteral("kavra.clipboard.monitor.watchdog")};
    MonitorQueue queue{QStringLiteral("kavra.clipboard.monitor")};

    std::uint64_t advanceLifecycleGeneration() {
        std::lock_guard lock(lifecycleLock);
        return ++lifecycleGeneration;
    }
    std::uint64_t currentLifecycleGeneration() const {
        std::lock_guard lock(lifecycleLock);
        return lifecycleGeneration;
    }
    bool isCurrent(std::uint64_t generation) const { return currentLifecycleGeneration() == generation; }
    // Whether the generation is current; if so the change counts as
    // handled, which a stop coming later cannot undo.
    bool handleIfCurrent(std::uint64_t generation, std::int64_t changeCount) {
        std::lock_guard lock(lifecycleLock);
        if (lifecycleGeneration != generation) return false;
        lastHandledChangeCount = changeCount;
        return true;
    }
    std::int64_t lastHandled() const {
        std::lock_guard lock(lifecycleLock);
        return lastHandledChangeCount;
    }

    // Runs f with the core on the poll queue, if the core and the generation live.
    template <typename F>
    void onPollQueue(std::uint64_t generation, F f) {
        queue.async([weak = weak_from_this(), generation, f = std::move(f)] {
            const std::shared_ptr<Core> core = weak.lock();
            if (core && core->isCurrent(generation)) f(*core);
        });
    }

    // --- Poll timer (poll queue) ---

    void startPollTimerOnQueue(std::uint64_t generation, const char* reason) {
        timer = queue.startTimer(timing.interval, [weak = weak_from_this(), generation] {
            if (const std::shared_ptr<Core> core = weak.lock()) core->poll(generation);
        });
        recordPollHeartbeat(lastChangeCount, Clock::now());
        qCInfo(lcClipboardMonitor, "Clipboard poll timer started generation=%llu reason=%s interval=%f",
               static_cast<unsigned long long>(generation), reason, seconds(timing.interval));
    }

    void cancelTimerOnQueue(const char* reason) {
        if (!timer) return;
        queue.cancelTimer(*timer);
        timer.reset();
        qCInfo(lcClipboardMonitor, "Clipboard poll timer cancelled reason=%s", reason);
    }

    // --- Watchdog (watchdog queue) ---

    void startWatchdogTimer(std::uint64_t generation) {
        watchdogQueue.async([weak = weak_from_this(), generation] {
            const std::shared_ptr<Core> core = weak.lock();
            if (!core || !core->isCurrent(generation)) return;
            core->cancelWatchdogTimerOnQueue("restart");
            core->watchdogTimer = core->watchdogQueue.startTimer(core->timing.watchdogInterval, [weak, generation] {
                if (const std::shared_ptr<Core> core = weak.lock()) core->watchdogTick(generation);
            });
            qCInfo(lcClipboardMonitor, "Clipboard watchdog started generation=%llu interval=%f staleAfter=%f",
                   static_cast<unsigned long long>(generation), seconds(core->timing.watchdogInterval),
                   seconds(core->timing.watchdogStaleAfter));
        });
    }

    void cancelWatchdogTimerOnQueue(const char* reason) {
        if (!watchdogTimer) return;
        watchdogQueue.cancelTimer(*watchdogTimer);
        watchdogTimer.reset();
        qCInfo(lcClipboardMonitor, "Clipboard watchdog cancelled reason=%s", reason);
    }

    void watchdogTick(std::uint64_t generation) {
        if (!isCurrent(generation)) return;
        Clock::time_point last;
        std::int64_t count = 0;
        {
            std::lock_guard lock(heartbeatLock);
            last = lastPollCompletedAt;
            count = lastPasteboardReadChangeCount;
        }
        const Clock::duration sinceRead = Clock::now() - last;
        if (sinceRead < timing.watchdogStaleAfter) return;
        qCCritical(lcClipboardMonitor,
                   "Clipboard monitor watchdog restarting stalled polling generation=%llu secondsSinceRead=%f "
                   "lastChangeCount=%lld",
                   static_cast<unsigned long long>(generation), seconds(sinceRead), static_cast<long long>(count));
        onPollQueue(generation, [generation](Core& core) {
            core.cancelTimerOnQueue("watchdog");
            core.startPollTimerOnQueue(generation, "watchdog");
        });
    }

    // --- Heartbeat (poll queue) ---

    void recordPollHeartbeat(std::int64_t changeCount, Clock::time_point at) {
        std::lock_guard lock(heartbeatLock);
        lastPollCompletedAt = at;
        lastPasteboardReadChangeCount = changeCount;
    }

    void logHeartbeatIfNeeded(std::int64_t changeCount, Clock::time_point at, std::uint64_t generation) {
        if (lastHeartbeatLogAt != Clock::time_point::min() && at - lastHeartbeatLogAt < std::chrono::seconds(60))
            return;
        lastHeartbeatLogAt = at;
        qCDebug(lcClipboardMonitor, "Clipboard monitor heartbeat generation=%llu changeCount=%lld",
                static_cast<unsigned long long>(generation), static_cast<long long>(changeCount));
    }

    // --- Activations (main thread writes, poll queue reads) ---

    static AppSnapshot appSnapshot(const std::optional<RunningApplication>& app, const Workspace& workspace) {
        AppSnapshot snapshot;
        if (!app) return snapshot;
        snapshot.own = workspace.isOwn(*app);
        snapshot.bundle = app->bundleIdentifier;
        snapshot.name = app->localizedName;
        snapshot.iconData = resolveAppIconData(*app);
        return snapshot;
    }

    static std::optional<QByteArray> resolveAppIconData(const RunningApplication& app) {
        if (!app.bundleIdentifier || app.bundleIdentifier->isEmpty()) return std::nullopt;
        if (auto cached = appIconCache().value(*app.bundleIdentifier)) return cached;
        // An absent icon is not cached: the next activation tries again.
        if (!app.iconPNGData || app.iconPNGData->isEmpty()) return std::nullopt;
        appIconCache().insert(*app.bundleIdentifier, *app.iconPNGData, 1);
        return app.iconPNGData;
    }

    // Main thread (the workspace's).
    void recordActivation(const Workspace& workspace, const std::optional<RunningApplication>& app,
                          Clock::time_point at) {
        AppSnapshot snapshot = appSnapshot(app, workspace);  // outside the lock
        std::lock_guard lock(appSnapshotLock);
        activations.emplace_back(at, std::move(snapshot));
        while (activations.size() > activationHistoryLimit) activations.pop_front();
    }

    // The application active at that moment: the last one activated before
    // it, else the oldest one known.
    AppSnapshot appSnapshotAt(Clock::time_point at) {
        std::lock_guard lock(appSnapshotLock);
        for (auto it = activations.rbegin(); it != activations.rend(); ++it)
            if (it->first <= at) return it->second;
        return activations.empty() ? AppSnapshot{} : activations.front().second;
    }

    void startAppActivationObserver(std::uint64_t generation) {
        Workspace* workspace = sources.workspace.data();
        if (!workspace) return;
        recordActivation(*workspace, workspace->frontmostApplication(), Clock::now());
        if (activationObserver) return;
        activationObserver = QObject::connect(
            workspace, &Workspace::applicationActivated, workspace,
            [weak = weak_from_this(), generation, workspace](const RunningApplication& app,
                                                             PlatformClock::time_point time) {
                const std::shared_ptr<Core> core = weak.lock();
                if (core && core->isCurrent(generation)) core->recordActivation(*workspace, app, time);
            });
    }

    // Disconnecting is thread-safe; a notification already under way finds
    // the generation moved on.
    void stopAppActivationObserver() {
        if (activationObserver) QObject::disconnect(activationObserver);
        activationObserver = {};
    }

    // --- Polling (poll queue) ---

    void poll(std::uint64_t generation) {
        if (!isCurrent(generation)) return;
        const std::int64_t count = sources.pasteboard->changeCount();
        const Clock::time_point now = Clock::now();
        recordPollHeartbeat(count, now);
        logHeartbeatIfNeeded(count, now, generation);
        if (count == lastChangeCount) return;
        for (const PasteboardSnapshot& snapshot : sources.pasteboard->takeSnapshots(lastChangeCount)) {
            if (!isCurrent(generation)) return;
            if (snapshot.changeCount > lastChangeCount + 1)
                qCWarning(lcClipboardMonitor, "Clipboard pasteboard changes lost changeCount=%lld...%lld",
                          static_cast<long long>(lastChangeCount + 1),
                          static_cast<long long>(snapshot.changeCount - 1));
            lastChangeCount = snapshot.changeCount;
            readChange(snapshot, generation);
        }
    }

    void readChange(const PasteboardSnapshot& snapshot, std::uint64_t generation) {
        const auto count = static_cast<long long>(snapshot.changeCount);
        qCInfo(lcClipboardMonitor, "Clipboard pasteboard change detected generation=%llu changeCount=%lld",
               static_cast<unsigned long long>(generation), count);
        const CaptureWork::Step step;
        PasteboardChangeReading reading = readPasteboardChange(snapshot, *sources.imageTranscoder);
        // Left for a reason of its own, it was never to be recorded.
        if (reading.outcome != PasteboardChangeOutcome::delivered) handleIfCurrent(generation, snapshot.changeCount);
        switch (reading.outcome) {
            case PasteboardChangeOutcome::unreadable:
                // A copy replaced while it was read is an ordinary event.
                if (snapshot.replaced) {
                    qCInfo(lcClipboardMonitor,
                           "Clipboard pasteboard change replaced before it was read changeCount=%lld", count);
                    return;
                }
                qCCritical(lcClipboardMonitor,
                           "Clipboard pasteboard changed but no readable items were returned changeCount=%lld", count);
                return;
            case PasteboardChangeOutcome::transient:
                qCDebug(lcClipboardMonitor,
                        "Clipboard pasteboard change ignored because it is marked transient changeCount=%lld", count);
                return;
            case PasteboardChangeOutcome::overLimit:
            case PasteboardChangeOutcome::noContent: return;
            case PasteboardChangeOutcome::delivered: break;
        }
        if (keeperRule.isReoffer(snapshot, reading.payload.text)) {
            qCInfo(lcClipboardMonitor,
                   "Clipboard pasteboard change is the text before it kept by the clipboard's keeper changeCount=%lld",
                   count);
            handleIfCurrent(generation, snapshot.changeCount);
            return;
        }
        AppSnapshot app = appSnapshotAt(snapshot.observedAt);
        // Our own window in front makes us the source only of a copy our own
        // process made; another copy meanwhile (a client with no window of
        // its own, such as wl-copy or xclip) has no known source.
        if (app.own && snapshot.origin == PasteboardChangeOrigin::otherClient) app = {};
        reading.payload.appBundle = app.bundle;
        reading.payload.appName = app.name;
        reading.payload.appIconData = app.iconData;
        // A snapshot is the frozen data of its own change: only the
        // generation decides whether it is still wanted.
        if (!handleIfCurrent(generation, snapshot.changeCount)) return;
        handler(reading.payload, reading.richTypes);
    }
};

ClipboardMonitor::ClipboardMonitor(Timing timing, Sources sources, Handler handler) {
    using std::chrono::milliseconds;
    timing_.interval = std::max(timing.interval, milliseconds(1));
    timing_.watchdogInterval = std::max(timing.watchdogInterval, timing_.interval);
    timing_.watchdogStaleAfter = std::max(timing.watchdogStaleAfter, timing_.interval * 4);
    core_ = std::make_shared<Core>();
    core_->timing = timing_;
    core_->sources = std::move(sources);
    core_->handler = std::move(handler);
    core_->lastChangeCount = core_->sources.pasteboard->changeCount();
    core_->lastHandledChangeCount = core_->lastChangeCount;
    core_->lastPasteboardReadChangeCount = core_->lastChangeCount;
    core_->lastPollCompletedAt = Clock::now();
}

ClipboardMonitor::~ClipboardMonitor() {
    Core& core = *core_;
    core.advanceLifecycleGeneration();
    core.sources.pasteboard->stopSnapshots();
    core.stopAppActivationObserver();
    core.queue.sync([&core] { core.cancelTimerOnQueue("deinit"); });
    core.watchdogQueue.sync([&core] { core.cancelWatchdogTimerOnQueue("deinit"); });
    // A tick running now may hold the core a little longer; its queue then
    // ends on its own thread.
}

std::uint64_t ClipboardMonitor::lifecycleGeneration() const { return core_->currentLifecycleGeneration(); }

void ClipboardMonitor::start() {
    Q_ASSERT(isMainThread());
    running_ = true;
    Core& core = *core_;
    const std::uint64_t generation = core.advanceLifecycleGeneration();
    qCInfo(lcClipboardMonitor, "Clipboard monitor start requested generation=%llu",
           static_cast<unsigned long long>(generation));
    core.stopAppActivationObserver();
    core.startAppActivationObserver(generation);
    // Each finished snapshot wakes the poll queue, so a copy is read within
    // milliseconds; the timer stays as the fallback.
    core.sources.pasteboard->startSnapshots([weak = core.weak_from_this(), generation] {
        if (const std::shared_ptr<Core> core = weak.lock())
            core->onPollQueue(generation, [generation](Core& core) { core.poll(generation); });
    });
    core.onPollQueue(generation, [generation](Core& core) {
        core.cancelTimerOnQueue("restart");
        core.startPollTimerOnQueue(generation, "start");
    });
    core.startWatchdogTimer(generation);
}

void ClipboardMonitor::stop() {
    Q_ASSERT(isMainThread());
    running_ = false;
    Core& core = *core_;
    const std::uint64_t generation = core.advanceLifecycleGeneration();
    qCInfo(lcClipboardMonitor, "Clipboard monitor stop requested generation=%llu",
           static_cast<unsigned long long>(generation));
    core.stopAppActivationObserver();
    core.sources.pasteboard->stopSnapshots();
    if (core.queue.isCurrent())
        core.cancelTimerOnQueue("stop");
    else
        core.onPollQueue(generation, [](Core& core) { core.cancelTimerOnQueue("stop"); });
    if (core.watchdogQueue.isCurrent())
        core.cancelWatchdogTimerOnQueue("stop");
    else
        core.watchdogQueue.async([weak = core.weak_from_this(), generation] {
            const std::shared_ptr<Core> core = weak.lock();
            if (core && core->isCurrent(generation)) core->cancelWatchdogTimerOnQueue("stop");
        });
}

bool ClipboardMonitor::stopAfterDeliveringCountedChanges(const QuitDrain& drain) {
    Q_ASSERT(isMainThread());
    Core& core = *core_;
    bool complete = true;
    const bool wasRunning = running_;
    // A read still under way has its owner's usual time, not the longer one
    // of a transfer still being sent.
    core.sources.pasteboard->limitReadsForQuit(drain.began.value_or(std::chrono::steady_clock::now()));
    if (running_ && !core.queue.isCurrent()) {
        // One poll on the poll queue, behind any tick running now, and the
        // last change count it reached.
        struct Poll {
            std::mutex mutex;
            std::condition_variable ended;
            std::optional<std::int64_t> reached;
        };
        const std::uint64_t generation = core.currentLifecycleGeneration();
        const std::int64_t counted = core.sources.pasteboard->changeCount();
        StallWatch watch(drain.stallAfter, drain.latest, drain.progressed);
        std::optional<std::int64_t> reached;
        for (;;) {
            auto poll = std::make_shared<Poll>();
            core.queue.async([weak = core.weak_from_this(), generation, poll] {
                std::int64_t last = 0;
                if (const std::shared_ptr<Core> live = weak.lock()) {
                    live->poll(generation);
                    last = live->lastChangeCount;
                }
                {
                    const std::lock_guard lock(poll->mutex);
                    poll->reached = last;
                }
                poll->ended.notify_all();
            });
            std::optional<std::int64_t> now;
            bool stalled = false;
            {
                std::unique_lock lock(poll->mutex);
                while (!poll->reached && !(stalled = watch.stalled())) poll->ended.wait_until(lock, watch.nextCheck());
                now = poll->reached;
            }
            if (now) {
                if (drain.handedOn) drain.handedOn();
                if (*now >= counted) break;
                // Still being read: the first sight of that, and each change handed on since, is progress.
                if (!reached || *now > *reached) watch.moved();
                reached = now;
                stalled = watch.stalled();
            }
            if (stalled) {
                complete = false;
                qCWarning(lcClipboardMonitor,
                          "Clipboard changes still being read at the quit %s; dropped changeCount=%lld...%lld",
                          watch.pastLatest() ? "reached the ceiling" : "stopped progressing",
                          static_cast<long long>(reached.value_or(counted - 1) + 1), static_cast<long long>(counted));
                break;
            }
            // A finished snapshot wakes the poll queue by itself; this only paces the checks.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    stop();
    // Counted once stopped: no later poll hands a change on. Copies made
    // after it are counted as they come, unread, until the process ends.
    if (wasRunning && drain.leftAtStop) {
        const std::int64_t counted = core.sources.pasteboard->followChanges([left = drain.leftAtStop] { left(1); });
        drain.leftAtStop(std::max<std::int64_t>(counted - core.lastHandled(), 0));
    }
    return complete;
}

int ClipboardMonitor::pollTimerCount() const { return core_->queue.timerCount(); }
int ClipboardMonitor::watchdogTimerCount() const { return core_->watchdogQueue.timerCount(); }

}  // namespace kavra
