/*
 * Simulates a clipboard by numbering changes and feeding snapshots to a queue. A change takes two
 * steps: count() raises the change count and reserves a place in the queue, then finishing that
 * same count fills the place, so a test can leave a read pending between the two. Inspections run
 * apart from this on their own threads, from a copy of the scripted owner. The mutex guards the
 * counters, the script and the recorded writes, and is not recursive, so no method may call a
 * locking one while holding it.
 */
#include "fakes/FakePasteboard.h"

#include "Platform/PasteboardTypeMap.h"

#include <algorithm>

namespace kavra::test {

// A std::thread destroyed while still joinable terminates the process, so every inspection is
// joined before the members go.
FakePasteboard::~FakePasteboard() { waitForInspections(); }

void FakePasteboard::inspect(PasteboardInspectionRequest request) {
    std::lock_guard lock(mutex_);
    ++inspectionCount_;
    const std::int64_t changeCount = changeCount_;
    // The script and hook are copied under the lock, so a later setInspectedOwner() does not alter
    // an inspection already started. The thread itself runs without the mutex, which lets the hook
    // and the request's callbacks use this pasteboard, for instance to count a new change halfway
    // through; the result still carries the count from the start.
    inspections_.emplace_back([this, changeCount, owner = inspectedOwner_, before = beforeInspectedTarget_,
                               request = std::move(request)] {
        PasteboardInspection result{.changeCount = changeCount, .itemCount = owner && !owner->isEmpty() ? 1 : 0};
        for (qsizetype i = 0; owner && i < owner->size(); ++i) {
            if (before) before(i);
            const OwnerTarget& target = owner->at(i);
            // A target without data is not reported, though the hook has already run for it and it
            // still makes the owner count as one item.
            if (!target.data) continue;
            request.onTarget({.name = target.name, .data = *target.data, .status = target.status});
        }
        request.onFinished(result);
    });
}

void FakePasteboard::setInspectedOwner(std::optional<QList<OwnerTarget>> targets) {
    std::lock_guard lock(mutex_);
    inspectedOwner_ = std::move(targets);
}

void FakePasteboard::setBeforeInspectedTarget(std::function<void(qsizetype)> hook) {
    std::lock_guard lock(mutex_);
    beforeInspectedTarget_ = std::move(hook);
}

void FakePasteboard::waitForInspections() {
    std::vector<std::thread> running;
    {
        // The threads are moved out under the lock but joined after it is released: a hook that
        // takes the mutex would otherwise block forever against the thread joining it.
        std::lock_guard lock(mutex_);
        running.swap(inspections_);
    }
    for (std::thread& thread : running) thread.join();
}

int FakePasteboard::inspectionCount() const {
    std::lock_guard lock(mutex_);
    return inspectionCount_;
}

std::int64_t FakePasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

bool FakePasteboard::ownsClipboard() const {
    std::lock_guard lock(mutex_);
    return owns_;
}

void FakePasteboard::setWriteOwnership(PasteboardOwnership ownership) {
    std::lock_guard lock(mutex_);
    writeOwnership_ = ownership;
}

std::int64_t FakePasteboard::count(PasteboardChangeOrigin origin) {
    std::lock_guard lock(mutex_);
    // Ownership is decided anew at every change: another client's copy ends it, and our own write
    // gains it only while the scripted ownership is held.
    owns_ = origin == PasteboardChangeOrigin::ownWrite && writeOwnership_ == PasteboardOwnership::held;
    // Reserved under the same lock that raises the count, so places enter the queue in
    // change-count order even when several threads count at once.
    snapshots_.reserve(++changeCount_, PlatformClock::now(), origin);
    // Runs with mutex_ held, so the callback must not call changeCount() or any other method that
    // locks. Own writes are not announced here; their caller gets the count from write().
    if (followed_ && origin != PasteboardChangeOrigin::ownWrite) followed_();
    return changeCount_;
}

std::int64_t FakePasteboard::followChanges(std::function<void()> counted) {
    std::lock_guard lock(mutex_);
    // Installing the callback and reading the count under one lock leaves no gap: a change is
    // either in the returned count or announced afterwards.
    followed_ = std::move(counted);
    return changeCount_;
}

PasteboardWriteResult FakePasteboard::write(const QList<PasteboardItem>& items) {
    // count() locks for itself, so the mutex is taken here only afterwards, for the record of
    // writes.
    const std::int64_t changeCount = count(PasteboardChangeOrigin::ownWrite);
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    snapshot.items = items;
    snapshot.origin = PasteboardChangeOrigin::ownWrite;
    for (const PasteboardItem& item : items)
        if (const auto url = item.data(PasteboardTypeId::fileURL)) snapshot.fileURLs.append(QUrl::fromEncoded(*url));
    snapshots_.finish(snapshot);
    std::lock_guard lock(mutex_);
    writes_.append(items);
    return {.changeCount = changeCount, .ownership = writeOwnership_};
}

std::int64_t FakePasteboard::beginRead() { return count(PasteboardChangeOrigin::otherClient); }

void FakePasteboard::finishRead(std::int64_t changeCount, std::optional<QList<PasteboardItem>> items) {
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    // No list (unreadable) and an empty list (owner gone) stay distinct in the snapshot's items;
    // neither yields file URLs.
    if (items)
        for (const PasteboardItem& item : *items)
            if (const auto url = item.data(PasteboardTypeId::fileURL))
                snapshot.fileURLs.append(QUrl::fromEncoded(*url));
    snapshot.items = std::move(items);
    snapshots_.finish(std::move(snapshot));
}

std::int64_t FakePasteboard::simulateCopy(const QList<PasteboardItem>& items, PasteboardChangeOrigin origin) {
    const std::int64_t changeCount = count(origin);
    finishRead(changeCount, items);
    return changeCount;
}

std::int64_t FakePasteboard::simulateUnreadableCopy() {
    const std::int64_t changeCount = beginRead();
    finishRead(changeCount, std::nullopt);
    return changeCount;
}

std::int64_t FakePasteboard::simulateReplacedCopy() {
    const std::int64_t changeCount = beginRead();
    snapshots_.finishReplaced(changeCount);
    return changeCount;
}

std::int64_t FakePasteboard::simulateOwnerVanished() { return simulateCopy({}); }

PasteboardItem FakePasteboard::overSizeItem(const QString& typeId) {
    PasteboardItem item;
    item.representations.append({.typeId = typeId,
                                 .data = {},
                                 .status = RepresentationStatus::overSize,
                                 .size = PasteboardTypeMap::transferLimit(typeId) + 1});
    return item;
}

QList<QList<PasteboardItem>> FakePasteboard::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void FakePasteboard::continueFrom(std::int64_t count) {
    // The count never moves back. From 5, continuing from 3 keeps 5, while continuing from 9 makes
    // the next change 10.
    std::lock_guard lock(mutex_);
    changeCount_ = std::max(changeCount_, count);
}

}  // namespace kavra::test
