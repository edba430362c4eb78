#include "Platform/QuitSignals.h"

#include <ctime>
#include <initializer_list>

#include <poll.h>
#include <pthread.h>
#include <signal.h>

namespace kavra {

namespace {

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, number);
    return set;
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
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigdelset(&during, number);
    if (timeoutMs < 0) return ::ppoll(fds, count, nullptr, &during);
    const timespec bound{.tv_sec = timeoutMs / 1000, .tv_nsec = static_cast<long>(timeoutMs % 1000) * 1'000'000};
    return ::ppoll(fds, count, &bound, &during);
}

}  // namespace kavra
