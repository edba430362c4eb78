#pragma once

#include "Platform/PointerPressMonitor.h"

namespace kavra::test {

// Presses the test makes; delivered only while started.
class FakePointerPressMonitor final : public PointerPressMonitor {
public:
    bool start(Handler handler) override {
        handler_ = std::move(handler);
        return true;
    }
    void stop() override { handler_ = {}; }
    bool isStarted() const { return bool(handler_); }

    void press(QPoint position) {
        if (handler_) handler_(position);
    }

private:
    Handler handler_;
};

}  // namespace kavra::test
