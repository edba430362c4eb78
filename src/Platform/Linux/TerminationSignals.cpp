#include "Platform/TerminationSignals.h"

#include "Platform/Linux/SignalPipe.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <signal.h>
#include <utility>

namespace kavra {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

}  // namespace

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
    return pipe && pipe->catchSignals(kQuitSignals, SignalPipe::Ignored::take);
}

}  // namespace kavra
