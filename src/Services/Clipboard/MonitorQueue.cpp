/*
 * Runs submitted functions and repeating timer ticks one at a time on a detached thread. Callers
 * change the shared state under its mutex and wake the thread; its loop picks work under that
 * mutex but runs it with the mutex released, so work may itself queue items or start and cancel
 * timers. Queued items go ahead of due ticks. Destruction sets a stop flag, after which nothing
 * more is picked, and on another thread it also waits until the state has been let go.
 */
#include "Services/Clipboard/MonitorQueue.h"

#include <QDebug>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace kavra {

// Everything the thread touches lives here, shared with the thread, so the
// thread can outlive the queue object when that is destroyed on it.
struct MonitorQueue::State {
    using Clock = std::chrono::steady_clock;
    struct Timer {
        std::chrono::nanoseconds interval;
        Clock::time_point due;
        std::shared_ptr<std::function<void()>> tick;
    };

    QString label;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> items;
    std::map<TimerId, Timer> timers;
    TimerId nextTimerId = 1;
    bool stopping = false;
    std::thread::id threadId;

    // The next thing to run, or none once stopping.
    std::function<void()> next(std::unique_lock<std::mutex>& lock) {
        // Both waits end in continue, so a wake-up looks at everything afresh: meanwhile an item
        // may have come, a timer been added or cancelled, or the stop flag set.
        while (!stopping) {
            if (!items.empty()) {
                std::function<void()> item = std::move(items.front());
                items.pop_front();
                return item;
            }
            auto soonest = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (soonest == timers.end() || it->second.due < soonest->second.due) soonest = it;
            if (soonest == timers.end()) {
                wake.wait(lock);
                continue;
            }
            if (Clock::now() < soonest->second.due) {
                wake.wait_until(lock, soonest->second.due);
                continue;
            }
            const TimerId id = soonest->first;
            std::shared_ptr<std::function<void()>> tick = soonest->second.tick;
            // The closure shares the tick, so a tick that cancels its own timer does not destroy
            // the function it is running in. The timer is looked up again afterwards because it
            // may be gone by then. It falls due one interval after the tick ends: at 500 ms, a
            // tick running from 0.5 s to 0.7 s is followed by one at 1.2 s.
            return [this, id, tick] {
                (*tick)();
                std::lock_guard relock(mutex);
                if (const auto found = timers.find(id); found != timers.end())
                    found->second.due = Clock::now() + found->second.interval;
            };
        }
        return {};
    }

    static void run(std::shared_ptr<State> state) {
        std::unique_lock lock(state->mutex);
        // An empty function is the sign to end, so work that is queued must hold something to
        // call.
        while (std::function<void()> item = state->next(lock)) {
            lock.unlock();
            item();
            item = nullptr;  // what it captured is released outside the lock
            lock.lock();
        }
        // Drop the rest outside the lock: it may hold the last reference to
        // whatever owns this queue.
        std::deque<std::function<void()>> rest = std::move(state->items);
        std::map<TimerId, Timer> timers = std::move(state->timers);
        lock.unlock();
    }
};

MonitorQueue::MonitorQueue(const QString& label) : state_(std::make_shared<State>()) {
    state_->label = label;
    // The thread's first step is to take this mutex, so it runs nothing before threadId is set and
    // isCurrent can answer.
    std::unique_lock lock(state_->mutex);
    std::thread thread(&State::run, state_);
    state_->threadId = thread.get_id();
    // Linux allows 16 bytes with the terminator and refuses longer names, so the cut is made on
    // the UTF-8 bytes.
    const QByteArray name = label.toUtf8().left(15);
    pthread_setname_np(thread.native_handle(), name.constData());
    thread.detach();
}

MonitorQueue::~MonitorQueue() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
    if (std::this_thread::get_id() == state_->threadId) return;  // it ends after this item
    lock.unlock();
    // The thread holds the state until it has dropped its items; wait for
    // that, so nothing of the monitor outlives its release.
    std::weak_ptr<State> watched = state_;
    // This reference would keep the count above zero and the wait below from ending. The lock is
    // released before, as it refers to a mutex inside the state.
    state_.reset();
    while (!watched.expired()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

const QString& MonitorQueue::label() const { return state_->label; }

bool MonitorQueue::isCurrent() const { return std::this_thread::get_id() == state_->threadId; }

void MonitorQueue::async(std::function<void()> f) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->items.push_back(std::move(f));
    state_->wake.notify_all();
}

void MonitorQueue::sync(const std::function<void()>& f) {
    // Waiting here on the queue's own thread would block the very thread that has to run f.
    if (isCurrent()) {
        f();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->items.push_back([&] {
            f();
            // Notifying under doneMutex keeps the waiter from returning, and so destroying these
            // locals, before notify_all is done.
            std::lock_guard doneLock(doneMutex);
            done = true;
            doneWake.notify_all();
        });
        state_->wake.notify_all();
    }
    std::unique_lock doneLock(doneMutex);
    doneWake.wait(doneLock, [&] { return done; });
}

MonitorQueue::TimerId MonitorQueue::startTimer(std::chrono::nanoseconds interval, std::function<void()> tick) {
    std::lock_guard lock(state_->mutex);
    const TimerId id = state_->nextTimerId++;
    state_->timers.emplace(id, State::Timer{.interval = interval,
                                            .due = State::Clock::now() + interval,
                                            .tick = std::make_shared<std::function<void()>>(std::move(tick))});
    // The thread may be asleep until a later deadline, or without one.
    state_->wake.notify_all();
    return id;
}

void MonitorQueue::cancelTimer(TimerId id) {
    std::shared_ptr<std::function<void()>> tick;
    {
        std::lock_guard lock(state_->mutex);
        const auto found = state_->timers.find(id);
        if (found == state_->timers.end()) return;
        tick = std::move(found->second.tick);
        state_->timers.erase(found);
    }
    // The tick's captures go outside the lock.
}

int MonitorQueue::timerCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->timers.size());
}

}  // namespace kavra
