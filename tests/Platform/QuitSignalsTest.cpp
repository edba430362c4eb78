#include "Platform/QuitSignals.h"

#include "support/SignalChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace kavra;
using namespace std::chrono_literals;

namespace {

// How a forked child ended: its exit code, or the signal that ended it.
struct Ending {
    std::optional<int> code;
    std::optional<int> signal;
};

Ending waitForChild(pid_t child) {
    Ending ending;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            test::signalChild(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return ending;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (WIFEXITED(status)) ending.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    return ending;
}

}  // namespace

// A launch's wait (the X server's check) with the signals held: a signal
// that comes meanwhile ends the process unless the answer comes within the
// grace, when it stays pending for the application's quit; one that is
// ignored (nohup's SIGHUP) changes nothing. Each case runs in a forked child
// with the signal sent to itself; the answer comes from a grandchild.
TEST(QuitSignals, ASignalDuringAWaitEndsTheProcessUnlessTheAnswerComesWithinTheGrace) {
    const struct {
        const char* name;
        int signalNumber;
        bool ignored;
        std::optional<int> answerAfterMs;  // none: never
        Ending expected;
    } cases[] = {
        {"no answer", SIGINT, false, std::nullopt, {.code = std::nullopt, .signal = SIGINT}},
        {"an answer within the grace", SIGTERM, false, 100, {.code = 0, .signal = std::nullopt}},
        {"an ignored signal", SIGHUP, true, 1000, {.code = 0, .signal = std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only async-signal-safe calls from here.
            int answer[2];
            if (::pipe(answer) != 0) ::_exit(10);
            // As at a process's start: another test may have installed the quit's handlers.
            for (const int number : {SIGTERM, SIGINT, SIGHUP}) ::signal(number, SIG_DFL);
            if (c.ignored) ::signal(c.signalNumber, SIG_IGN);
            QuitSignals::hold();
            if (c.answerAfterMs) {
                const pid_t writer = ::fork();
                if (writer == 0) {
                    const timespec pause{.tv_sec = *c.answerAfterMs / 1000,
                                         .tv_nsec = *c.answerAfterMs % 1000 * 1'000'000L};
                    ::nanosleep(&pause, nullptr);
                    (void)!::write(answer[1], "a", 1);
                    ::_exit(0);
                }
                if (writer < 0) ::_exit(11);
            }
            ::raise(c.signalNumber);
            if (!QuitSignals::waitReadable(answer[0], 20s, 500ms)) ::_exit(1);
            sigset_t pending;
            ::sigpending(&pending);
            // Still pending, for the quit's handler (an ignored one as well).
            ::_exit(sigismember(&pending, c.signalNumber) == 1 ? 0 : 2);
        }
        const Ending ending = waitForChild(child);
        EXPECT_EQ(ending.code, c.expected.code);
        EXPECT_EQ(ending.signal, c.expected.signal);
    }
}
