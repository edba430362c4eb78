#pragma once

#include "Platform/Pasteboard.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kavra {

// A clipboard served by a primary pasteboard until it is lost, then by a
// fallback made at that time on the main thread until the primary is back:
// capture goes on with the change count where the one before left it, the
// snapshots, the callback that follows changes after a quit's stop, writes,
// ownership and inspections go to the one serving. Not copyable.
class FallbackPasteboard final : public Pasteboard {
public:
    using Fallback = std::function<std::shared_ptr<Pasteboard>()>;

    // Main thread, with a QCoreApplication: the fallback is made on its
    // thread. `makeFallback` may return null (no fallback to go to).
    explicit FallbackPasteboard(Fallback makeFallback);
    ~FallbackPasteboard() override;

    // The pasteboard served until it is lost. Once, before any other call.
    void setPrimary(std::shared_ptr<Pasteboard> primary);
    const std::shared_ptr<Pasteboard>& primary() const { return primary_; }

    // The primary is lost. The fallback is made on the main thread, and
    // `onTakenOver(tookOver)` called there once it serves (false when
    // there is none). Any thread; the first call only counts.
    void primaryLost(std::function<void(bool tookOver)> onTakenOver);

    // After primaryLost(), the primary can serve again. On the main thread,
    // the fallback is let go (what it read and was not taken yet is still
    // taken, what it was still reading marked replaced), `resume(count)` makes
    // the primary go on from the count the fallback reached, and
    // `onBack` is called once it serves. Any thread.
    void primaryBack(std::function<void(std::int64_t count)> resume, std::function<void()> onBack);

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
    std::shared_ptr<Pasteboard> fallback() const;

    std::unique_ptr<QObject> context_;  // main thread: the fallback is made in its turn
    Fallback makeFallback_;
    mutable std::mutex mutex_;  // guards the members below
    bool lost_ = false;
    std::shared_ptr<Pasteboard> fallback_;
    std::int64_t base_ = 0;           // the primary's count when the fallback took over
    QList<PasteboardSnapshot> kept_;  // a let-go fallback's, not yet taken
    std::int64_t takenUpTo_ = 0;      // snapshots up to it were taken
    std::function<void()> onSnapshot_;
    bool snapshotsStarted_ = false;
    std::function<void()> followed_;
    std::shared_ptr<Pasteboard> primary_;  // last: stopped first
};

}  // namespace kavra
