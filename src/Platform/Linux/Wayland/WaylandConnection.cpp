/*
 * Connects to a Wayland compositor, collects the globals its registry announces, and then serves
 * the connection from one poll loop on a separate thread. Until start(), the caller's own thread
 * reads events through dispatchUntil(); afterwards the loop thread does, and roundtrip() refuses.
 * Other threads hand work over through a locked task queue and an eventfd that wakes the poll.
 * Watches and timers have no lock and rely on being touched on the loop thread. A pass takes the
 * compositor's events first, then posted tasks, then ready watches, then due timers.
 */
#include "Platform/Linux/Wayland/WaylandConnection.h"

#include <QByteArray>
#include <QtGlobal>

#include <wayland-client.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace kavra {

namespace {

// Reads of the socket in a row before the loop's other work has its turn.
constexpr int maxReadRounds = 256;

// Turns a deadline into a poll timeout: 2.4 ms left truncates to 2 and gives 3, while a deadline 5
// ms past gives -4, clamped to 0. A deadline more than a minute away makes poll return early, so a
// caller that must wait longer has to poll again.
int msUntil(WaylandConnection::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WaylandConnection::Clock::now()).count();
    // Rounded up, so a wait never ends just before its deadline and spins.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
}

}  // namespace

// The loop's state from start() to stop(). Whether loop_ is set is also how the other methods tell
// the two phases apart.
struct WaylandConnection::Loop {
    struct Watch {
        int fd = -1;
        short events = 0;
        std::function<void(short)> onReady;
    };

    std::thread thread;
    // Stored by the thread itself as its first step and compared in isLoopThread() from whatever
    // thread asks, hence atomic.
    std::atomic<std::thread::id> threadId;
    int wakeFd = -1;
    std::mutex mutex;  // guards tasks and ended
    std::deque<std::function<void()>> tasks;
    // Set under the mutex in the same step that clears the tasks, so a post() either queues before
    // that or sees it and returns false.
    bool ended = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::function<void(const QString&)> onLost;
    // The loop's thread only:
    std::map<WatchId, Watch> watches;
    // A multimap, because two timers may share a time point; its first entry gives the poll
    // timeout.
    std::multimap<Clock::time_point, WatchId> timers;
    struct TimerTask {
        // Points at this timer's entry in `timers`, so cancel() can erase exactly that one without
        // a search. Multimap iterators stay valid while other entries come and go.
        std::multimap<Clock::time_point, WatchId>::iterator due;
        std::function<void()> task;
    };
    std::map<WatchId, TimerTask> timerTasks;
    // Shared by watches and timers, so an id of one kind never matches an entry of the other. 0 is
    // not handed out at the start, which leaves it usable as "none".
    WatchId nextId = 1;
};

WaylandConnection::WaylandConnection(QString socket) : socket_(std::move(socket)) {}

WaylandConnection::~WaylandConnection() {
    // The loop thread uses display_ until it is joined, so the stop has to come before the
    // disconnect.
    stop();
    disconnect();
}

void WaylandConnection::onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                                 std::uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    self->globals_.push_back({.name = name, .interface = interface, .version = version});
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& globals = static_cast<WaylandConnection*>(data)->globals_;
    // The compositor names the removed global by its number only. Proxies already bound to it are
    // not touched here.
    std::erase_if(globals, [name](const WaylandGlobal& g) { return g.name == name; });
}

bool WaylandConnection::probe(std::chrono::milliseconds timeout) {
    if (display_) return true;
    QByteArray socket = socket_.toLocal8Bit();
    if (socket.isEmpty()) socket = qgetenv("WAYLAND_DISPLAY");
    if (socket.isEmpty()) return false;
    display_ = wl_display_connect(socket.constData());
    if (!display_) return false;
    // Static because libwayland keeps the pointer to the listener, not a copy of it.
    static const wl_registry_listener listener = {.global = &WaylandConnection::onGlobal,
                                                  .global_remove = &WaylandConnection::onGlobalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // A sync's answer comes after every global the registry announces.
    const bool answered = roundtrip(timeout);
    if (!answered) {
        disconnect();
        return false;
    }
    return true;
}

bool WaylandConnection::roundtrip(std::chrono::milliseconds timeout) {
    // Once the loop exists it does the reading, and a second reader here could have its callback
    // dispatched on the other thread.
    if (!display_ || loop_) return false;
    bool synced = false;
    wl_callback* sync = wl_display_sync(display_);
    static const wl_callback_listener syncListener = {
        .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(sync, &syncListener, &synced);
    const bool answered = dispatchUntil([&] { return synced; }, Clock::now() + timeout);
    // The listener writes to `synced` on this frame, so the callback must be gone before
    // returning, also after a timeout.
    wl_callback_destroy(sync);
    return answered;
}

// Reads and dispatches the compositor's events on the caller's thread until
// `done` or the deadline; false at the deadline or on a failed connection.
bool WaylandConnection::dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done()) {
        // Events already queued may satisfy `done`, and polling first could then wait for data
        // that never comes.
        if (wl_display_dispatch_pending(display_) < 0) return false;
        if (done()) return true;
        // Nonzero means events are queued undispatched, so go round and dispatch them. After a
        // zero, the prepared read must be ended by either a read or a cancel, which is why the
        // exits below cancel.
        if (wl_display_prepare_read(display_) != 0) continue;
        // EAGAIN only means that the socket's buffer is full; the unsent rest stays queued in
        // libwayland.
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return false;
        }
        pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
        const int timeoutMs = msUntil(deadline);
        const int ready = timeoutMs > 0 ? poll(&fd, 1, timeoutMs) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display_);
            // A signal is no failure: the next round works out the time left anew, so the deadline
            // holds.
            if (ready < 0 && errno == EINTR) continue;
            return false;
        }
        if (wl_display_read_events(display_) < 0) return false;
    }
    return true;
}

