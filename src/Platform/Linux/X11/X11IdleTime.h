#pragma once

#include "Platform/IdleTime.h"

namespace kavra {

// The X server's own count of the time since the last keyboard or pointer
// input (MIT-SCREEN-SAVER, ms_since_user_input). None without a display or
// without the extension. Connects for each reading.
class X11IdleTime final : public IdleTime {
public:
    std::optional<std::int64_t> millisSinceLastInput() override;
};

}  // namespace kavra
