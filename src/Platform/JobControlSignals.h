#pragma once

#include <functional>

namespace kavra {

// The job-control stops (Ctrl+Z in the terminal that started us: SIGTSTP, and
// SIGTTIN, SIGTTOU for a background process at its terminal) with a step
// before the process stops and one once it continues. A process stopped while
// it holds the desktop's keyboard would keep every window from its keys, even
// from the `fg` that could continue it. A thread of its own takes the signal,
// runs the step before, then stops the process by the signal's own default
// action (which the kernel skips for an orphaned process group, as it would
// have). A stop by SIGSTOP or a debugger cannot be caught and runs neither.
namespace JobControlSignals {
struct Handlers {
    // On the signals' thread, whatever the main thread is doing; the process
    // stops once it returns.
    std::function<void(int signalNumber)> beforeStop;
    // On the same thread once the process continues (or at once when the
    // stop was skipped).
    std::function<void(int signalNumber)> afterContinue;
};
// Installs the handlers once per process. False when they could not be installed.
bool install(Handlers handlers);
}  // namespace JobControlSignals

}  // namespace kavra