std::optional<std::uint32_t> WaylandConnection::version(const std::string& interface) const {
    for (const WaylandGlobal& g : globals_)
        if (g.interface == interface) return g.version;
    return std::nullopt;
}

void* WaylandConnection::bind(const wl_interface* interface, std::uint32_t maxVersion, std::uint32_t* boundVersion) {
    if (!registry_) return nullptr;
    for (const WaylandGlobal& g : globals_) {
        if (g.interface != interface->name) continue;
        // An offered version 7 with a maxVersion of 1 binds 1; an offered 1 with a maxVersion of 2
        // also binds 1. Callers who need to know which requests exist read it from boundVersion.
        const std::uint32_t v = std::min(g.version, maxVersion);
        if (boundVersion) *boundVersion = v;
        return wl_registry_bind(registry_, g.name, interface, v);
    }
    return nullptr;
}

void WaylandConnection::disconnect() {
    // The registry is a proxy on the display, so it goes first. Nulling both pointers makes a
    // second call harmless.
    if (registry_) wl_registry_destroy(registry_);
    registry_ = nullptr;
    if (display_) wl_display_disconnect(display_);
    display_ = nullptr;
}

void WaylandConnection::start(std::function<void(const QString& reason)> onLost) {
    if (!display_ || loop_) return;
    loop_ = std::make_unique<Loop>();
    // The thread keeps this reference; it stays valid because stop() joins before it resets loop_.
    Loop& loop = *loop_;
    loop.onLost = std::move(onLost);
    loop.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Set before the thread exists, so isRunning() is already true when start() returns.
    loop.running = true;
    loop.thread = std::thread([this, &loop] {
        loop.threadId = std::this_thread::get_id();
        // A write to a pipe whose reader went away (a client that stopped
        // reading our clipboard) fails with EPIPE instead of ending us.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        QString lost;
        const auto fail = [&](const char* what) {
            // Zero when the display itself has no error, as when poll() failed; the text then
            // comes from errno.
            const int code = wl_display_get_error(display_);
            if (code == EPROTO) {
                const wl_interface* iface = nullptr;
                std::uint32_t id = 0;
                const std::uint32_t protocolCode = wl_display_get_protocol_error(display_, &iface, &id);
                lost = QStringLiteral("protocol error %1 on %2@%3")
                           .arg(protocolCode)
                           .arg(QString::fromLatin1(iface ? iface->name : "?"))
                           .arg(id);
            } else {
                lost = QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                    QString::fromLocal8Bit(std::strerror(code ? code : errno)));
            }
        };
        // Reads and dispatches while the socket has more; false on a failure.
        // A read that finds nothing waiting reads nothing and fails not.
        const auto readWaiting = [&](const auto& failed) {
            for (int round = 0; round < maxReadRounds; ++round) {
                if (wl_display_prepare_read(display_) != 0) {
                    if (wl_display_dispatch_pending(display_) >= 0) continue;
                    failed("dispatch");
                    return false;
                }
                if (wl_display_read_events(display_) < 0) {
                    failed("read");
                    return false;
                }
                const int dispatched = wl_display_dispatch_pending(display_);
                if (dispatched < 0) {
                    failed("dispatch");
                    return false;
                }
                // Nothing dispatched means the last read brought no events for this queue, so the
                // socket is taken as drained.
                if (dispatched == 0) return true;
            }
            // The round limit was reached with events still arriving. That is no failure: the rest
            // waits for the next pass, so a flood cannot starve tasks and timers.
            return true;
        };
        std::vector<pollfd> fds;
        std::vector<WatchId> fdWatch;
        // `lost` doubles as the exit flag: a failure fills it, while a plain stop() leaves it
        // empty and onLost uncalled.
        while (!loop.stopping && lost.isEmpty()) {
            if (wl_display_dispatch_pending(display_) < 0) {
                fail("dispatch");
                break;
            }
            if (wl_display_prepare_read(display_) != 0) continue;
            bool wantWrite = false;
            if (wl_display_flush(display_) < 0) {
                if (errno != EAGAIN) {
                    wl_display_cancel_read(display_);
                    fail("write");
                    break;
                }
                // The socket took only part of the requests. Polling for POLLOUT as well wakes the
                // loop when there is room, and the next pass flushes the rest.
                wantWrite = true;
            }
            fds.clear();
            fdWatch.clear();
            // Slot 0 is the display and slot 1 the wake-up eventfd, so the watch at fdWatch[i] has
            // its result in fds[i + 2]. The list is rebuilt on each pass, which is how watches
            // added or removed meanwhile take effect.
            fds.push_back({wl_display_get_fd(display_), static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0});
            fds.push_back({loop.wakeFd, POLLIN, 0});
            for (const auto& [id, w] : loop.watches) {
                fds.push_back({w.fd, w.events, 0});
                fdWatch.push_back(id);
            }
            // With no timer set, -1 waits without limit; a post() still ends the wait through
            // wakeFd.
            const int timeoutMs = loop.timers.empty() ? -1 : msUntil(loop.timers.begin()->first);
            const int ready = poll(fds.data(), fds.size(), timeoutMs);
            // An interrupted poll goes on with ready at -1: the results in `fds` are then ignored,
            // but tasks and due timers still run.
            if (ready < 0 && errno != EINTR) {
                wl_display_cancel_read(display_);
                fail("poll");
                break;
            }
            const short displayEvents = ready > 0 ? fds[0].revents : 0;
            // Waiting data is read even if a hang-up is reported with it, so the compositor's last
            // events, such as a protocol error, are not lost.
            if (displayEvents & POLLIN) {
                if (wl_display_read_events(display_) < 0) {
                    fail("read");
                    break;
                }
            } else {
                wl_display_cancel_read(display_);
                if (displayEvents & (POLLERR | POLLHUP | POLLNVAL)) {
                    lost = QStringLiteral("the compositor closed the connection");
                    break;
                }
            }
            if (wl_display_dispatch_pending(display_) < 0) {
                fail("dispatch");
                break;
            }
            // What else the compositor has sent is taken before anything
            // else runs: it drops a client that leaves too many descriptors
            // queued for it (a burst of requests for our copy brings one each).
            if (displayEvents & POLLIN) {
                if (!readWaiting(fail)) break;
            }
            if (ready > 0 && (fds[1].revents & POLLIN)) {
                // Reading resets the eventfd's counter, so three posts may cost one wake-up. It
                // must come before the queue is taken: post() queues and then writes, so a task
                // that misses the swap leaves a fresh wake-up for the next poll.
                std::uint64_t count = 0;
                (void)!::read(loop.wakeFd, &count, sizeof count);
            }
            std::deque<std::function<void()>> tasks;
            {
                // Taken in one swap and run without the lock, so a task may itself call post();
                // what it adds runs on a later pass.
                std::lock_guard lock(loop.mutex);
                tasks.swap(loop.tasks);
            }
            for (auto& task : tasks) task();
            for (std::size_t i = 0; ready > 0 && i < fdWatch.size(); ++i) {
                const short revents = fds[i + 2].revents;
                if (!revents) continue;
                // A callback before it may have removed this watch.
                const auto found = loop.watches.find(fdWatch[i]);
                if (found == loop.watches.end()) continue;
                // Copied, because the callback may unwatch itself, which would destroy the stored
                // function while it runs.
                auto onReady = found->second.onReady;
                onReady(revents);
            }
            // Read once for the whole batch, so a timer that sets itself again for later waits for
            // another pass instead of holding the loop here.
            const auto now = Clock::now();
            while (!loop.timers.empty() && loop.timers.begin()->first <= now) {
                const WatchId id = loop.timers.begin()->second;
                // Both entries are gone before the task runs, so it may set new timers, and
                // cancelling its own id finds nothing.
                loop.timers.erase(loop.timers.begin());
                const auto task = loop.timerTasks.find(id);
                if (task == loop.timerTasks.end()) continue;
                auto run = std::move(task->second.task);
                loop.timerTasks.erase(task);
                run();
            }
        }
        {
            std::lock_guard lock(loop.mutex);
            loop.ended = true;
            loop.tasks.clear();
        }
        // Cleared before onLost, so isRunning() is already false inside that callback.
        loop.running = false;
        if (!lost.isEmpty() && loop.onLost) loop.onLost(lost);
    });
}

