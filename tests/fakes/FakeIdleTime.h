#pragma once

#include "Platform/IdleTime.h"

namespace kavra::test {

// A desktop idle time the test sets; none stands for a desktop that cannot tell.
class FakeIdleTime final : public IdleTime {
public:
    std::optional<std::int64_t> millis = 0;
    int reads = 0;

    std::optional<std::int64_t> millisSinceLastInput() override {
        ++reads;
        return millis;
    }
};

}  // namespace kavra::test
