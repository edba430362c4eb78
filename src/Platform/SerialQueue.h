#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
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

// A serial executor: one named thread runs the submitted work items one at a
// time, in submission order. All members are thread-safe. Not copyable.
//
// The destructor runs every item already submitted, then joins the thread; it
// must not run on the queue's own thread (that is a fatal error).
class SerialQueue {
public:
    // Starts the thread, named after the label (cut to the 15 characters the
    // kernel keeps).
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    // True when the caller runs on this queue's thread.
    bool isCurrent() const;

    // Runs f on the queue and blocks until it has run; returns f's result or
    // rethrows its exception in the caller. Throws SerialQueueReentryError
    // when called from the queue itself.
    template <typename F>
    std::invoke_result_t<F&> sync(F&& f);

    // Queues f and returns at once. An exception escaping f is logged and
    // dropped; the queue keeps running.
    void async(std::function<void()> f);

private:
    void enqueue(std::function<void()> item);
    void run();

    const QString label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

template <typename F>
std::invoke_result_t<F&> SerialQueue::sync(F&& f) {
    using Result = std::invoke_result_t<F&>;
    if (isCurrent()) throw SerialQueueReentryError(label_);
    // The item co-owns the task so that its shared state outlives the worker's
    // last touch of it, whenever the caller wakes up.
    auto task = std::make_shared<std::packaged_task<Result()>>([&f]() -> Result { return f(); });
    std::future<Result> done = task->get_future();
    enqueue([task] { (*task)(); });
    return done.get();
}

}  // namespace kavra
