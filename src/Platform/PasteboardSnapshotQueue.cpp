// Kept clipboard snapshots in change-count order, with caps.
#include "Platform/PasteboardSnapshotQueue.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPasteboardSnapshots, "app.kavra.ClipboardManager.Pasteboard")

namespace kavra {

// mutex_ guards the slots and the keeping flag, callbackMutex_ the callback, and the two are never
// held together. The callback is set first, so a snapshot kept from here on has someone to tell.
void PasteboardSnapshotQueue::start(std::function<void()> onSnapshot) {
    {
        std::lock_guard callbackLock(callbackMutex_);
        onSnapshot_ = std::move(onSnapshot);
    }
    std::lock_guard lock(mutex_);
    keeping_ = true;
}

void PasteboardSnapshotQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        keeping_ = false;
        slots_.clear();
    }
    // The callback runs under this lock, so a call under way on another thread ends before it is
    // cleared.
    std::lock_guard callbackLock(callbackMutex_);
    onSnapshot_ = nullptr;
}

// Holds the change's place before its data is read, so later changes that finish sooner cannot
// overtake it. Returns false when nothing is being kept.
bool PasteboardSnapshotQueue::reserve(std::int64_t changeCount, PlatformClock::time_point observedAt,
                                      PasteboardChangeOrigin origin) {
    std::lock_guard lock(mutex_);
    if (!keeping_) return false;
    // Reserving a count again reuses its slot and overwrites the time and origin.
    Slot& slot = slots_[changeCount];
    slot.observedAt = observedAt;
    slot.origin = origin;
    enforceCapsLocked();
    return true;
}

void PasteboardSnapshotQueue::finish(PasteboardSnapshot snapshot) {
    {
        std::lock_guard lock(mutex_);
        const auto slot = slots_.find(snapshot.changeCount);
        // The slot may have been dropped by the caps, passed by take() or cleared by stop(); the
        // late result is then discarded without a callback.
        if (slot == slots_.end()) return;
        snapshot.observedAt = slot->second.observedAt;
        // otherClient is the default and gives way to the reserved origin: a change reserved as
        // ownWindow stays so, while an explicit ownWrite wins.
        if (snapshot.origin == PasteboardChangeOrigin::otherClient) snapshot.origin = slot->second.origin;
        slot->second.snapshot = std::move(snapshot);
        // Only now do the bytes count, so this very snapshot may be dropped; the callback still
        // runs.
        enforceCapsLocked();
    }
    std::lock_guard callbackLock(callbackMutex_);
    // mutex_ is released by now, so the callback cannot block on it while this thread holds it.
    if (onSnapshot_) onSnapshot_();
}

void PasteboardSnapshotQueue::finishRead(std::int64_t changeCount,
                                         std::optional<PasteboardTypeMap::Contents> contents) {
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    if (contents && contents->ownWrite) {
        // Our own copy again: already recorded as our write.
        snapshot.items = QList<PasteboardItem>();
        // Set explicitly so that finish() does not put the reserved origin in its place.
        snapshot.origin = PasteboardChangeOrigin::ownWrite;
    } else if (contents) {
        snapshot.items = std::move(contents->items);
        snapshot.fileURLs = std::move(contents->fileURLs);
    }
    // -1 items marks a change that could not be read, 0 an empty clipboard or our own copy.
    qCInfo(lcPasteboardSnapshots) << "Clipboard snapshot changeCount=" << changeCount
                                  << "items=" << (snapshot.items ? snapshot.items->size() : -1)
                                  << "bytes=" << snapshot.dataSize();
    finish(std::move(snapshot));
}

void PasteboardSnapshotQueue::finishReplaced(std::int64_t changeCount) {
    qCInfo(lcPasteboardSnapshots) << "Clipboard snapshot changeCount=" << changeCount << "replaced before it was read";
    finish({.changeCount = changeCount, .replaced = true});
}

// The change count stays 0 here and must be set before finish(), which finds the slot by it.
PasteboardSnapshot PasteboardSnapshotQueue::ownWrite(const QList<PasteboardItem>& items) {
    QList<QUrl> urls;
    // At most one URL per item; data that is missing, incomplete or not a valid URL is skipped.
    for (const PasteboardItem& item : items)
        if (const auto data = item.data(PasteboardTypeId::fileURL)) {
            const QUrl url = QUrl::fromEncoded(data->trimmed());
            if (url.isValid()) urls.append(url);
        }
    return {.items = items,
            .fileURLs = urls,
            .observedAt = PlatformClock::now(),
            .origin = PasteboardChangeOrigin::ownWrite};
}

QList<PasteboardSnapshot> PasteboardSnapshotQueue::take(std::int64_t after) {
    std::lock_guard lock(mutex_);
    QList<PasteboardSnapshot> taken;
    while (!slots_.empty()) {
        auto first = slots_.begin();
        // With `after` 5 and slots 4, 6, 7 and 8, of which only 7 is unread, 4 is erased, 6
        // returned, and 8 waits behind 7. Slots up to `after` go even when unread.
        if (first->first > after) {
            if (!first->second.snapshot) break;
            taken.append(std::move(*first->second.snapshot));
        }
        slots_.erase(first);
    }
    return taken;
}

// The caller must hold mutex_. Unread slots count towards the number but add no bytes.
void PasteboardSnapshotQueue::enforceCapsLocked() {
    qint64 bytes = 0;
    for (const auto& [count, slot] : slots_)
        if (slot.snapshot) bytes += slot.snapshot->dataSize();
    std::size_t dropped = 0;
    // Drops from the lowest count up: three snapshots of 100 MiB under a 256 MiB cap lose the
    // first and keep 200. One snapshot above the cap by itself is dropped too.
    while (!slots_.empty() && (slots_.size() > maxSnapshots || bytes > maxBytes)) {
        if (slots_.begin()->second.snapshot) bytes -= slots_.begin()->second.snapshot->dataSize();
        slots_.erase(slots_.begin());
        ++dropped;
    }
    if (dropped)
        qCWarning(lcPasteboardSnapshots) << "Clipboard snapshots not taken in time; dropped the" << dropped << "oldest";
}

}  // namespace kavra
