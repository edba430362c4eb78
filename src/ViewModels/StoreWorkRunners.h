#pragma once

// The two ways the result lists reach the store: work moved off the GUI
// thread onto a thread pool of the runners' own, and its outcome posted back
// to the GUI thread. The store's serial queue already serializes the calls;
// the runners add no queue.

#include "Services/Storage/ClipStoring.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kavra {

// A job that threw instead of returning: its name and what it threw. The
// runners catch it, so a faulty job never ends the process.
struct StoreWorkFailure {
    QString jobName;
    QString description;
    // "<job> failed: <description>"
    QString message() const;
    static StoreWorkFailure from(const char* jobName, std::exception_ptr error);
};
using StoreWorkFailureHandler = std::function<void(const StoreWorkFailure&)>;

// A handle on one asynchronous task of a result list (a search with its
// top-up, an expansion, a hydration). Cancelling is idempotent, safe from any
// thread, and runs the cancellation handler of the step now in flight on the
// cancelling thread; it never runs the task's resumption itself. Copies share
// one task; a default-constructed handle names none.
class StoreTaskHandle {
public:
    StoreTaskHandle() = default;
    static StoreTaskHandle make();

    explicit operator bool() const { return state_ != nullptr; }
    friend bool operator==(const StoreTaskHandle& a, const StoreTaskHandle& b) { return a.state_ == b.state_; }

    void cancel() const;
    bool isCancelled() const;

    // For the runners: installs the handler of the step in flight, running it
    // at once when the task is already cancelled. Returns the step's number
    // for clearCancellationHandler.
    quint64 setCancellationHandler(std::function<void()> handler) const;
    // Removes the handler when it is still the given step's.
    void clearCancellationHandler(quint64 step) const;

private:
    struct State {
        mutable std::mutex lock;
        bool cancelled = false;
        quint64 step = 0;
        std::function<void()> handler;
    };
    std::shared_ptr<State> state_;
};

// The state one cancellable store call shares between its awaiting task, its
// worker and its cancellation handler. Whichever of cancel() and resume()
// comes first takes the continuation and resumes it; the other does nothing.
// Any thread. A continuation is never run while the lock is held.
template <typename T>
class CancellableSearchWorkState {
public:
    using Continuation = std::function<void(std::optional<T>)>;

    void registerContinuation(Continuation continuation) {
        {
            std::lock_guard guard(lock_);
            if (!cancelled_) {
                continuation_ = std::move(continuation);
                return;
            }
        }
        continuation(std::nullopt);
    }

    void cancel() {
        Continuation taken;
        {
            std::lock_guard guard(lock_);
            cancelled_ = true;
            taken = std::exchange(continuation_, nullptr);
        }
        if (taken) taken(std::nullopt);
    }

    void resume(std::optional<T> value) {
        Continuation taken;
        {
            std::lock_guard guard(lock_);
            taken = std::exchange(continuation_, nullptr);
        }
        if (taken) taken(std::move(value));
    }

    // The work failed: takes the continuation, unrun, for the caller to
    // release where it belongs. It is set when it was still waiting, so that
    // the failure is the task's one outcome; empty when a cancel had resumed
    // it already.
    Continuation abandon() {
        std::lock_guard guard(lock_);
        cancelled_ = true;
        return std::exchange(continuation_, nullptr);
    }

    bool isCancelled() const {
        std::lock_guard guard(lock_);
        return cancelled_;
    }

private:
    mutable std::mutex lock_;
    Continuation continuation_;
    bool cancelled_ = false;
};

// Closures bound for the GUI thread, run there in order by drain(). Lives on
// the GUI thread; deliver() is safe from any thread.
class StoreWorkMailbox : public QObject {
    Q_OBJECT
public:
    StoreWorkMailbox();
    void deliver(std::function<void()> closure);

public slots:
    void drain();

private:
    std::mutex lock_;
    std::vector<std::function<void()>> pending_;
};

// The runners. Own a thread pool (never Qt's global one), so store work
// waiting on the store queue cannot starve other users of the global pool.
// Destroying the runners waits for the work in flight. Any thread.
class StoreWorkRunners {
public:
    explicit StoreWorkRunners(int maxThreads = 4);
    ~StoreWorkRunners();
    StoreWorkRunners(const StoreWorkRunners&) = delete;
    StoreWorkRunners& operator=(const StoreWorkRunners&) = delete;

