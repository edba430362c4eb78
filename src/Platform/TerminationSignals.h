#pragma once

#include <functional>

namespace kavra {

// SIGTERM and SIGINT turned into the ordinary quit (and its clean-up) instead
// of ending the process on the spot. A thread of its own takes each signal as
// it comes, so the quit's bound can start even while the main thread is busy.
namespace TerminationSignals {
struct Handlers {
    // On the signals' own thread, at once; must be thread-safe and quick.
    std::function<void(int signalNumber)> arrived;
    // Then on the main thread, once its event loop runs.
    std::function<void(int signalNumber)> requested;
};
// Installs the handlers once per process, from the main thread after the
// application object exists. False when they could not be installed.
bool install(Handlers handlers);
}  // namespace TerminationSignals

}  // namespace kavra
