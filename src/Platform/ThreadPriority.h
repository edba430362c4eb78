#pragma once

namespace kavra {

// Moves the calling thread to the idle scheduling class, so that its work
// only takes processor time nothing else wants. False when the system
// refused (the thread keeps its priority). The calling thread.
bool lowerCurrentThreadToIdlePriority();

}  // namespace kavra
