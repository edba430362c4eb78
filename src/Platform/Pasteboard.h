#pragma once

#include "Platform/PasteboardItem.h"

#include <QList>

#include <cstdint>
#include <functional>

namespace kavra {

// Whether our process holds the clipboard after a write.
enum class PasteboardOwnership { held, notHeld };

struct PasteboardWriteResult {
    std::int64_t changeCount = 0;  // the change count of this write
    PasteboardOwnership ownership = PasteboardOwnership::notHeld;
};

// The general clipboard as the clipboard monitor and the copy-back see it: a
// change count that moves at every change of the clipboard's owner and at
// each of our writes, a snapshot of what each change offered (taken when it
// happened, because a replaced X11 owner stops serving its data), and one
// write that replaces the contents with one or more items.
//
// Types are the system's type identifiers (PasteboardTypeId); backends
// translate them at the boundary (PasteboardTypeMap). Not copyable.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // False when no clipboard can be watched (no display, no XFixes); the
    // change count then stays 0 and no snapshot is made. Any thread.
    virtual bool isAvailable() const = 0;

    // The current change count. Never waits: it is already advanced when a
    // change has been seen but not yet read. Any thread.
    virtual std::int64_t changeCount() const = 0;

    // Keeps a snapshot of every change from now on until stopSnapshots(), at
    // most 256 of them and 256 MiB of data (beyond that the oldest are dropped
    // and a warning is logged). `onSnapshot` is called each time a snapshot is
    // finished, on the clipboard's own thread or, for our writes, on the
    // writer's thread: it must return at once (post to a queue). Calling it
    // again replaces the callback and keeps the pending snapshots. Any thread.
    virtual void startSnapshots(std::function<void()> onSnapshot) = 0;

    // Drops the pending snapshots and keeps none until the next
    // startSnapshots(). After it returns the callback is not called again.
    // Any thread.
    virtual void stopSnapshots() = 0;

    // Removes and returns the finished snapshots whose change count is
    // greater than `after`, oldest first in strict change-count order: a
    // change still being read holds back every later one. Snapshots of counts
    // up to `after` are discarded. Any thread.
    virtual QList<PasteboardSnapshot> takeSnapshots(std::int64_t after) = 0;

    // Clears the clipboard and puts these items on it (an empty list only
    // clears it). Returns the change count of this write, already current
    // when it returns, and whether we hold the clipboard afterwards. The
    // write's own snapshot holds the items as given; the clipboard's echo of
    // the write is not counted again. Main (GUI) thread.
    virtual PasteboardWriteResult write(const QList<PasteboardItem>& items) = 0;

    // Whether our process holds the clipboard now. Main (GUI) thread.
    virtual bool ownsClipboard() const = 0;
};

}  // namespace kavra
