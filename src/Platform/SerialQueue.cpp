#include "Platform/SerialQueue.h"

#include <QDebug>

#include <pthread.h>

namespace kavra {

SerialQueueReentryError::SerialQueueReentryError(const QString& label)
    : std::logic_error("serial queue \"" + label.toStdString() + "\" entered again from its own thread") {}

SerialQueue::SerialQueue(const QString& label) : label_(label), thread_([this] { run(); }) {
    // The kernel keeps 15 bytes of a thread name.
    const QByteArray name = label_.toUtf8().left(15);
    pthread_setname_np(thread_.native_handle(), name.constData());
}

SerialQueue::~SerialQueue() {
    if (isCurrent()) qFatal("SerialQueue \"%s\" destroyed on its own thread", qPrintable(label_));
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool SerialQueue::isCurrent() const {
    const std::thread::id self = std::this_thread::get_id();
    if (self == thread_.get_id()) return true;
    std::lock_guard lock(mutex_);
    return self == inlineThread_;
}

bool SerialQueue::tryTakeInline() {
    std::lock_guard lock(mutex_);
    if (busy_ || stopping_ || !items_.empty()) return false;
    busy_ = true;
    inlineThread_ = std::this_thread::get_id();
    return true;
}

void SerialQueue::releaseInline() {
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        inlineThread_ = {};
    }
    wake_.notify_one();  // items queued meanwhile may run now
}

void SerialQueue::async(std::function<void()> f) {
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
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !busy_ && (stopping_ || !items_.empty()); });
            if (items_.empty()) return;  // stopping, and everything submitted has run
            item = std::move(items_.front());
            items_.pop_front();
            busy_ = true;
        }
        item();
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
}

}  // namespace kavra
