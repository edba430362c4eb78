#include "ViewModels/StoreWorkRunners.h"

namespace kavra {

StoreTaskHandle StoreTaskHandle::make() {
    StoreTaskHandle handle;
    handle.state_ = std::make_shared<State>();
    return handle;
}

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

void StoreTaskHandle::clearCancellationHandler(quint64 step) const {
    if (!state_) return;
    std::function<void()> dropped;
    std::lock_guard guard(state_->lock);
    if (state_->step == step) dropped = std::exchange(state_->handler, nullptr);
}

StoreWorkRunners::StoreWorkRunners(int maxThreads) {
    pool_.setMaxThreadCount(maxThreads);
    pool_.setObjectName(QStringLiteral("kavra.store-work"));
}

StoreWorkRunners::~StoreWorkRunners() { pool_.waitForDone(); }

void StoreWorkRunners::waitForDone() { pool_.waitForDone(); }

void StoreWorkRunners::submit(std::function<void()> job) { pool_.start(std::move(job)); }

}  // namespace kavra
