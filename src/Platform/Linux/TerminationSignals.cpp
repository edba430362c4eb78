#include "Platform/TerminationSignals.h"

#include "Platform/Linux/SignalPipe.h"
#include "Platform/QuitSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <signal.h>
#include <utility>

namespace kavra {
namespace {

// The signals of QuitSignals.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT};
// The terminal that started us went away. One that whoever started us
// ignores (nohup) stays ignored.
constexpr int kHangUpSignals[] = {SIGHUP};

}  // namespace

void TerminationSignals::holdUntilInstalled() { QuitSignals::hold(); }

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
    const bool installed = pipe && pipe->catchSignals(kQuitSignals, SignalPipe::Ignored::take) &&
                           pipe->catchSignals(kHangUpSignals, SignalPipe::Ignored::leave);
    // One that came while they were held is taken now, by its handler.
    QuitSignals::release();
    return installed;
}

}  // namespace kavra
