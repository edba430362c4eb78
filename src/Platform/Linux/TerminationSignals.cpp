#include "Platform/TerminationSignals.h"

#include "Platform/Linux/SignalPipe.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pthread.h>
#include <signal.h>
#include <utility>

namespace kavra {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kQuitSignals) sigaddset(&set, number);
    return set;
}

}  // namespace

void TerminationSignals::holdUntilInstalled() {
    const sigset_t held = quitSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

bool TerminationSignals::install(Handlers handlers) {
    static const SignalPipe* pipe = nullptr;
    if (pipe) return true;
    // The main thread gets each request through its event queue.
    pipe = SignalPipe::open([handlers = std::move(handlers)](const SignalPipe&, int number) {
        if (handlers.arrived) handlers.arrived(number);
        if (QCoreApplication* app = QCoreApplication::instance(); app && handlers.requested)
            QMetaObject::invokeMethod(
                app, [&handlers, number] { handlers.requested(number); }, Qt::QueuedConnection);
    });
    const bool installed = pipe && pipe->catchSignals(kQuitSignals, SignalPipe::Ignored::take);
    // One that came while they were held is taken now, by its handler.
    const sigset_t held = quitSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
    return installed;
}

}  // namespace kavra
