#include "Platform/TerminationSignals.h"

#include "support/PumpEvents.h"
#include "support/SignalChild.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

namespace {

constexpr char kChannelVariable[] = "KAVRA_TEST_TERMINATION_CHANNEL";

char readByte(int fd) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    char byte = 0;
    if (::poll(&ready, 1, 20'000) != 1 || ::read(fd, &byte, 1) != 1) return 0;
    return byte;
}

}  // namespace

// A SIGTERM that comes while the application starts, before its handlers are
// installed, waits for them and becomes the quit, instead of ending the
// process with no quit and no quit line. The process that starts is this
// test program again, running the test below.
TEST(TerminationSignals, ASignalBeforeTheHandlersAreInstalledWaitsForThem) {
    int channel[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
    const QByteArray variable = QByteArray(kChannelVariable) + '=' + QByteArray::number(channel[1]);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(const_cast<char*>(variable.constData()));
    environment.push_back(nullptr);
    char filter[] = "--gtest_filter=TerminationSignalsStart.TakesASignalThatCameBeforeItsHandlers";
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, filter, nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program, &quiet, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);
    ::close(channel[1]);
    EXPECT_EQ(readByte(channel[0]), 'h');  // held, not installed yet
    EXPECT_TRUE(test::signalChild(child, SIGTERM));
    const char go = 'g';
    EXPECT_EQ(::write(channel[0], &go, 1), 1);
    EXPECT_EQ(readByte(channel[0]), 'a');  // its handler took it
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(channel[0]);
}

TEST(TerminationSignalsStart, TakesASignalThatCameBeforeItsHandlers) {
    const QByteArray channelText = qgetenv(kChannelVariable);
    if (channelText.isEmpty()) GTEST_SKIP() << "the process that TerminationSignals.ASignalBefore… starts";
    const int channel = channelText.toInt();
    TerminationSignals::holdUntilInstalled();
    const char held = 'h';
    ASSERT_EQ(::write(channel, &held, 1), 1);
    ASSERT_EQ(readByte(channel), 'g');  // the signal was sent
    TerminationSignals::install({
        .arrived =
            [channel](int number) {
                const char arrived = number == SIGTERM ? 'a' : '?';
                (void)!::write(channel, &arrived, 1);
                ::_exit(0);
            },
        .requested = nullptr,
    });
    for (;;) ::pause();
}