// The flag is set before the wake-up is written, so the woken loop sees it. Only after the join
// are the eventfd closed and the callbacks destroyed, as the thread may use both until then.
void WaylandConnection::stop() {
    if (!loop_) return;
    loop_->stopping = true;
    const std::uint64_t one = 1;
    (void)!::write(loop_->wakeFd, &one, sizeof one);
    if (loop_->thread.joinable()) loop_->thread.join();
    close(loop_->wakeFd);
    loop_->watches.clear();
    loop_->timerTasks.clear();
    loop_.reset();
}

// True means queued, not run: tasks still waiting when the loop ends are cleared. The eventfd is
// written after the push, which the loop's read-then-swap order relies on.
bool WaylandConnection::post(std::function<void()> task) {
    if (!loop_) return false;
    {
        std::lock_guard lock(loop_->mutex);
        if (loop_->ended) return false;
        loop_->tasks.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    (void)!::write(loop_->wakeFd, &one, sizeof one);
    return true;
}

// With a timeout of 100 ms, a task that begins at 90 ms and takes 50 returns true at about 140 ms;
// one still queued at 100 ms is marked dropped and gives false. Called on the loop's thread it
// would wait for a task that only this thread can run.
bool WaylandConnection::runAndWait(std::function<void()> task, std::chrono::milliseconds timeout) {
    enum class Step { queued, running, done, dropped };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Step step = Step::queued;
    };
    // Shared, because after a timeout the queued lambda outlives this call and still has to read
    // `step`.
    auto state = std::make_shared<State>();
    const bool posted = post([state, task = std::move(task)] {
        {
            std::lock_guard lock(state->mutex);
            // Checked under the mutex the caller holds when it drops the task, so either the task
            // begins or the caller gives up, never both.
            if (state->step == Step::dropped) return;
            state->step = Step::running;
        }
        // Runs without the mutex, so a caller whose wait expires can take it and see that the task
        // is running.
        task();
        std::lock_guard lock(state->mutex);
        state->step = Step::done;
        state->changed.notify_all();
    });
    if (!posted) return false;
    std::unique_lock lock(state->mutex);
    if (state->changed.wait_for(lock, timeout, [&] { return state->step == Step::done; })) return true;
    // The task may refer to the caller's frame: one not begun never runs,
    // one begun is waited for to its end.
    if (state->step == Step::queued) {
        state->step = Step::dropped;
        return false;
    }
    state->changed.wait(lock, [&] { return state->step == Step::done; });
    return true;
}

