/*
 * Runs single-shot Qt timers whose firing and cancelling compete for one shared atomic flag. The
 * caller and the queued lambda hold copies of the same handle, and whichever clears the flag first
 * decides whether the callback runs.
 */
#include "Platform/TimerSource.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace kavra {

void TimerHandle::cancel()
{
    if (state_) state_->pending.store(false);
}

bool TimerHandle::isPending() const
{
    return state_ && state_->pending.load();
}

TimerHandle TimerHandle::makePending()
{
    TimerHandle handle;
    handle.state_ = std::make_shared<State>();
    return handle;
}

bool TimerHandle::claimFiring() const
{
    // Reads and clears in one step: with a separate load and store, a cancel could land in between
    // and the callback would still run.
    return state_ && state_->pending.exchange(false);
}

namespace {

class SystemTimerSource final : public TimerSource {
public:
    SystemTimerSource() { monotonic_.start(); }

    std::int64_t currentTimeMillis() const override { return QDateTime::currentMSecsSinceEpoch(); }

    std::int64_t monotonicMillis() const override { return monotonic_.elapsed(); }

    TimerHandle singleShot(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> callback) override
    {
        const TimerHandle handle = TimerHandle::makePending();
        // If the context goes first, Qt drops the lambda unrun and the handle stays pending.
        QTimer::singleShot(delay, Qt::PreciseTimer, context, [handle, callback = std::move(callback)] {
            if (handle.claimFiring()) callback();
        });
        return handle;
    }

private:
    QElapsedTimer monotonic_;
};

}  // namespace

std::shared_ptr<TimerSource> TimerSource::system()
{
    static const auto source = std::make_shared<SystemTimerSource>();
    return source;
}

}  // namespace kavra
