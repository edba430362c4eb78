#include "Platform/StallWatch.h"

#include "Platform/QuitDeadline.h"
#include "Platform/SerialQueue.h"
#include "support/SignalChild.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace kavra;
using namespace std::chrono_literals;

namespace {

// Checks the watch as a quit's wait does until it stalls or `limit` passes;
// whether it stalled.
bool waitUntilStalled(StallWatch& watch, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (watch.stalled()) return true;
        std::this_thread::sleep_until(watch.nextCheck());
    }
    return false;
}

}  // namespace

// A step of the capture computing keeps the work moving without any step
// ending; once it stops, the work stalls after the stall time; a step's end
// moves it too.
TEST(StallWatch, ProcessorTimeOrAnEndedStepKeepsTheWorkMovingAndNothingStallsIt) {
    std::atomic<int> progressed{0};
    std::atomic<std::chrono::steady_clock::time_point> lastProgress{};
    StallWatch watch(1000ms, std::chrono::steady_clock::time_point::max(), [&] {
        ++progressed;
        lastProgress = std::chrono::steady_clock::now();
    });
    std::atomic<bool> computing{true};
    std::thread busy([&] {
        const CaptureWork::Step step;
        volatile std::uint64_t sum = 0;
        while (computing) sum = sum + 1;
    });
    EXPECT_FALSE(waitUntilStalled(watch, 2500ms));
    EXPECT_GE(progressed, 1);
    computing = false;
    busy.join();

    // The stall counts from the last time the thread was seen computing,
    // which a busy machine may have kept from it well before it stopped.
    ASSERT_TRUE(waitUntilStalled(watch, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - lastProgress.load(), 950ms);

    const int before = progressed;
    watch.moved();
    EXPECT_EQ(progressed, before + 1);
    EXPECT_FALSE(watch.stalled());
}

// Only the capture's own work keeps the work moving: a step computing, or
// data of a read coming however slowly; other threads' processor time does
// not, whether a sliver of a core or a whole one (a transfer drained unread).
TEST(StallWatch, OnlyTheCapturesOwnWorkKeepsItMoving) {
    const auto spin = [](std::chrono::microseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        volatile std::uint64_t sum = 0;
        while (std::chrono::steady_clock::now() < end) sum = sum + 1;
    };
    struct Case {
        const char* what;
        std::function<void(const std::atomic<bool>& running)> work;
        bool moves;
    };
    const Case cases[] = {
        {"a step computing",
         [&](const std::atomic<bool>& running) {
             const CaptureWork::Step step;
             while (running) spin(1ms);
         },
         true},
        {"data trickling in",
         [](const std::atomic<bool>& running) {
             while (running) {
                 CaptureWork::received();
                 std::this_thread::sleep_for(1ms);
             }
         },
         true},
        {"a background thread computing", [&](const std::atomic<bool>& running) { while (running) spin(1ms); },
         false},
        {"a background thread using a sliver of a core",
         [&](const std::atomic<bool>& running) {
             while (running) {
                 spin(1ms);
                 std::this_thread::sleep_for(30ms);
             }
         },
         false},
    };
    for (const Case& c : cases) {
        std::atomic<bool> running{true};
        std::thread worker([&] { c.work(running); });
        StallWatch watch(1000ms, std::chrono::steady_clock::time_point::max(), nullptr);
        const auto start = std::chrono::steady_clock::now();
        const bool stalled = waitUntilStalled(watch, 4000ms);
        EXPECT_EQ(!stalled, c.moves) << c.what;
        if (stalled) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 950ms) << c.what;
        }
        running = false;
        worker.join();
    }
}

TEST(StallWatch, StallsAtTheLatestWhateverMoves) {
    StallWatch watch(60s, std::chrono::steady_clock::now() + 50ms, nullptr);
    watch.moved();
    EXPECT_TRUE(waitUntilStalled(watch, 5s));
}