    // Runs `work` once on a pool thread, then posts `resume` with its value to
    // the GUI thread (dropped when `context` is gone by then). Call on the GUI
    // thread. Ignores cancellation. The work is destroyed on the pool thread
    // before the post, so a store it holds is never released on the context's
    // thread; `resume` and `failed` are destroyed on the GUI thread, whichever
    // runs, so what they hold of that thread's is released there. When the
    // work throws, `failed` (or, without one, the runners' failure handler)
    // is posted instead of `resume`, with the job's `name`.
    template <typename T>
    void runStoreWork(QObject* context, const char* name, std::function<T()> work, std::function<void(T)> resume,
                      StoreWorkFailureHandler failed = nullptr) {
        QPointer<QObject> target(context);
        submit([this, target, name, work = std::move(work), resume = std::move(resume),
                failed = std::move(failed)]() mutable {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value.emplace(work());
            } catch (...) {
                error = std::current_exception();
            }
            work = nullptr;
            if (error) {
                const bool useDefault = !failed;
                postFailure(std::move(target), StoreWorkFailure::from(name, error),
                            [failed = std::move(failed), released = std::move(resume)](const StoreWorkFailure& failure) {
                                if (failed) failed(failure);
                            },
                            useDefault);
                return;
            }
            post(std::move(target),
                 [resume = std::move(resume), released = std::move(failed), value = std::move(*value)]() mutable {
                     resume(std::move(value));
                 });
        });
    }

    // Runs `work` at most once on a pool thread with a fresh execution
    // context, tied to `task`: cancelling the task cancels the context (the
    // store stops soon) and posts `resume` with no value at once. `resume` runs
    // exactly once on the GUI thread (unless `context` is gone), always posted (never inside
    // cancel()), with the work's value only when neither the task nor the
    // context was cancelled before the value was handed over; the work does
    // not run when the cancel came first. When the work throws, `failed` (or
    // the runners' failure handler) is posted in place of `resume`, unless a
    // cancel had resumed the task already. As above, `resume` and `failed`
    // are destroyed on the GUI thread.
    template <typename T>
    void runCancellableSearchStoreWork(QObject* context, const char* name, const StoreTaskHandle& task,
                                       std::function<T(const std::shared_ptr<SearchExecutionContext>&)> work,
                                       std::function<void(std::optional<T>)> resume,
                                       StoreWorkFailureHandler failed = nullptr) {
        auto state = std::make_shared<CancellableSearchWorkState<T>>();
        auto execution = std::make_shared<SearchExecutionContext>();
        QPointer<QObject> target(context);
        const quint64 step = task.setCancellationHandler([execution, weakState = std::weak_ptr(state)] {
            execution->cancel();
            if (auto live = weakState.lock()) live->cancel();
        });
        // Run once, on whichever thread resumes or cancels: what it holds goes
        // with the post, and only its empty shell is destroyed there.
        state->registerContinuation(
            [this, target, task, step, resume = std::move(resume)](std::optional<T> value) mutable {
                post(std::move(target), [task, step, resume = std::move(resume), value = std::move(value)]() mutable {
                    task.clearCancellationHandler(step);
                    resume(std::move(value));
                });
            });
        submit([this, target, name, task, step, state, execution, work = std::move(work),
                failed = std::move(failed)]() mutable {
            // Whatever the outcome, `failed` ends on the GUI thread.
            const auto releaseFailed = [&] {
                if (failed) mailbox_->deliver([released = std::move(failed)] {});
            };
            if (state->isCancelled()) {
                work = nullptr;
                state->resume(std::nullopt);
                releaseFailed();
                return;
            }
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value.emplace(work(execution));
            } catch (...) {
                error = std::current_exception();
            }
            work = nullptr;
            if (error) {
                StoreWorkFailure failure = StoreWorkFailure::from(name, error);
                if (auto dropped = state->abandon()) {
                    const bool callerHandles = failed != nullptr;
                    StoreWorkFailureHandler finish = [task, step, failed = std::move(failed),
                                                      released = std::move(dropped)](const StoreWorkFailure& reported) {
                        task.clearCancellationHandler(step);
                        if (failed) failed(reported);
                    };
                    postFailure(std::move(target), std::move(failure), std::move(finish), !callerHandles);
                } else {
                    logFailure(failure);
                    releaseFailed();
                }
                return;
            }
            if (execution->isCancelled() || state->isCancelled()) value.reset();
            state->resume(std::move(value));
            releaseFailed();
        });
    }

    // Waits until no work is queued or running. For tests and shutdown.
    void waitForDone();

    // Told on the GUI thread of each failed job whose caller gave no handler
    // of its own. Call on the GUI thread.
    void setFailureHandler(StoreWorkFailureHandler handler) { failureHandler_ = std::move(handler); }

private:
    void submit(std::function<void()> job);
    static void logFailure(const StoreWorkFailure& failure);
    // Logs the failure and posts it to `failed`, and also to the runners' own
    // handler when `alsoDefault` (or when `failed` is empty).
    void postFailure(QPointer<QObject> target, StoreWorkFailure failure, StoreWorkFailureHandler failed,
                     bool alsoDefault = false);

    // Queues fn for the GUI thread, where `target` is checked: only that
    // thread may look at whether the context still exists. fn is destroyed
    // there too, run or not. The closure goes through the mailbox's mutex
    // rather than inside a posted event, so the hand-over is a plain lock
    // that race checkers can follow.
    template <typename Fn>
    void post(QPointer<QObject> target, Fn&& fn) {
        mailbox_->deliver([target = std::move(target), fn = std::forward<Fn>(fn)]() mutable {
            if (target) fn();
        });
    }
    // Jobs wait here for the pool's threads, each of which runs one loop that
    // takes them in order; a plain mutex guards the queue. A new job is
    // announced through a semaphore, never a condition variable: signalling
    // one can block the signaller until earlier woken waiters have run, and
    // on a loaded machine that stalled the GUI thread for tens of ms. Qt's
    // semaphore wakes one waiter per count; std::counting_semaphore of GCC 12
    // wakes every idle thread for each job, and the GUI thread that queued
    // it lost its core while they raced for the one job.
    std::mutex jobsLock_;
    QSemaphore jobsReady_;                 // one count per job, and one per thread to stop
    std::condition_variable jobsChanged_;  // a job ended (for waitForDone)
    std::deque<std::function<void()>> jobs_;
    int runningJobs_ = 0;
    std::unique_ptr<StoreWorkMailbox> mailbox_;
    StoreWorkFailureHandler failureHandler_;  // GUI thread only
    QThreadPool pool_;
};

}  // namespace kavra
