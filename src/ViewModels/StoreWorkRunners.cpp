/*
 * Runs store jobs on a fixed set of looping pool threads and brings closures back to the
 * application's thread. submit queues a job and then raises a count that wakes one loop; the
 * mailbox collects closures under a lock and runs them from the Qt event loop. A task handle
 * carries cancellation between threads, and thrown errors become a readable failure that is logged
 * and posted.
 */
#include "ViewModels/StoreWorkRunners.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace kavra {

namespace {
Q_LOGGING_CATEGORY(lcStoreWork, "kavra.storework")
}

QString StoreWorkFailure::message() const { return jobName + QStringLiteral(" failed: ") + description; }

// error must not be null, as rethrow_exception requires. A thrown int with a null jobName reads
// "store job failed: unknown error".
StoreWorkFailure StoreWorkFailure::from(const char* jobName, std::exception_ptr error) {
    StoreWorkFailure failure;
    failure.jobName = QString::fromUtf8(jobName ? jobName : "store job");
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& thrown) {
        failure.description = QString::fromUtf8(thrown.what());
    } catch (...) {
        failure.description = QStringLiteral("unknown error");
    }
    return failure;
}

void StoreWorkRunners::logFailure(const StoreWorkFailure& failure) {
    qCWarning(lcStoreWork, "%s", qUtf8Printable(failure.message()));
}

// Logs at once on the calling thread, whatever becomes of the post. Without a failed handler the
// default one is used; with alsoDefault both run, failed first.
void StoreWorkRunners::postFailure(QPointer<QObject> target, StoreWorkFailure failure, StoreWorkFailureHandler failed,
                                   bool alsoDefault) {
    logFailure(failure);
    const bool useDefault = alsoDefault || !failed;
    post(std::move(target), [this, useDefault, failure = std::move(failure), failed = std::move(failed)] {
        if (failed) failed(failure);
        if (useDefault && failureHandler_) failureHandler_(failure);
    });
}

StoreTaskHandle StoreTaskHandle::make() {
    StoreTaskHandle handle;
    handle.state_ = std::make_shared<State>();
    return handle;
}

// Takes the handler out under the lock and calls it after, so it may use this handle again and
// runs at most once.
void StoreTaskHandle::cancel() const {
    if (!state_) return;
    std::function<void()> handler;
    {
        std::lock_guard guard(state_->lock);
        if (state_->cancelled) return;
        state_->cancelled = true;
        handler = std::exchange(state_->handler, nullptr);
    }
    if (handler) handler();
}

bool StoreTaskHandle::isCancelled() const {
    if (!state_) return false;
    std::lock_guard guard(state_->lock);
    return state_->cancelled;
}

// After a cancel the handler is not stored but runs at once on the calling thread.
quint64 StoreTaskHandle::setCancellationHandler(std::function<void()> handler) const {
    if (!state_) return 0;
    quint64 step = 0;
    {
        std::lock_guard guard(state_->lock);
        step = ++state_->step;
        if (!state_->cancelled) {
            state_->handler = std::move(handler);
            return step;
        }
    }
    handler();
    return step;
}

// An outdated step clears nothing: with steps 4 and 5 handed out, clearing 4 keeps the handler of
// 5. dropped is declared before the guard, so the handler is destroyed after the unlock.
void StoreTaskHandle::clearCancellationHandler(quint64 step) const {
    if (!state_) return;
    std::function<void()> dropped;
    std::lock_guard guard(state_->lock);
    if (state_->step == step) dropped = std::exchange(state_->handler, nullptr);
}

StoreWorkMailbox::StoreWorkMailbox() {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

void StoreWorkMailbox::deliver(std::function<void()> closure) {
    // Posted under the lock, so the drain that takes the lock next is seen to
    // follow the event's making: Qt's own hand-over of posted events is
    // invisible to race checkers.
    std::lock_guard guard(lock_);
    pending_.push_back(std::move(closure));
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

// Swapping lets closures run unlocked and call deliver themselves. After three deliveries the
// first drain may run all three, and the later ones find nothing.
void StoreWorkMailbox::drain() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard guard(lock_);
        ready.swap(pending_);
    }
    for (std::function<void()>& closure : ready) closure();
}

StoreWorkRunners::StoreWorkRunners(int maxThreads) : mailbox_(std::make_unique<StoreWorkMailbox>()) {
    const int threads = std::max(maxThreads, 1);
    pool_.setMaxThreadCount(threads);
    pool_.setObjectName(QStringLiteral("kavra.store-work"));
    // Every thread of the pool runs one loop for the runners' whole life.
    for (int i = 0; i < threads; ++i) {
        pool_.start([this] {
            for (;;) {
                jobsReady_.acquire();
                std::function<void()> job;
                {
                    std::lock_guard guard(jobsLock_);
                    // Jobs come before their count: an empty queue means a stop.
                    if (jobs_.empty()) return;
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                    // Raised under the lock that removed the job, so waitForDone cannot see an
                    // idle moment in between.
                    ++runningJobs_;
                }
                job();
                // Frees the job's captures before it stops counting as running.
                job = nullptr;
                {
                    std::lock_guard guard(jobsLock_);
                    --runningJobs_;
                }
                jobsChanged_.notify_all();
            }
        });
    }
}

StoreWorkRunners::~StoreWorkRunners() {
    // Each thread runs what is queued, then takes one of these and ends.
    jobsReady_.release(pool_.maxThreadCount());
    pool_.waitForDone();
}

// Must not be called from a job, which would wait for itself.
void StoreWorkRunners::waitForDone() {
    std::unique_lock guard(jobsLock_);
    jobsChanged_.wait(guard, [&] { return jobs_.empty() && runningJobs_ == 0; });
}

void StoreWorkRunners::submit(std::function<void()> job) {
    {
        std::lock_guard guard(jobsLock_);
        jobs_.push_back(std::move(job));
    }
    // Raised only after the push: a thread woken earlier could find no job and end for good.
    jobsReady_.release();
}

}  // namespace kavra
