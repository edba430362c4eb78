#pragma once

#include "Platform/KeyCapture.h"

#include <functional>
#include <vector>

namespace kavra::test {

// Key capture with a scripted answer to start(); type() hands a key to the
// handler as the keyboard thread would and records what passed on. Main thread.
class FakeKeyCapture final : public KeyCapture {
public:
    void setKeyHandler(KeyHandler handler) override { handler_ = std::move(handler); }
    void setCaptureEndedHandler(std::function<void()> handler) override { endedHandler_ = std::move(handler); }
    KeyCaptureStart start() override {
        ++starts;
        if (startAnswer == KeyCaptureStart::grabbed) capturing_ = true;
        return startAnswer;
    }
    void stop() override {
        if (capturing_) ++stops;
        capturing_ = false;
    }
    bool isCapturing() const override { return capturing_; }
    bool hotKeyPressAbandoned() const override { return pressAbandoned; }
    void markShown() override { ++shownMarks; }

    // A key press while capturing: the handler's answer, or declined when
    // nothing captures (the key goes straight to the active window).
    KeyDisposition type(const SidebarKeyEvent& event) {
        const KeyDisposition disposition = capturing_ && handler_ ? handler_(event) : KeyDisposition::declined;
        if (disposition == KeyDisposition::declined) passedOn.push_back(event);
        return disposition;
    }

    // The keyboard let go for a stop of the process; its owner is told once
    // the process continues.
    void endForStop() {
        capturing_ = false;
        if (endedHandler_) endedHandler_();
    }

    KeyCaptureStart startAnswer = KeyCaptureStart::grabbed;
    bool pressAbandoned = false;
    int starts = 0;
    int stops = 0;
    int shownMarks = 0;
    std::vector<SidebarKeyEvent> passedOn;

private:
    KeyHandler handler_;
    std::function<void()> endedHandler_;
    bool capturing_ = false;
};

}  // namespace kavra::test
