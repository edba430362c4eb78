#pragma once

#include <functional>

namespace kavra {

// SIGTERM, SIGINT and SIGHUP (unless ignored by whoever started us, as nohup
// does) turned into the ordinary quit (and its clean-up) instead of ending
// the process on the spot. A thread of its own takes each signal as
// it comes, so the quit's bound can start even while the main thread is busy.
namespace TerminationSignals {
struct Handlers {
    // On the signals' own thread, at once; must be thread-safe and quick.
    std::function<void(int signalNumber)> arrived;
    // Then on the main thread, once its event loop runs.
    std::function<void(int signalNumber)> requested;
};
// Installs the handlers once per process, from the main thread after the
// application object exists, and lets through what holdUntilInstalled()
// held. False when they could not be installed.
bool install(Handlers handlers);
// From the main thread before any other thread exists: the three signals
// wait, pending, for install() instead of ending the process with their
// default action while it starts (no quit, no quit line). Threads started
// meanwhile keep them blocked; the main thread takes them. The mask outlives
// an exec: the `kavra` front holds them from its first line for the
// application it becomes.
void holdUntilInstalled();
}  // namespace TerminationSignals

}  // namespace kavra
