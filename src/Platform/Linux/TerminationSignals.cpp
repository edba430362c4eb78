#include "Platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>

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

}  // namespace

bool TerminationSignals::install(std::function<void(int)> onRequest) {
    if (writeFd >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    writeFd = fds[1];
    const int readFd = fds[0];
    auto* notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [readFd, onRequest = std::move(onRequest)] {
        char byte = 0;
        while (::read(readFd, &byte, 1) == 1) onRequest(byte);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace kavra
