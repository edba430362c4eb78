#pragma once

#include "Platform/PasteboardItem.h"
#include "Platform/PasteboardTypeMap.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace kavra {

// The snapshots a pasteboard keeps for its monitor, in change-count order:
// a change is reserved when it is counted and filled when it has been read,
// and a reserved one holds back every later one. Kept only between start()
// and stop(), at most 256 snapshots and 256 MiB of data (the oldest are
// dropped beyond that, with a warning). Thread-safe; not copyable.
class PasteboardSnapshotQueue {
public:
    PasteboardSnapshotQueue() = default;
    PasteboardSnapshotQueue(const PasteboardSnapshotQueue&) = delete;
    PasteboardSnapshotQueue& operator=(const PasteboardSnapshotQueue&) = delete;

    static constexpr std::size_t maxSnapshots = 256;
    static constexpr qint64 maxBytes = 256LL * 1024 * 1024;

    // See Pasteboard::startSnapshots and stopSnapshots.
    void start(std::function<void()> onSnapshot);
    void stop();

    // Reserves the place of change `changeCount` seen at `observedAt`, with
    // whose it was as the backend saw its owner then; false (nothing
    // reserved) while snapshots are not kept.
    bool reserve(std::int64_t changeCount, PlatformClock::time_point observedAt,
                 PasteboardChangeOrigin origin = PasteboardChangeOrigin::otherClient);

    // Fills the reserved place of the snapshot's change count (its
    // observedAt is taken from the reservation, and its origin where the
    // read found no other) and calls the callback.
    // A snapshot whose place is gone (dropped, stopped, taken past) is
    // discarded.
    void finish(PasteboardSnapshot snapshot);

    // Finishes the change a backend read: its items and file URLs, or none
    // when it could not be read. Logged at info level.
    void finishRead(std::int64_t changeCount, std::optional<PasteboardTypeMap::Contents> contents);

    // Finishes a change whose owner was replaced before it was read: no
    // items, marked replaced.
    void finishReplaced(std::int64_t changeCount);

    // The snapshot of our own write of `items`, seen now (its change count
    // is the caller's to set).
    static PasteboardSnapshot ownWrite(const QList<PasteboardItem>& items);

    // See Pasteboard::takeSnapshots.
    QList<PasteboardSnapshot> take(std::int64_t after);

private:
    struct Slot {
        std::optional<PasteboardSnapshot> snapshot;  // none while being read
        PlatformClock::time_point observedAt;
        PasteboardChangeOrigin origin = PasteboardChangeOrigin::otherClient;
    };
    void enforceCapsLocked();

    std::mutex mutex_;  // guards the two below
    std::map<std::int64_t, Slot> slots_;
    bool keeping_ = false;
    std::mutex callbackMutex_;  // held while the callback runs, so stop() can wait it out
    std::function<void()> onSnapshot_;
};

}  // namespace kavra
