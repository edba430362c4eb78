/*
 * Joins two pasteboards that count changes separately into one count, adding base_ to the
 * fallback's counts on the way out and subtracting it on the way in. primaryLost() and
 * primaryBack() queue each switch to the thread of context_, and a new fallback_ is set together
 * with its base_ under mutex_, so other threads see both or neither. The callbacks of
 * startSnapshots() and followChanges() are remembered for a fallback made later.
 */
#include "Platform/FallbackPasteboard.h"

#include <QMetaObject>

#include <algorithm>

namespace kavra {

FallbackPasteboard::FallbackPasteboard(Fallback makeFallback)
    : context_(std::make_unique<QObject>()), makeFallback_(std::move(makeFallback)) {}

FallbackPasteboard::~FallbackPasteboard() {
    // The primary first: a loss it reports as it ends finds the rest here.
    primary_.reset();
    // Locked only now: primaryLost() takes the same mutex, so a loss reported while the primary
    // ends would block if it were already held.
    std::lock_guard lock(mutex_);
    fallback_.reset();
}

void FallbackPasteboard::setPrimary(std::shared_ptr<Pasteboard> primary) { primary_ = std::move(primary); }

void FallbackPasteboard::primaryLost(std::function<void(bool tookOver)> onTakenOver) {
    {
        std::lock_guard lock(mutex_);
        // A repeated report ends here and its onTakenOver is not called. primaryBack() clears
        // lost_, after which a new loss counts.
        if (lost_) return;
        lost_ = true;
    }
    QMetaObject::invokeMethod(
        context_.get(),
        [this, onTakenOver = std::move(onTakenOver)] {
            std::shared_ptr<Pasteboard> made = makeFallback_ ? makeFallback_() : nullptr;
            const bool tookOver = made != nullptr;
            if (made) {
                std::lock_guard lock(mutex_);
                // The fallback's changes go on from this count: with the primary at 10, its change
                // 1 shows as 11.
                base_ = primary_->changeCount();
                fallback_ = std::move(made);
                if (snapshotsStarted_) fallback_->startSnapshots(onSnapshot_);
                if (followed_) fallback_->followChanges(followed_);
            }
            if (onTakenOver) onTakenOver(tookOver);
        },
        Qt::QueuedConnection);
}

void FallbackPasteboard::primaryBack(std::function<void(std::int64_t count)> resume, std::function<void()> onBack) {
    QMetaObject::invokeMethod(
        context_.get(),
        [this, resume = std::move(resume), onBack = std::move(onBack)] {
            std::shared_ptr<Pasteboard> retired;
            {
                // Held throughout, so that the count never goes back.
                std::lock_guard lock(mutex_);
                lost_ = false;
                retired = std::move(fallback_);
                std::int64_t count = primary_->changeCount();
                if (retired) {
                    // With base_ 10, the fallback at 5 and takenUpTo_ 12, count is 15 and the
                    // fallback is asked for what follows its 2. If it gives 3 and 4, they are kept
                    // as 13 and 14, and the loop below adds 15 as replaced.
                    count = base_ + retired->changeCount();
                    std::int64_t last = takenUpTo_;
                    for (PasteboardSnapshot& s :
                         retired->takeSnapshots(std::max<std::int64_t>(0, takenUpTo_ - base_))) {
                        s.changeCount += base_;
                        last = s.changeCount;
                        kept_.append(std::move(s));
                    }
                    // Still being read: no more will be.
                    for (std::int64_t c = last + 1; snapshotsStarted_ && c <= count; ++c) {
                        PasteboardSnapshot replaced;
                        replaced.changeCount = c;
                        replaced.replaced = true;
                        kept_.append(std::move(replaced));
                    }
                    if (followed_) retired->followChanges(nullptr);
                    retired->stopSnapshots();
                }
                // Runs with mutex_ held, so it must not call a method here that locks it, such as
                // changeCount().
                resume(count);
                if (followed_) primary_->followChanges(followed_);
            }
            // Let go after the lock is released. A takeSnapshots() or write() still using its own
            // copy keeps the fallback alive until it returns.
            retired.reset();
            if (onBack) onBack();
        },
        Qt::QueuedConnection);
}

// Returns a copy of the pointer, so the caller can use the fallback unlocked even if primaryBack()
// lets it go meanwhile.
std::shared_ptr<Pasteboard> FallbackPasteboard::fallback() const {
    std::lock_guard lock(mutex_);
    return fallback_;
}

bool FallbackPasteboard::isAvailable() const {
    if (const auto f = fallback()) return f->isAvailable();
    return primary_->isAvailable();
}

std::int64_t FallbackPasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    if (fallback_) return base_ + fallback_->changeCount();
    return primary_->changeCount();
}

