#pragma once

#include "Platform/PasteboardItem.h"
#include "Platform/PlatformClock.h"

#include <QList>

#include <cstdint>
#include <functional>

namespace kavra {

// Whether our process holds the clipboard after a write.
enum class PasteboardOwnership { held, notHeld };

// The most bytes of one target an inspection keeps; one more marks it over-size.
inline constexpr qint64 pasteboardInspectionByteLimit = 64LL * 1024 * 1024;

// One target an inspection read, named as its owner names it.
struct PasteboardInspectedTarget {
    QString name;  // e.g. "UTF8_STRING", "text/html"
    // All of it, the first pasteboardInspectionByteLimit + 1 bytes when
    // over-size, or nothing when unavailable.
    QByteArray data;
    // complete, overSize, or unavailable: the owner named the target but
    // its data did not come within the inspection's time.
    RepresentationStatus status = RepresentationStatus::complete;
};

// How an inspection ended: the change count read before anything else and
// the number of items (X11 has one owner with one list: 1 when it lists a
// type, else 0). Targets were handed over as they were read.
struct PasteboardInspection {
    std::int64_t changeCount = 0;
    std::int64_t itemCount = 0;
};

struct PasteboardInspectionRequest {
    // Each target with data or not read in time, in the owner's order, on
    // the inspection's own thread; the bytes are the callee's to drop once
    // it returns.
    std::function<void(const PasteboardInspectedTarget&)> onTarget;
    // Once, last, on the inspection's own thread.
    std::function<void(const PasteboardInspection&)> onFinished;
};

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

    // A quit began at `began`: a read under way ends within its owner's
    // usual time from then at the latest, one begun later within that time
    // from its start (5 s on X11), even a large transfer its owner keeps
    // sending, which is otherwise read for longer. Copies already read are
    // not touched. Any thread.
    virtual void limitReadsForQuit(PlatformClock::time_point began) { (void)began; }

    // From now on `counted` is called for each change another client makes,
    // on the clipboard's own thread, while the clipboard is watched; it must
    // return at once. Calling it again replaces it. Returns the change count
    // it follows on from. For a quit, which counts the copies made after its
    // stop without reading them. Any thread.
    virtual std::int64_t followChanges(std::function<void()> counted) {
        (void)counted;
        return changeCount();
    }

    // Clears the clipboard and puts these items on it (an empty list only
    // clears it). Returns the change count of this write, already current
    // when it returns, and whether we hold the clipboard afterwards. The
    // write's own snapshot holds the items as given; the clipboard's echo of
    // the write is not counted again. Main (GUI) thread.
    virtual PasteboardWriteResult write(const QList<PasteboardItem>& items) = 0;

    // Whether our process holds the clipboard now. Main (GUI) thread.
    virtual bool ownsClipboard() const = 0;

    // Reads everything the clipboard's owner offers, for the inspector, off
    // the caller's thread and never on the capture's own reader: the change
    // count first, then the owner's TARGETS, then each target but the meta
    // ones in the owner's order, one target's bytes in memory at a time.
    // Bounded by pasteboardInspectionByteLimit per target, 1 s of silence per
    // target and 5 s for the whole read: a target that time cuts, and every
    // one after the whole read's time, is handed over as unavailable. A
    // target the owner refuses is left out. An owner change ends
    // the read with what the first owner gave; a newer inspection ends an
    // older one early. Captures nothing and writes nothing. Returns at once.
    // Any thread.
    virtual void inspect(PasteboardInspectionRequest request) = 0;
};

}  // namespace kavra
