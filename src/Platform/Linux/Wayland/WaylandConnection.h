#pragma once

// Private to the Wayland backends (.cpp files only): it names libwayland's types.

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;

namespace kavra {

// One global the compositor's registry announced.
struct WaylandGlobal {
    std::uint32_t name = 0;
    std::string interface;
    std::uint32_t version = 0;
};

// A connection of our own to the Wayland compositor, served by a small event
// loop on a thread of its own: every Wayland object made on it is used on
// that thread only (the loop's tasks, fd watches and timers run there), so a
// slow compositor or client never holds the caller. Not copyable.
//
// Order: probe() (any thread, once), then bind the globals wanted, then
// start(); after start() use the objects only from tasks posted to the loop.
class WaylandConnection {
public:
    using Clock = std::chrono::steady_clock;
    using WatchId = std::uint64_t;

    // `socket` names the compositor's socket as $WAYLAND_DISPLAY does (a name
    // in $XDG_RUNTIME_DIR or an absolute path); empty takes $WAYLAND_DISPLAY.
    explicit WaylandConnection(QString socket = {});
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects and lists the registry's globals, waiting at most `timeout`
    // for the compositor. False when no socket is named (libwayland would
    // otherwise guess "wayland-0"), it cannot be reached, or the compositor
    // does not answer in time; then nothing stays open. Once, before start().
    bool probe(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

    // The globals announced so far (after probe(), and updated by the loop
    // as globals come and go: read them on the loop's thread then).
    const std::vector<WaylandGlobal>& globals() const { return globals_; }
    // The version the compositor offers of `interface`; none when it offers none.
    std::optional<std::uint32_t> version(const std::string& interface) const;
    bool offers(const std::string& interface) const { return version(interface).has_value(); }

    // Binds the first global of `interface` at the lower of its version and
    // `maxVersion`; null when not offered. The proxy is the caller's to
    // destroy. Before start() or on the loop's thread.
    void* bind(const wl_interface* interface, std::uint32_t maxVersion, std::uint32_t* boundVersion = nullptr);

    wl_display* display() const { return display_; }

    // Sends what was asked so far and serves the compositor's answers on the
    // caller's thread until it has answered all, at most `timeout`; false
    // when it did not in time. After probe(), before start().
    bool roundtrip(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

    // Runs the event loop from now on, on a thread of its own (SIGPIPE
    // blocked there: a pipe's closed reader is an EPIPE). `onLost` is
    // called once, on that thread, when the connection fails (the compositor
    // went away, a protocol error); the loop then ends. After probe() only.
    void start(std::function<void(const QString& reason)> onLost);

    // Ends the loop and joins its thread; then destroys nothing the caller
    // made (destroy those first, from a posted task or before start()).
    // Idempotent. Never from the loop's thread.
    void stop();

    // Runs `task` on the loop's thread soon, in posting order. False when the
    // loop has ended (the task is dropped). Any thread.
    bool post(std::function<void()> task);

    // Runs `task` on the loop's thread and waits for it, at most `timeout`;
    // false when it did not begin in time or the loop has ended, and then it
    // never runs (one that has begun is waited for to its end), so it may
    // refer to the caller's locals. Not from the loop's thread.
    bool runAndWait(std::function<void()> task, std::chrono::milliseconds timeout);

    // Calls `onReady(revents)` on the loop's thread whenever `fd` is ready
    // for `events` (poll flags), until unwatch(). Loop's thread only.
    WatchId watch(int fd, short events, std::function<void(short revents)> onReady);
    void unwatch(WatchId id);

    // Calls `task` once on the loop's thread at `when`, unless cancelled.
    // Loop's thread only.
    WatchId at(Clock::time_point when, std::function<void()> task);
    void cancel(WatchId id);
    // The timers set and neither run nor cancelled. Loop's thread only.
    std::size_t timerCount() const;

    // Flushes the requests made so far toward the compositor. Loop's thread.
    void flush();

    bool isLoopThread() const;
    // Whether the loop runs (started and not lost or stopped). Any thread.
    bool isRunning() const;

private:
    struct Loop;
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    bool dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline);
    void disconnect();

    QString socket_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::vector<WaylandGlobal> globals_;
    std::unique_ptr<Loop> loop_;
};

}  // namespace kavra
