#include "Platform/TerminationSignals.h"

#include "support/PumpEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <signal.h>

using namespace kavra;
using namespace std::chrono_literals;

namespace {

// The handlers stay installed for the rest of the process.
struct Seen {
    std::promise<int> arrived;
    std::atomic<std::thread::id> arrivalThread{};
    std::atomic<int> requests{0};
    std::atomic<int> requestedNumber{0};
};
Seen& seen() {
    static Seen* state = new Seen;
    return *state;
}

}  // namespace

TEST(TerminationSignals, ASignalArrivesWhileTheMainThreadIsBusyAndItsQuitRunsOnceTheLoopRuns) {
    std::future<int> arrived = seen().arrived.get_future();
    ASSERT_TRUE(TerminationSignals::install({
        .arrived =
            [](int number) {
                seen().arrivalThread = std::this_thread::get_id();
                seen().arrived.set_value(number);
            },
        .requested =
            [](int number) {
                seen().requestedNumber = number;
                ++seen().requests;
            },
    }));

    ASSERT_EQ(::raise(SIGTERM), 0);
    // The main thread runs no events while it waits here, as when it is busy.
    ASSERT_EQ(arrived.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(arrived.get(), SIGTERM);
    EXPECT_NE(seen().arrivalThread.load(), std::this_thread::get_id());
    EXPECT_EQ(seen().requests, 0);

    EXPECT_TRUE(test::pumpUntil([] { return seen().requests > 0; }, 20000));
    EXPECT_EQ(seen().requestedNumber, SIGTERM);
    test::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(seen().requests, 1);
}
