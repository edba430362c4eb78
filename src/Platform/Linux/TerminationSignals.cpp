#include "Platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

namespace kavra {
namespace {

int writeFd = -1;

// Async-signal-safe: one byte naming the signal.
void onSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(writeFd, &byte, 1);
    errno = saved;
}

// Blocks on the pipe for the rest of the process; the main thread gets each
// request through its event queue.
void watch(int readFd, const TerminationSignals::Handlers& handlers) {
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(readFd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return;
        const int number = byte;
        if (handlers.arrived) handlers.arrived(number);
        if (QCoreApplication* app = QCoreApplication::instance(); app && handlers.requested)
            QMetaObject::invokeMethod(
                app, [&handlers, number] { handlers.requested(number); }, Qt::QueuedConnection);
    }
}

}  // namespace

bool TerminationSignals::install(Handlers handlers) {
    if (writeFd >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // A signal never blocks in its handler; a full pipe already holds a request.
    if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    writeFd = fds[1];
    // Kept for the process's life, like the thread that reads them: a signal
    // may come while static destructors run.
    static const auto* kept = new TerminationSignals::Handlers(std::move(handlers));
    std::thread(watch, fds[0], std::cref(*kept)).detach();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace kavra
