#pragma once

#include "Platform/FallbackPasteboard.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardSnapshotQueue.h"
#include "Platform/PasteboardTypeMap.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kavra {

class WaylandClipboardInspector;
class WaylandConnection;

// The Wayland clipboard through the compositor's data control, on a
// connection and loop thread of our own (WaylandConnection): every selection
// change of the seat, from Wayland and XWayland clients alike, is read
// through pipes its owner writes into, never on the GUI thread, with the
// bounds of PasteboardReadRule (a read its owner keeps sending up to 60 s,
// 1 s of silence ends one); our writes are a data-control source that
// serves its readers on the loop thread (32 at once: past them a reader
// that has taken nothing is let go with nothing, else the newest is refused),
// offering our marker (PasteboardSourceMarker) by which its echo is known. A
// lost connection is made again at once, and while it cannot be, every few
// seconds. Inspections have a connection of their own
// (WaylandClipboardInspector). Not copyable.
class WaylandPasteboard final : public Pasteboard {
public:
    using Fallback = std::function<std::shared_ptr<Pasteboard>()>;
    // Goes on from `count` (at least ours): counts and serves from then on.
    using Resume = std::function<void(std::int64_t count)>;
    // What becomes of the connection, on threads of the pasteboard's own.
    struct Events {
        // The connection was lost and cannot be made again now: nothing is
        // counted or served until onBack's resume.
        std::function<void(const QString& reason)> onLost;
        // After onLost, the compositor answers again: capture waits for
        // `resume` (main thread).
        std::function<void(Resume resume)> onBack;
    };

    // The Wayland clipboard; while the compositor cannot be reached after a
    // lost connection, `fallback` (the X11 clipboard through XWayland, when
    // $DISPLAY is set), made on the main thread, with one warning, and the
    // Wayland clipboard again once it can. Null when data control cannot be
    // had (as connectDataControl). Main thread, with a QCoreApplication.
    static std::shared_ptr<FallbackPasteboard> connect(Fallback fallback, const QString& socket = {});

    // Probes $WAYLAND_DISPLAY (or `socket`) for data control; null when it
    // is unset, unreachable or offers neither protocol.
    static std::unique_ptr<WaylandPasteboard> connectDataControl(const QString& socket, Events events);
    ~WaylandPasteboard() override;

    bool isAvailable() const override;
    std::int64_t changeCount() const override;
    void startSnapshots(std::function<void()> onSnapshot) override;
    void stopSnapshots() override;
    QList<PasteboardSnapshot> takeSnapshots(std::int64_t after) override;
    void limitReadsForQuit(PlatformClock::time_point began) override;
    std::int64_t followChanges(std::function<void()> counted) override;
    PasteboardWriteResult write(const QList<PasteboardItem>& items) override;
    bool ownsClipboard() const override;
    void inspect(PasteboardInspectionRequest request) override;

    // The data-control protocol in use; empty once capture ended.
    QString protocol() const;

private:
    struct Engine;
    struct Link;
    WaylandPasteboard() = default;
    // A connection with its engine, its loop not started; null when data
    // control cannot be had.
    std::shared_ptr<Link> makeLink();
    // Serves through `link` from now on; `again` after a lost connection.
    void startLink(const std::shared_ptr<Link>& link, bool again);
    // Loop thread: `link` is lost (its connection, or its device finished).
    void onLost(Link& link, const QString& reason);
    // Its own thread: connects again after each loss.
    void reconnect();
    void resumeFrom(std::int64_t count);
    std::shared_ptr<Link> currentLink() const;
    // Loop thread: another client's change, counted and followed.
    std::int64_t countChange();
    // Loop thread: whether our latest source is the clipboard; our write was set.
    void setSourceLive(bool live);
    void writeSet();
    // Loop thread: the contents of the change read last (none when unknown),
    // and whether `contents` are those.
    void noteRead(const std::optional<PasteboardTypeMap::Contents>& contents);
    bool isLastRead(const PasteboardTypeMap::Contents& contents) const;

    QString socket_;
    Events events_;
    std::atomic<std::int64_t> changeCount_{0};
    std::atomic<bool> lost_{false};   // no connection serves now
    mutable std::mutex ownMutex_;     // guards the five below
    int writesPending_ = 0;           // our writes posted, not yet set by the loop
    bool sourceLive_ = false;         // our latest source is the clipboard
    QList<PasteboardItem> ownItems_;  // our latest write, while it is or is to be the clipboard
    bool offerAgain_ = false;         // ownItems_ are offered again once connected
    std::optional<std::size_t> lastRead_;
    std::mutex followMutex_;  // guards followed_ and counting a change
    std::function<void()> followed_;
    QString protocol_;
    PasteboardSnapshotQueue snapshots_;
    std::unique_ptr<WaylandClipboardInspector> inspector_;
    mutable std::mutex linkMutex_;  // guards link_ and quitBegan_
    std::shared_ptr<Link> link_;    // the connection serving, lost or not
    std::optional<PlatformClock::time_point> quitBegan_;
    std::mutex reconnectMutex_;  // guards the five below
    std::condition_variable reconnectWake_;
    bool stopping_ = false;
    std::optional<QString> lostReason_;  // a loss the reconnection has not taken up
    bool lossReported_ = false;          // onLost told, onBack's resume not come
    std::shared_ptr<Link> waiting_;      // made again, waiting for the resume
    std::thread reconnector_;
};

}  // namespace kavra
