#pragma once

#include "Platform/Linux/X11/X11QtClient.h"
#include "Platform/Pasteboard.h"
#include "Platform/PasteboardSnapshotQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace kavra {

class X11ClipboardInspector;
class X11SelectionReader;
struct X11OwnerChange;
struct X11ChangeTicket;

// The X11 CLIPBOARD. Changes are watched and read on the reader's own xcb
// connection and thread (X11SelectionReader), never on the GUI thread; our
// writes go through QClipboard on the GUI thread, which serves the requests
// of other clients (INCR included). Inspections have a connection and
// thread of their own (X11ClipboardInspector). Without a display or XFixes it is
// unavailable (one warning), and writes still reach QClipboard.
class X11Pasteboard final : public Pasteboard {
public:
    // Main (GUI) thread, with a QGuiApplication.
    X11Pasteboard();
    ~X11Pasteboard() override;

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

private:
    X11ChangeTicket onChange(const X11OwnerChange& change);
    bool isQtWindow(std::uint32_t window) const;

    std::atomic<std::int64_t> changeCount_{0};
    PasteboardSnapshotQueue snapshots_;
    std::mutex mutex_;  // orders counting with reserving; guards ownWritesExpected_
    int ownWritesExpected_ = 0;
    std::function<void()> followed_;  // guarded by mutex_
    // Qt's own X11 connection: its windows are the owners of our writes.
    void* qtConnection_ = nullptr;
    X11QtClient::ResourceRange qtWindows_;
    std::unique_ptr<X11ClipboardInspector> inspector_;
    std::unique_ptr<X11SelectionReader> reader_;  // last: stopped first
};

}  // namespace kavra
