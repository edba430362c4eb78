#pragma once

#include "Platform/Pasteboard.h"
#include "Platform/PasteboardSnapshotQueue.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace kavra {

class WaylandClipboardInspector;
class WaylandConnection;

// The Wayland clipboard through the compositor's data control, on a
// connection and loop thread of our own (WaylandConnection): every selection
// change of the seat, from Wayland and XWayland clients alike, is read
// through pipes its owner writes into, never on the GUI thread, with the
// bounds of an X11 transfer (an owner's targets get 5 s, a read its owner
// keeps sending up to 60 s, 1 s of silence ends one); our writes are a
// data-control source that serves every reader on the loop thread. When the
// compositor goes away or a protocol error ends the connection, capture
// goes on through `fallback` (the X11 clipboard through XWayland), made then
// on the main thread, with one warning. Not copyable.
class WaylandPasteboard final : public Pasteboard {
public:
    using Fallback = std::function<std::shared_ptr<Pasteboard>()>;

    // Probes $WAYLAND_DISPLAY (or `socket`) for data control; null when it
    // is unset, unreachable or offers neither protocol. Main thread, with a
    // QCoreApplication (the fallback is made on its thread).
    static std::unique_ptr<WaylandPasteboard> connect(Fallback fallback, const QString& socket = {});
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

    // The data-control protocol in use; empty once the connection was lost.
    QString protocol() const;

private:
    struct Engine;
    WaylandPasteboard() = default;
    void onLost(const QString& reason);
    // Loop thread: another client's change, counted and followed.
    std::int64_t countChange();
    // Loop thread: whether our latest source is the clipboard; our write was set.
    void setSourceLive(bool live);
    void writeSet();
    std::shared_ptr<Pasteboard> fallback() const;

    std::atomic<std::int64_t> changeCount_{0};
    std::atomic<bool> lost_{false};  // the connection or the device ended
    mutable std::mutex ownMutex_;    // guards the two below
    int writesPending_ = 0;          // our writes posted, not yet set by the loop
    bool sourceLive_ = false;        // our latest source is the clipboard
    QString protocol_;
    std::unique_ptr<QObject> context_;  // main thread: the fallback is made in its turn
    PasteboardSnapshotQueue snapshots_;
    Fallback makeFallback_;
    mutable std::mutex fallbackMutex_;  // guards the two below, onSnapshot_, followed_ and counting a change
    std::shared_ptr<Pasteboard> fallback_;
    std::int64_t fallbackBase_ = 0;  // our count when the fallback took over
    std::function<void()> onSnapshot_;
    bool snapshotsStarted_ = false;
    std::function<void()> followed_;
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<Engine> engine_;  // lives on the connection's loop thread
    std::unique_ptr<WaylandClipboardInspector> inspector_;
};

}  // namespace kavra
