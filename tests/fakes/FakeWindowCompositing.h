#pragma once

#include "Platform/WindowCompositing.h"

namespace kavra::test {

// A desktop whose compositing the test sets; counts the questions.
class FakeWindowCompositing final : public WindowCompositing {
public:
    State current = State::composited;
    int asked = 0;

    State state() override {
        ++asked;
        return current;
    }
};

}  // namespace kavra::test
