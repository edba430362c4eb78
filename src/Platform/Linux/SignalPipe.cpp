#include "Platform/Linux/SignalPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

namespace kavra {
namespace {

// The pipe each taken signal's byte goes to.
std::atomic<int> writeFds[NSIG];

// Async-signal-safe: one byte naming the signal.
void onSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(writeFds[number].load(std::memory_order_relaxed), &byte, 1);
    errno = saved;
}

}  // namespace

const SignalPipe* SignalPipe::open(Handler handler) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    // A signal never blocks in its handler; a full pipe already holds a request.
    if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    // Kept for the process's life, like the thread that reads it.
    const auto* pipe = new SignalPipe(fds[0], fds[1], std::move(handler));
    std::thread(&SignalPipe::watch, pipe).detach();
    return pipe;
}

SignalPipe::SignalPipe(int readFd, int writeFd, Handler handler)
    : readFd_(readFd), writeFd_(writeFd), handler_(std::move(handler)) {}

bool SignalPipe::catchSignals(std::span<const int> numbers, Ignored ignored) const {
    bool installed = true;
    for (const int number : numbers) {
        // One that whoever started us ignores stays ignored.
        struct sigaction before {};
        if (ignored == Ignored::leave && ::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        installed = catchSignal(number) && installed;
    }
    return installed;
}

bool SignalPipe::catchSignal(int signalNumber) const {
    if (signalNumber <= 0 || signalNumber >= NSIG) return false;
    writeFds[signalNumber].store(writeFd_, std::memory_order_relaxed);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

void SignalPipe::dropQueued() const {
    pollfd fd{readFd_, POLLIN, 0};
    char bytes[16];
    while (::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) && ::read(readFd_, bytes, sizeof bytes) > 0) {
    }
}

// Blocks on the pipe for the rest of the process.
void SignalPipe::watch() const {
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(readFd_, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return;
        handler_(*this, byte);
    }
}

}  // namespace kavra
