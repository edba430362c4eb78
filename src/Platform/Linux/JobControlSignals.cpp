#include "Platform/JobControlSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

namespace kavra {
namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

int stopWriteFd = -1;

// Async-signal-safe: one byte naming the signal.
void onStopSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(stopWriteFd, &byte, 1);
    errno = saved;
}

struct sigaction ourAction() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return action;
}

// Requests that came meanwhile belong to the same stop.
void dropQueued(int readFd) {
    pollfd fd{readFd, POLLIN, 0};
    char bytes[16];
    while (::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) && ::read(readFd, bytes, sizeof bytes) > 0) {
    }
}

// The signal sent to this thread alone with its default action: the thread
// that takes it stops the whole process before the call returns, so the
// handler cannot be back in place first and catch it again.
void stopBy(int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::tgkill(::getpid(), ::gettid(), number);
    const struct sigaction ours = ourAction();
    ::sigaction(number, &ours, nullptr);
}

// Blocks on the pipe for the rest of the process.
void watchStops(int readFd, const JobControlSignals::Handlers& handlers) {
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(readFd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return;
        const int number = byte;
        if (handlers.beforeStop) handlers.beforeStop(number);
        dropQueued(readFd);
        stopBy(number);
        // A write to the terminal from the background raises SIGTTOU again at
        // each restart until the stop takes effect: those belong to this stop.
        dropQueued(readFd);
        if (handlers.afterContinue) handlers.afterContinue(number);
    }
}

}  // namespace

bool JobControlSignals::install(Handlers handlers) {
    if (stopWriteFd >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // A signal never blocks in its handler; a full pipe already holds a request.
    if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    stopWriteFd = fds[1];
    // Kept for the process's life, like the thread that reads them.
    static const auto* kept = new JobControlSignals::Handlers(std::move(handlers));
    std::thread(watchStops, fds[0], std::cref(*kept)).detach();
    const struct sigaction action = ourAction();
    bool installed = true;
    for (const int number : kStopSignals) {
        // One that whoever started us ignores stays ignored.
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        installed = ::sigaction(number, &action, nullptr) == 0 && installed;
    }
    return installed;
}

}  // namespace kavra
