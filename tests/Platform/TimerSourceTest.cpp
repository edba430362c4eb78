/*
 * Checks one-shot timers from two sources: the system's, which needs a running Qt event loop and
 * real waiting, and a manual one whose clock the tests move with advance, so that due times can be
 * compared exactly. Both tie a callback to a context object and return a handle that can cancel
 * it.
 */
#include "Platform/TimerSource.h"
#include "fakes/ManualTimerSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kavra;
using namespace std::chrono_literals;

namespace {

// Runs a nested event loop for the duration, because a plain sleep would deliver no timers.
void spinFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(TimerSourceTest, SystemTimerFiresOnceAndCancelStopsIt)
{
    int argc = 0;
    // Qt allows one application object per process, so an existing one is used. It keeps a
    // reference to argc, which is therefore declared first and destroyed last.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, nullptr);

    auto source = TimerSource::system();
    QObject context;
    int fired = 0;
    int cancelledFired = 0;
    const TimerHandle kept = source->singleShot(5ms, &context, [&] { ++fired; });
    TimerHandle dropped = source->singleShot(5ms, &context, [&] { ++cancelledFired; });
    // No events have run yet, so the timer cannot have fired before this, however slow the
    // machine.
    dropped.cancel();
    EXPECT_TRUE(kept.isPending());
    EXPECT_FALSE(dropped.isPending());

    QElapsedTimer waited;
    waited.start();
    while (fired == 0 && waited.elapsed() < 5000) spinFor(5ms);
    // Well past 5 ms, so a second firing or the cancelled timer would show.
    spinFor(20ms);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_FALSE(kept.isPending());

    const std::int64_t before = source->monotonicMillis();
    EXPECT_GE(source->monotonicMillis(), before);
    EXPECT_GT(source->currentTimeMillis(), 1'600'000'000'000);
}

TEST(ManualTimerSourceTest, FiresInDueOrderWithTheClockAtEachDueTime)
{
    // The 1000 sets only the wall clock; the monotonic one starts at 0, hence 1030 and 30 at the
    // end.
    ManualTimerSource clock(1000);
    QObject context;
    std::vector<std::pair<int, std::int64_t>> fired;
    clock.singleShot(30ms, &context, [&] { fired.push_back({3, clock.monotonicMillis()}); });
    clock.singleShot(10ms, &context, [&] {
        fired.push_back({1, clock.monotonicMillis()});
        // Falls due within the same advance.
        clock.singleShot(5ms, &context, [&] { fired.push_back({2, clock.monotonicMillis()}); });
    });
    clock.singleShot(30ms, &context, [&] { fired.push_back({4, clock.monotonicMillis()}); });
    const TimerHandle cancelled = clock.singleShot(20ms, &context, [&] { fired.push_back({99, 0}); });
    TimerHandle(cancelled).cancel();

    // Fires 1 at 10 and the timer it adds at 15, leaving the two due at 30.
    clock.advance(29ms);
    EXPECT_EQ(clock.pendingCount(), 2);
    clock.advance(1ms);
    // Timers 3 and 4 are both due at 30 and run in the order they were set.
    const std::vector<std::pair<int, std::int64_t>> expected{{1, 10}, {2, 15}, {3, 30}, {4, 30}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.currentTimeMillis(), 1030);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualTimerSourceTest, TimerOfADestroyedContextNeverFires)
{
    ManualTimerSource clock;
    int fired = 0;
    {
        QObject context;
        clock.singleShot(10ms, &context, [&] { ++fired; });
    }
    clock.advance(20ms);
    EXPECT_EQ(fired, 0);
}
