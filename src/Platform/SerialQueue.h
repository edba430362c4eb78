#pragma once

#include "Platform/StallWatch.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace kavra {

// Thrown by SerialQueue::sync when called from the queue's own thread: the
// call could never run (the queue is busy with its caller), so it is refused
// instead of deadlocking.
class SerialQueueReentryError : public std::logic_error {
public:
    explicit SerialQueueReentryError(const QString& label);
};

// A serial executor: work items run one at a time, in submission order.
// Asynchronous items run on the queue's named thread. A synchronous call that
// finds the queue idle runs on the calling thread instead, holding the queue
// meanwhile: the caller blocks either way, and this spares two thread
// switches per call. All members are thread-safe. Not copyable.
//
// What the destructor does with work still there. It must not run on the
// queue's own thread (that is a fatal error).
enum class SerialQueueEnding {
    // Runs every item already submitted, then joins the thread.
    runEverything,
    // Drops the items not started and waits `leaveAfter` for the running one;
    // one still running then is left to finish on the thread, which ends
    // after it (the process's exit must not wait for it: see
    // leftRunningItems()). For work that may block for long where nothing
    // waits for its result, such as text recognition. Such items must own
    // everything they touch.
    leaveRunningItem,
};

class SerialQueue {
public:
    // Starts the thread, named after the label (cut to the 15 characters the
    // kernel keeps).
    explicit SerialQueue(const QString& label, SerialQueueEnding ending = SerialQueueEnding::runEverything,
                         std::chrono::milliseconds leaveAfter = std::chrono::milliseconds(1000));
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    // True when the caller runs on this queue: on its thread, or inside a
    // synchronous call running on the caller's own thread.
    bool isCurrent() const;

    // Runs f on the queue and blocks until it has run; returns f's result or
    // rethrows its exception in the caller. Throws SerialQueueReentryError
    // when called from the queue itself. f may run on the calling thread.
    template <typename F>
    std::invoke_result_t<F&> sync(F&& f);

    // Queues f and returns at once. An exception escaping f is logged and
    // dropped; the queue keeps running.
    void async(std::function<void()> f);

    // For a queue that leaves its running item: from now on its destructor
    // leaves it at once instead of waiting `leaveAfter` (at a quit, when
    // nothing will take the item's result any more). Any thread.
    void stopWaitingForRunningItem();

    // Whether a destroyed queue left an item running on its thread: the
    // process then ends without running static destructors under it. Any
    // thread.
    static bool leftRunningItems();

private:
    // Shared with the thread, which may outlive the queue (leaveRunningItem).
    struct State {
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;  // an item finished
        std::deque<std::function<void()>> items;
        bool stopping = false;
        bool busy = false;             // an item runs, on the thread or inline
        std::thread::id inlineThread;  // the caller running inline, if any
    };
    void enqueue(std::function<void()> item);
    static void run(const std::shared_ptr<State>& state);
    // Takes the queue for a call on the caller's thread when nothing is
    // running or waiting; true when taken. releaseInline() gives it back.
    bool tryTakeInline();
    void releaseInline();

    const QString label_;
    const SerialQueueEnding ending_;
    std::chrono::milliseconds leaveAfter_;  // guarded by state_->mutex
    const std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;  // last: starts once the members above exist
};

namespace serial_queue_detail {

// One synchronous call: the worker stores the result or the exception in the
// caller's frame and signals under the lock, touching nothing afterwards, so
// the caller may return (and free the call) as soon as it sees the signal.
template <typename Result>
class SyncCall {
    static_assert(!std::is_reference_v<Result>, "sync returns values");

public:
    template <typename F>
    void run(F& f) {
        try {
            if constexpr (std::is_void_v<Result>) {
                f();
            } else {
                result_.emplace(f());
            }
        } catch (...) {
            error_ = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        done_ = true;
        finished_.notify_one();
    }

    Result wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<Result>) return std::move(*result_);
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::exception_ptr error_;
    std::conditional_t<std::is_void_v<Result>, char, std::optional<Result>> result_{};
};

}  // namespace serial_queue_detail

template <typename F>
std::invoke_result_t<F&> SerialQueue::sync(F&& f) {
    if (isCurrent()) throw SerialQueueReentryError(label_);
    if (tryTakeInline()) {
        struct Release {
            SerialQueue* queue;
            ~Release() { queue->releaseInline(); }
        } release{this};
        return f();
    }
    serial_queue_detail::SyncCall<std::invoke_result_t<F&>> call;
    // A capture step waiting here goes on in f, on the queue's thread: a
    // quit waiting for the capture counts that thread's work meanwhile.
    const bool captureStep = CaptureWork::inStep();
    enqueue([&call, &f, captureStep] {
        std::optional<CaptureWork::Step> step;
        if (captureStep) step.emplace();
        call.run(f);
    });
    return call.wait();
}

}  // namespace kavra