// Polled from the next pass on. The descriptor stays the caller's: neither unwatch() nor stop()
// closes it.
WaylandConnection::WatchId WaylandConnection::watch(int fd, short events, std::function<void(short)> onReady) {
    const WatchId id = loop_->nextId++;
    loop_->watches.emplace(id, Loop::Watch{.fd = fd, .events = events, .onReady = std::move(onReady)});
    return id;
}

void WaylandConnection::unwatch(WatchId id) {
    if (loop_) loop_->watches.erase(id);
}

// The time order and the task are stored apart under one id, and cancel() and the loop remove both
// together. A time already past runs as soon as the loop next looks at its timers.
WaylandConnection::WatchId WaylandConnection::at(Clock::time_point when, std::function<void()> task) {
    const WatchId id = loop_->nextId++;
    const auto due = loop_->timers.emplace(when, id);
    loop_->timerTasks.emplace(id, Loop::TimerTask{.due = due, .task = std::move(task)});
    return id;
}

void WaylandConnection::cancel(WatchId id) {
    if (!loop_) return;
    const auto found = loop_->timerTasks.find(id);
    if (found == loop_->timerTasks.end()) return;
    // Out of the time order too: a read's timer is cancelled and set again
    // at each of its wake-ups, and a flood of them would pile up there.
    loop_->timers.erase(found->second.due);
    loop_->timerTasks.erase(found);
}

std::size_t WaylandConnection::timerCount() const { return loop_ ? loop_->timers.size() : 0; }

// The result is not looked at: what the socket does not take now, the loop sends with its own
// flush on a later pass.
void WaylandConnection::flush() {
    if (display_) wl_display_flush(display_);
}

bool WaylandConnection::isLoopThread() const { return loop_ && std::this_thread::get_id() == loop_->threadId; }

bool WaylandConnection::isRunning() const { return loop_ && loop_->running; }

}  // namespace kavra
