#pragma once

#include "Platform/FallbackPasteboard.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardSnapshotQueue.h"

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
// bounds of PasteboardReadRule (a read its owner keeps sending up to 60 s,
// 1 s of silence ends one); our writes are a data-control source that
// serves its readers on the loop thread (32 at once: past them the one idle
// longest is let go), offering our marker
// (PasteboardSourceMarker) by which its echo is known. Inspections have a
// connection of their own (WaylandClipboardInspector). Not copyable.
class WaylandPasteboard final : public Pasteboard {
public:
    using Fallback = std::function<std::shared_ptr<Pasteboard>()>;
    using OnLost = std::function<void(const QString& reason)>;

    // The Wayland clipboard until the compositor goes away, a protocol error
    // ends the connection or the device finishes; then `fallback` (the X11
    // clipboard through XWayland, when $DISPLAY is set), made on the main
    // thread, with one warning. Null when data control cannot be had (as
    // connectDataControl). Main thread, with a QCoreApplication.
    static std::shared_ptr<FallbackPasteboard> connect(Fallback fallback, const QString& socket = {});

    // Probes $WAYLAND_DISPLAY (or `socket`) for data control; null when it
    // is unset, unreachable or offers neither protocol. `onLost` is called
    // once, on the loop's thread, when capture ends (the connection was lost
    // or the device finished); the count stays where it was from then on.
    static std::unique_ptr<WaylandPasteboard> connectDataControl(const QString& socket, OnLost onLost);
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
    WaylandPasteboard() = default;
    void onLost(const QString& reason);
    // Loop thread: another client's change, counted and followed.
    std::int64_t countChange();
    // Loop thread: whether our latest source is the clipboard; our write was set.
    void setSourceLive(bool live);
    void writeSet();

    std::atomic<std::int64_t> changeCount_{0};
    std::atomic<bool> lost_{false};  // the connection or the device ended
    mutable std::mutex ownMutex_;    // guards the two below
    int writesPending_ = 0;          // our writes posted, not yet set by the loop
    bool sourceLive_ = false;        // our latest source is the clipboard
    std::mutex followMutex_;         // guards followed_ and counting a change
    std::function<void()> followed_;
    QString protocol_;
    PasteboardSnapshotQueue snapshots_;
    OnLost onLost_;
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<Engine> engine_;  // lives on the connection's loop thread
    std::unique_ptr<WaylandClipboardInspector> inspector_;
};

}  // namespace kavra
