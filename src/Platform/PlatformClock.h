#pragma once

#include <chrono>

namespace kavra {

// The one clock that clipboard snapshots and application activations are
// stamped with, so the clipboard monitor can tell which application was
// active when a copy happened. Monotonic; any thread.
using PlatformClock = std::chrono::steady_clock;

}  // namespace kavra
