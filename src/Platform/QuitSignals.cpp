#include "Platform/QuitSignals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <initializer_list>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kavra {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kQuitSignals) sigaddset(&set, number);
    return set;
}

// Whether `number`, let through, would end the process: its action is the
// default one (nobody installs another before TerminationSignals, which
// releases them itself), not ignored as nohup leaves SIGHUP.
bool endsProcess(int number) {
    struct sigaction action {};
    return ::sigaction(number, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
           action.sa_handler == SIG_DFL;
}

}  // namespace

void QuitSignals::hold() {
    const sigset_t set = quitSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void QuitSignals::release() {
    const sigset_t set = quitSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int QuitSignals::pollLettingThrough(pollfd* fds, unsigned long count, int timeoutMs) {
    sigset_t during;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &during);
    for (const int number : kQuitSignals) sigdelset(&during, number);
    if (timeoutMs < 0) return ::ppoll(fds, count, nullptr, &during);
    const timespec bound{.tv_sec = timeoutMs / 1000, .tv_nsec = static_cast<long>(timeoutMs % 1000) * 1'000'000};
    return ::ppoll(fds, count, &bound, &during);
}

bool QuitSignals::waitReadable(int fd, std::chrono::milliseconds bound, std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    // Readable while one of them is pending, which it leaves pending. One
    // that is ignored is watched no more: it stays pending and changes nothing.
    sigset_t watched = quitSignals();
    const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    auto deadline = Clock::now() + bound;
    bool ending = false;
    bool readable = false;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd entries[2] = {{.fd = fd, .events = POLLIN, .revents = 0},
                             {.fd = signals, .events = POLLIN, .revents = 0}};
        const nfds_t count = signals >= 0 && !ending ? 2 : 1;
        if (::poll(entries, count, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (entries[0].revents != 0) {
            readable = true;
            break;
        }
        if (count < 2 || entries[1].revents == 0) continue;
        sigset_t pending;
        ::sigpending(&pending);
        for (const int number : kQuitSignals) {
            if (sigismember(&watched, number) != 1 || sigismember(&pending, number) != 1) continue;
            if (endsProcess(number))
                ending = true;
            else
                sigdelset(&watched, number);
        }
        if (ending)
            deadline = std::min(deadline, Clock::now() + grace);
        else
            ::signalfd(signals, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    if (signals >= 0) ::close(signals);
    if (ending && !readable) {
        // Delivered here, it ends the process as it would have unheld.
        release();
        hold();
    }
    return readable;
}

}  // namespace kavra
