/*
 * Runs work items one at a time, on the queue's thread or, for a synchronous call that finds the
 * queue idle, on the caller's. Both ways claim the queue by setting busy under the State's mutex
 * and clear it afterwards, which is what keeps items from overlapping. The wake condition tells
 * the thread to look for work or for stopping, and idle tells a waiting destructor that an item
 * has ended.
 */
#include "Platform/SerialQueue.h"

#include <QDebug>

#include <atomic>

#include <pthread.h>

namespace kavra {

SerialQueueReentryError::SerialQueueReentryError(const QString& label)
    : std::logic_error("serial queue \"" + label.toStdString() + "\" entered again from its own thread") {}

namespace {

std::atomic<bool> leftItemRunning{false};

}  // namespace

SerialQueue::SerialQueue(const QString& label, SerialQueueEnding ending, std::chrono::milliseconds leaveAfter)
    : label_(label), ending_(ending), leaveAfter_(leaveAfter), thread_([state = state_] { run(state); }) {
    // The kernel keeps 15 bytes of a thread name.
    const QByteArray name = label_.toUtf8().left(15);
    pthread_setname_np(thread_.native_handle(), name.constData());
}

SerialQueue::~SerialQueue() {
    if (isCurrent()) qFatal("SerialQueue \"%s\" destroyed on its own thread", qPrintable(label_));
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    if (ending_ == SerialQueueEnding::leaveRunningItem) {
        state_->items.clear();
        // The predicate is checked before any waiting, so with a leaveAfter of 0 an idle queue
        // still goes on to the join and only a busy one is left behind.
        if (!state_->idle.wait_for(lock, leaveAfter_, [this] { return !state_->busy; })) {
            lock.unlock();
            state_->wake.notify_one();
            qWarning("Queue \"%s\" left its running work item behind", qPrintable(label_));
            leftItemRunning.store(true);
            // A std::thread still joinable at its destruction would terminate the process. The
            // detached thread finishes its item, then finds stopping set and no items, and
            // returns.
            thread_.detach();
            return;
        }
    }
    lock.unlock();
    state_->wake.notify_one();
    thread_.join();
}

void SerialQueue::stopWaitingForRunningItem() {
    const std::lock_guard lock(state_->mutex);
    leaveAfter_ = std::chrono::milliseconds(0);
}

bool SerialQueue::leftRunningItems() { return leftItemRunning.load(); }

bool SerialQueue::isCurrent() const {
    const std::thread::id self = std::this_thread::get_id();
    if (self == thread_.get_id()) return true;
    std::lock_guard lock(state_->mutex);
    return self == state_->inlineThread;
}

bool SerialQueue::tryTakeInline() {
    std::lock_guard lock(state_->mutex);
    // Queued items also refuse the inline run, or the call would overtake work submitted before
    // it.
    if (state_->busy || state_->stopping || !state_->items.empty()) return false;
    state_->busy = true;
    state_->inlineThread = std::this_thread::get_id();
    return true;
}

void SerialQueue::releaseInline() {
    bool threadHasWork = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->busy = false;
        state_->inlineThread = {};
        threadHasWork = state_->stopping || !state_->items.empty();
    }
    state_->idle.notify_all();
    // Items queued meanwhile may run now. Otherwise the thread has nothing
    // to wake for: waking it anyway cost each call two thread switches.
    if (threadHasWork) state_->wake.notify_one();
}

void SerialQueue::async(std::function<void()> f) {
    // The label is copied into the item, since an item left running may log its failure after the
    // queue is gone.
    enqueue([label = label_, f = std::move(f)] {
        try {
            f();
        } catch (const std::exception& error) {
            qWarning("Work item on queue \"%s\" failed: %s", qPrintable(label), error.what());
        } catch (...) {
            qWarning("Work item on queue \"%s\" failed", qPrintable(label));
        }
    });
}

void SerialQueue::enqueue(std::function<void()> item) {
    {
        std::lock_guard lock(state_->mutex);
        state_->items.push_back(std::move(item));
    }
    state_->wake.notify_one();
}

void SerialQueue::run(const std::shared_ptr<State>& state) {
    for (;;) {
        std::function<void()> item;
        {
            std::unique_lock lock(state->mutex);
            // Waiting for busy to clear as well keeps the thread off the queue while a caller runs
            // inline, even when items or a stop are already there.
            state->wake.wait(lock, [&] { return !state->busy && (state->stopping || !state->items.empty()); });
            if (state->items.empty()) return;  // stopping, and everything submitted has run
            item = std::move(state->items.front());
            state->items.pop_front();
            state->busy = true;
        }
        // Runs without the lock, so the item can submit more work. Items from async() and sync()
        // catch their own exceptions; one escaping here would terminate the process.
        item();
        item = nullptr;  // what it holds goes before the queue counts as idle
        {
            std::lock_guard lock(state->mutex);
            state->busy = false;
        }
        state->idle.notify_all();
    }
}

}  // namespace kavra
