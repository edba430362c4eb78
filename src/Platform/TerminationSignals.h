#pragma once

#include <functional>

namespace kavra {

// SIGTERM and SIGINT turned into a call on the main thread, so that a
// termination request runs the ordinary quit (and its clean-up) instead of
// ending the process on the spot. Main thread.
namespace TerminationSignals {
// Installs the handlers once per process; `onRequest` gets the signal's
// number. False when they could not be installed.
bool install(std::function<void(int signalNumber)> onRequest);
}  // namespace TerminationSignals

}  // namespace kavra