// A step whose synchronous call to a queue runs on the queue's own thread
// (the queue was busy) still counts that thread's work as the capture's: a
// copy's write waiting behind other store work is not taken for a stall.
TEST(StallWatch, AStepsCallRunOnABusyQueuesThreadCountsAsTheCapturesWork) {
    SerialQueue queue(QStringLiteral("stall.test"));
    std::atomic<bool> release{false};
    queue.async([&] {
        while (!release) std::this_thread::sleep_for(1ms);
    });
    const std::chrono::nanoseconds before = CaptureWork::stepsCpuTime();
    std::thread caller([&] {
        const CaptureWork::Step step;
        queue.sync([] {
            // Spins by the thread's own clock: a loaded machine gives a span
            // of wall time only a sliver of the processor.
            const std::chrono::nanoseconds start = StallWatch::cpuTime(CLOCK_THREAD_CPUTIME_ID);
            volatile std::uint64_t sum = 0;
            while (StallWatch::cpuTime(CLOCK_THREAD_CPUTIME_ID) - start < 30ms) sum = sum + 1;
        });
    });
    std::this_thread::sleep_for(50ms);
    release = true;
    caller.join();
    EXPECT_GE(CaptureWork::stepsCpuTime() - before, 30ms);
}

namespace {

// Runs `waiter` in a child process, which writes a byte once it waits and
// another once its wait has given up; stops the child (SIGSTOP) once it
// waits, for `stop`, and continues it. How long the child ran after the
// continue before it gave up; none when it never did.
std::optional<std::chrono::milliseconds> runningTimeAfterAStop(const std::function<void(int)>& waiter,
                                                               std::chrono::milliseconds stop) {
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        waiter(channel[1]);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::optional<std::chrono::milliseconds> ran;
    char byte = 0;
    int status = 0;
    if (child > 0 && ::read(channel[0], &byte, 1) == 1 && test::signalChild(child, SIGSTOP) &&
        ::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
        std::this_thread::sleep_for(stop);  // the stop itself
        const auto continued = std::chrono::steady_clock::now();
        test::signalChild(child, SIGCONT);
        pollfd answer{.fd = channel[0], .events = POLLIN, .revents = 0};
        if (::poll(&answer, 1, 20'000) == 1 && ::read(channel[0], &byte, 1) == 1)
            ran = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - continued);
    }
    ::close(channel[0]);
    if (child > 0) {
        test::signalChild(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return ran;
}

void say(int channel) {
    const char byte = 1;
    (void)!::write(channel, &byte, 1);
}

}  // namespace

// Time the whole process was stopped (Ctrl+Z, SIGSTOP) counts against no
// one: after the continue, the work a quit waits for gets its whole stall
// time of running, and so does the quit's own bound, though the stop was
// longer than either.
TEST(StallWatch, TimeTheProcessWasStoppedCountsForNoOnesProgress) {
    const struct {
        const char* name;
        std::function<void(int)> waiter;
    } cases[] = {
        {"a quit's wait for the capture",
         [](int channel) {
             StallWatch watch(1000ms, std::chrono::steady_clock::time_point::max(), nullptr);
             EXPECT_FALSE(watch.stalled());
             say(channel);
             while (!watch.stalled()) std::this_thread::sleep_until(watch.nextCheck());
             say(channel);
         }},
        {"a quit's ceiling",
         [](int channel) {
             StallWatch watch(60s, std::chrono::steady_clock::now() + 1000ms, nullptr);
             EXPECT_FALSE(watch.stalled());
             say(channel);
             while (!watch.stalled()) std::this_thread::sleep_until(watch.nextCheck());
             say(channel);
         }},
        {"the quit's deadline",
         [](int channel) {
             QuitDeadline deadline([channel](std::chrono::milliseconds) {
                 say(channel);
                 ::_exit(0);
             });
             deadline.arm(1000ms, 1000ms);
             say(channel);
             for (;;) ::pause();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::chrono::milliseconds> ran = runningTimeAfterAStop(c.waiter, 1500ms);
        ASSERT_TRUE(ran.has_value());
        // Its second of running, less what it had used before the stop and one look's pace.
        EXPECT_GE(*ran, 700ms) << ran->count() << " ms";
    }
}
