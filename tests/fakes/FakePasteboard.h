#pragma once

#include "Platform/Pasteboard.h"
#include "Platform/PasteboardSnapshotQueue.h"

#include <mutex>
#include <thread>
#include <vector>

namespace kavra::test {

// An in-memory pasteboard with the same change-count and snapshot rules as
// the real one, driven by the test: other clients' copies (readable, "no
// items", owner vanished, over-size data), changes still being read, and a
// record of our writes. Thread-safe like the interface.
class FakePasteboard final : public Pasteboard {
public:
    FakePasteboard() = default;
    // Joins the inspections still running.
    ~FakePasteboard() override;

    bool isAvailable() const override { return available_; }
    std::int64_t changeCount() const override;
    void startSnapshots(std::function<void()> onSnapshot) override { snapshots_.start(std::move(onSnapshot)); }
    void stopSnapshots() override { snapshots_.stop(); }
    QList<PasteboardSnapshot> takeSnapshots(std::int64_t after) override { return snapshots_.take(after); }
    // Counts the write, keeps its snapshot and records it; the ownership is
    // the scripted one (held by default).
    PasteboardWriteResult write(const QList<PasteboardItem>& items) override;
    bool ownsClipboard() const override;
    std::int64_t followChanges(std::function<void()> counted) override;
    // Reads the scripted owner on a thread of its own: the change count
    // first, then each scripted target with data, in order.
    void inspect(PasteboardInspectionRequest request) override;

    // The owner inspections find: its targets in order, each with its bytes
    // or none (no data); none for no owner.
    struct OwnerTarget {
        QString name;
        std::optional<QByteArray> data;
        RepresentationStatus status = RepresentationStatus::complete;
    };
    void setInspectedOwner(std::optional<QList<OwnerTarget>> targets);
    // Runs on the inspection's thread before target `index` is read.
    void setBeforeInspectedTarget(std::function<void(qsizetype index)> hook);
    // Waits for the inspections started so far to finish.
    void waitForInspections();
    int inspectionCount() const;

    void setAvailable(bool available) { available_ = available; }
    void setWriteOwnership(PasteboardOwnership ownership);

    // Another client copies these items (or, with `ownWindow`, one of our
    // own windows does); returns the change count.
    std::int64_t simulateCopy(const QList<PasteboardItem>& items,
                              PasteboardChangeOrigin origin = PasteboardChangeOrigin::otherClient);
    // A copy whose owner could not be read: a snapshot with no items.
    std::int64_t simulateUnreadableCopy();
    // A copy replaced before it was read: no items, marked replaced.
    std::int64_t simulateReplacedCopy();
    // The owner went away: a snapshot with an empty item list.
    std::int64_t simulateOwnerVanished();

    // A change counted now whose read finishes only with finishRead(); it
    // holds back every later snapshot meanwhile.
    std::int64_t beginRead();
    void finishRead(std::int64_t changeCount, std::optional<QList<PasteboardItem>> items);

    // Counts on from `count` (a pasteboard that serves again after another).
    void continueFrom(std::int64_t count);

    // An item offering `typeId` as data over its cap (size = cap + 1).
    static PasteboardItem overSizeItem(const QString& typeId);

    QList<QList<PasteboardItem>> writes() const;

private:
    std::int64_t count(PasteboardChangeOrigin origin);

    bool available_ = true;
    PasteboardSnapshotQueue snapshots_;
    mutable std::mutex mutex_;
    std::int64_t changeCount_ = 0;
    std::function<void()> followed_;
    PasteboardOwnership writeOwnership_ = PasteboardOwnership::held;
    bool owns_ = false;
    QList<QList<PasteboardItem>> writes_;
    std::optional<QList<OwnerTarget>> inspectedOwner_;
    std::function<void(qsizetype)> beforeInspectedTarget_;
    std::vector<std::thread> inspections_;
    int inspectionCount_ = 0;
};

}  // namespace kavra::test
