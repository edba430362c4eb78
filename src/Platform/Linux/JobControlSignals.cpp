#include "Platform/JobControlSignals.h"

#include "Platform/Linux/SignalPipe.h"

#include <signal.h>
#include <unistd.h>
#include <utility>

namespace kavra {
namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The signal sent to this thread alone with its default action: the thread
// that takes it stops the whole process before the call returns, so the
// handler cannot be back in place first and catch it again.
void stopBy(const SignalPipe& pipe, int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::tgkill(::getpid(), ::gettid(), number);
    pipe.catchSignal(number);
}

}  // namespace

bool JobControlSignals::install(Handlers handlers) {
    static const SignalPipe* pipe = nullptr;
    if (pipe) return true;
    pipe = SignalPipe::open([handlers = std::move(handlers)](const SignalPipe& signalPipe, int number) {
        if (handlers.beforeStop) handlers.beforeStop(number);
        // Requests that came meanwhile belong to the same stop.
        signalPipe.dropQueued();
        stopBy(signalPipe, number);
        // A write to the terminal from the background raises SIGTTOU again at
        // each restart until the stop takes effect: those belong to this stop.
        signalPipe.dropQueued();
        if (handlers.afterContinue) handlers.afterContinue(number);
    });
    return pipe && pipe->catchSignals(kStopSignals, SignalPipe::Ignored::leave);
}

}  // namespace kavra
