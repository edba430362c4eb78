// Retention cleanup: about once an hour, under a limited policy, the store
// prunes the events older than the window and the model drops the removed
// contents from its lists and marks. The next time is kept in the
// preferences so a cleanup due while the application was closed runs at the
// next launch.
#include "ViewModels/AppModel.h"

#include "Platform/UserDefaults.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/StoreWorkRunners.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kavra {

namespace {
constexpr std::int64_t cleanupIntervalMillis = 3'600'000;
constexpr std::int64_t shortestDelayMillis = 1'000;
}  // namespace

void AppModel::stopRetentionCleanupSchedule() {
    historyRetentionCleanupTimer_.cancel();
    historyRetentionCleanupTimer_ = {};
    UserDefaults::standard().remove(historyRetentionNextCleanupAtKey);
}

void AppModel::updateHistoryRetentionPolicy(HistoryRetentionPolicy policy) {
    if (!preferences_->setHistoryRetentionPolicy(policy)) return;
    if (policy == HistoryRetentionPolicy::unlimited) {
        stopRetentionCleanupSchedule();
        return;
    }
    // A change never prunes at once: the new window first applies an hour later.
    scheduleRetentionCleanup(timerSource_->currentTimeMillis() + cleanupIntervalMillis);
}

void AppModel::scheduleRetentionCleanup(std::int64_t atMillis) {
    historyRetentionCleanupTimer_.cancel();
    historyRetentionCleanupTimer_ = {};
    if (historyRetentionPolicy() == HistoryRetentionPolicy::unlimited) {
        UserDefaults::standard().remove(historyRetentionNextCleanupAtKey);
        return;
    }
    UserDefaults::standard().setDouble(historyRetentionNextCleanupAtKey, static_cast<double>(atMillis) / 1000.0);
    const std::int64_t delay = std::max(atMillis - timerSource_->currentTimeMillis(), shortestDelayMillis);
    // The context ends the timer with the model.
    historyRetentionCleanupTimer_ =
        timerSource_->singleShot(std::chrono::milliseconds(delay), this, [this] { runRetentionCleanupCycle(); });
}

void AppModel::configureRetentionCleanupScheduleOnLaunch() {
    if (historyRetentionPolicy() == HistoryRetentionPolicy::unlimited) {
        stopRetentionCleanupSchedule();
        return;
    }
    const std::int64_t now = timerSource_->currentTimeMillis();
    const std::optional<double> stored = UserDefaults::standard().doubleValue(historyRetentionNextCleanupAtKey);
    if (!stored || !std::isfinite(*stored)) {
        scheduleRetentionCleanup(now + cleanupIntervalMillis);
        return;
    }
    // The schedule never plans more than an interval ahead: a clock set back
    // or an edited value must not postpone retention indefinitely.
    const double latest = static_cast<double>(now + cleanupIntervalMillis);
    const std::int64_t due = static_cast<std::int64_t>(std::min(*stored * 1000.0, latest));
    if (now < due)
        scheduleRetentionCleanup(due);
    else
        runRetentionCleanupCycle();
}

void AppModel::runRetentionCleanupCycle() {
    if (historyRetentionPolicy() == HistoryRetentionPolicy::unlimited) {
        stopRetentionCleanupSchedule();
        return;
    }
    if (isRetentionCleanupRunning_) return;  // the running one schedules the next
    if (!store_) {
        scheduleRetentionCleanup(timerSource_->currentTimeMillis() + cleanupIntervalMillis);
        return;
    }
    isRetentionCleanupRunning_ = true;
    const std::int64_t windowMillis =
        static_cast<std::int64_t>(days(historyRetentionPolicy()).value_or(0)) * 86'400'000;
    const std::int64_t cutoff = timerSource_->currentTimeMillis() - windowMillis;
    // The task holds the store, not the model; the model comes back through
    // the runners' pointer to it.
    std::shared_ptr<ClipStoring> store = store_;
    const std::weak_ptr<ClipStoring> pruned = store_;
    storeWorkRunners_->runStoreWork<std::vector<qint64>>(
        this, "retention cleanup",
        [store = std::move(store), cutoff] { return store->pruneEvents(cutoff).removedContentIds; },
        [this, pruned](std::vector<qint64> removed) { finishRetentionCleanupCycle(pruned, removed); },
        [this, pruned](const StoreWorkFailure& failure) {
            showTransientError(failure.message());
            finishRetentionCleanupCycle(pruned, {});
        });
}

void AppModel::finishRetentionCleanupCycle(const std::weak_ptr<ClipStoring>& pruned,
                                           const std::vector<qint64>& removedContentIds) {
    isRetentionCleanupRunning_ = false;
    // Content ids are the store's own: after a switch the same ids name other
    // clips, whose rows and marks must stay.
    // Compared by owner, never locked: a last reference must not end a store
    // on this thread.
    const bool sameStore = store_ && !pruned.expired() && !pruned.owner_before(store_) && !store_.owner_before(pruned);
    QSet<std::int64_t> removed;
    if (sameStore) removed = QSet<std::int64_t>(removedContentIds.begin(), removedContentIds.end());
    for (const std::int64_t contentId : removed) {
        mainResults_->removeItems(contentId);
        sidebarResults_->removeItems(contentId);
    }
    if (sameStore) {
        removeSensitiveContentMarks(removed);
        refreshRecentResultsForActiveSurfaces();
    }
    if (historyRetentionPolicy() == HistoryRetentionPolicy::unlimited)
        stopRetentionCleanupSchedule();
    else
        scheduleRetentionCleanup(timerSource_->currentTimeMillis() + cleanupIntervalMillis);
}

}  // namespace kavra
