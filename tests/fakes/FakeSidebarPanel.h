/*
 * Keeps a panel's window state in plain fields and logs or counts the calls that change it.
 * Opacity is the one part that changes over time: fadeTo() either finishes at once or starts a
 * tick on the test's clock, and both ways end in finishFade(). Key events reach the monitor only
 * through type(), and only while the panel has the focus.
 */
#pragma once

#include "Platform/RepeatingTimer.h"
#include "Services/Hotkeys/SidebarPanel.h"

#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace kavra::test {

// A panel that records what it was told; focus requests take effect unless
// `focusRefused`. Fades step linearly at the frame interval on `clock` (set
// by the test; without one a fade ends at once). Main thread.
class FakeSidebarPanel final : public SidebarPanel {
public:
    bool isVisible() const override { return mapped; }
    QRect frame() const override { return currentFrame; }
    void setFrame(const QRect& frame) override {
        currentFrame = frame;
        ++frameSets;
    }
    double alpha() const override { return opacity; }
    void setAlpha(double alpha) override {
        // Setting the opacity directly abandons a running fade: its tick stops and its completion
        // is dropped without being called.
        fadeTick.cancel();
        fadeFinished = {};
        opacity = alpha;
    }
    void fadeTo(double alpha, std::chrono::milliseconds duration, std::function<void()> finished) override {
        // A new fade replaces the running one, starting from the opacity reached so far; the
        // earlier completion is overwritten and never runs.
        fadeTick.cancel();
        ++fades;
        fadeTarget = alpha;
        fadeDuration = duration;
        fadeFinished = std::move(finished);
        const double from = opacity;
        // Without a clock the completion runs before fadeTo() returns, so callers must have their
        // state ready by then.
        if (!clock) return finishFade();
        const std::int64_t start = clock->monotonicMillis();
        fadeTick = frameTick(*clock, &context, [this, from, alpha, start, duration] {
            const auto elapsed = clock->monotonicMillis() - start;
            // Checked before the division below, so a zero duration finishes on the first tick
            // instead of dividing by zero.
            if (elapsed >= duration.count()) return finishFade();
            // Computed from the starting opacity and the time passed, not added up per tick, so
            // late or skipped ticks do no harm: from 0 to 1 over 200 ms, the value at 50 ms is
            // 0.25.
            opacity = from + (alpha - from) * double(elapsed) / double(duration.count());
        });
    }
    void finishFade() {
        fadeTick.cancel();
        opacity = fadeTarget;
        // The completion is taken out before it is called, so it runs at most once and may itself
        // start another fade without having that fade's completion cleared afterwards.
        if (auto done = std::exchange(fadeFinished, {})) done();
    }
    std::uint32_t windowId() const override { return nativeWindow; }
    void prepareForShow() override { log << QStringLiteral("prepare"); }
    void orderFrontWithoutActivating(const QString& activationToken) override {
        mapped = true;
        lastActivationToken = activationToken;
        log << QStringLiteral("orderFront");
    }
    void orderOut() override {
        mapped = false;
        // A hidden panel cannot hold the focus, so type() declines keys from here until the panel
        // is made key again.
        key = false;
        log << QStringLiteral("orderOut");
    }
    void makeKeyAndActivate() override {
        // Counted even when the focus is refused, so a test can tell an attempt from a success by
        // comparing this with key.
        ++activations;
        if (!focusRefused) key = true;
    }
    bool isKey() const override { return key; }
    void resignKey() override {
        key = false;
        log << QStringLiteral("resignKey");
    }
    void setLocalKeyMonitor(KeyCapture::KeyHandler handler) override { monitor = std::move(handler); }
    void refreshContent() override { ++refreshes; }
    SidebarSearchEditor* searchEditor() override { return editor; }
    bool sendKeyEvent(const SidebarKeyEvent& event) override {
        // Recorded and reported as handled; the event goes neither to the monitor nor to the
        // editor.
        sentKeys.push_back(event);
        return true;
    }
    void setPressMonitor(std::function<void()> handler) override { pressMonitor = std::move(handler); }

    // A left or right press inside the panel.
    void press() {
        if (pressMonitor) pressMonitor();
    }

    // A key typed into the focused panel: the monitor's answer, declined without one.
    KeyDisposition type(const SidebarKeyEvent& event) {
        return key && monitor ? monitor(event) : KeyDisposition::declined;
    }

    std::uint32_t nativeWindow = 0x2a00007;
    bool mapped = false;
    bool key = false;
    bool focusRefused = false;
    double opacity = 0;
    TimerSource* clock = nullptr;
    QObject context;
    RepeatingTimer fadeTick;
    int fades = 0;
    double fadeTarget = 0;
    std::chrono::milliseconds fadeDuration{0};
    std::function<void()> fadeFinished;
    QRect currentFrame;
    int frameSets = 0;
    int activations = 0;
    QString lastActivationToken;  // the last show's
    int refreshes = 0;
    KeyCapture::KeyHandler monitor;
    QStringList log;
    SidebarSearchEditor* editor = nullptr;  // the search field, while it has the panel's focus
    std::vector<SidebarKeyEvent> sentKeys;
    std::function<void()> pressMonitor;
};

}  // namespace kavra::test