void FallbackPasteboard::startSnapshots(std::function<void()> onSnapshot) {
    {
        std::lock_guard lock(mutex_);
        // Kept for a fallback made later, which primaryLost() starts with it.
        onSnapshot_ = onSnapshot;
        snapshotsStarted_ = true;
        if (fallback_) fallback_->startSnapshots(onSnapshot);
    }
    primary_->startSnapshots(std::move(onSnapshot));
}

void FallbackPasteboard::stopSnapshots() {
    {
        std::lock_guard lock(mutex_);
        snapshotsStarted_ = false;
        onSnapshot_ = nullptr;
        kept_.clear();
        if (fallback_) fallback_->stopSnapshots();
    }
    primary_->stopSnapshots();
}

QList<PasteboardSnapshot> FallbackPasteboard::takeSnapshots(std::int64_t after) {
    QList<PasteboardSnapshot> taken;
    std::shared_ptr<Pasteboard> f;
    std::int64_t base = 0;
    {
        std::lock_guard lock(mutex_);
        f = fallback_;
        base = base_;
        // A let-go fallback's come between the primary's before and after it.
        for (PasteboardSnapshot& s : kept_)
            if (s.changeCount > after) taken.append(std::move(s));
        kept_.clear();
    }
    taken.append(primary_->takeSnapshots(after));
    // With base 10, an after of 12 asks the fallback for what follows its 2; an after of 7 would
    // give -3, hence the floor of 0.
    if (f)
        for (PasteboardSnapshot& s : f->takeSnapshots(std::max<std::int64_t>(0, after - base))) {
            s.changeCount += base;
            taken.append(std::move(s));
        }
    std::ranges::stable_sort(taken, {}, &PasteboardSnapshot::changeCount);
    std::lock_guard lock(mutex_);
    // Never goes back, and rises to after even when nothing was taken. primaryBack() collects from
    // here.
    takenUpTo_ = std::max(takenUpTo_, taken.isEmpty() ? after : std::max(after, taken.last().changeCount));
    return taken;
}

void FallbackPasteboard::limitReadsForQuit(PlatformClock::time_point began) {
    if (const auto f = fallback()) f->limitReadsForQuit(began);
    primary_->limitReadsForQuit(began);
}

std::int64_t FallbackPasteboard::followChanges(std::function<void()> counted) {
    std::lock_guard lock(mutex_);
    followed_ = counted;
    if (fallback_) {
        // The primary has no callback while the fallback serves; primaryBack() hands it followed_
        // again.
        primary_->followChanges(nullptr);
        return base_ + fallback_->followChanges(std::move(counted));
    }
    return primary_->followChanges(std::move(counted));
}

PasteboardWriteResult FallbackPasteboard::write(const QList<PasteboardItem>& items) {
    std::shared_ptr<Pasteboard> f;
    std::int64_t base = 0;
    {
        std::lock_guard lock(mutex_);
        f = fallback_;
        base = base_;
    }
    if (!f) return primary_->write(items);
    PasteboardWriteResult result = f->write(items);
    result.changeCount += base;
    return result;
}

bool FallbackPasteboard::ownsClipboard() const {
    if (const auto f = fallback()) return f->ownsClipboard();
    return primary_->ownsClipboard();
}

void FallbackPasteboard::inspect(PasteboardInspectionRequest request) {
    if (const auto f = fallback()) return f->inspect(std::move(request));
    primary_->inspect(std::move(request));
}

}  // namespace kavra
