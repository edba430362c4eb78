#include "Platform/JobControlSignals.h"

#include "support/SignalChild.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

using namespace kavra;

namespace {

// One byte from `fd` within `timeoutMs`; none at the time-out or the end.
std::optional<char> readByte(int fd, int timeoutMs) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) != 1) return std::nullopt;
    char byte = 0;
    if (::read(fd, &byte, 1) != 1) return std::nullopt;
    return byte;
}

}  // namespace

// In a child of its own process group: the stop must not reach this test's
// runner, and a stop signal in an orphaned group would be ignored.
TEST(JobControlSignals, EachStopSignalRunsTheStepBeforeTheStopAndTheOtherOnceContinued) {
    for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(number);
        int steps[2];
        ASSERT_EQ(::pipe(steps), 0);
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setpgid(0, 0);
            const bool installed = JobControlSignals::install({
                .beforeStop =
                    [&](int seen) { [[maybe_unused]] auto n = ::write(steps[1], seen == number ? "b" : "x", 1); },
                .afterContinue =
                    [&](int seen) {
                        [[maybe_unused]] auto n = ::write(steps[1], seen == number ? "c" : "x", 1);
                        n = ::write(done[1], "d", 1);
                    },
            });
            if (!installed) ::_exit(2);
            ::kill(::getpid(), number);
            ::_exit(readByte(done[0], 60000) == 'd' ? 0 : 3);
        }
        ::close(steps[1]);
        ::close(done[0]);
        ::close(done[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
        EXPECT_EQ(WSTOPSIG(status), number);
        // The step before had run when the process stopped; the other waits for SIGCONT.
        EXPECT_EQ(readByte(steps[0], 0), 'b');
        EXPECT_EQ(readByte(steps[0], 0), std::nullopt);
        ASSERT_TRUE(test::signalChild(child, SIGCONT));
        EXPECT_EQ(readByte(steps[0], 60000), 'c');
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        ::close(steps[0]);
    }
}
