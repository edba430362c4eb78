#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace kavra {

// How long the user has left keyboard and pointer alone on the whole desktop.
class IdleTime {
public:
    virtual ~IdleTime() = default;

    // Milliseconds since the last keyboard or pointer input anywhere; none
    // when this desktop cannot tell (no display, no screen-saver extension).
    // Main thread.
    virtual std::optional<std::int64_t> millisSinceLastInput() = 0;
};

}  // namespace kavra
