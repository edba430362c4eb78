#pragma once

#include "Services/Hotkeys/SidebarPanel.h"

#include <QStringList>

#include <vector>

namespace kavra::test {

// A panel that records what it was told; focus requests take effect unless
// `focusRefused`. Main thread.
class FakeSidebarPanel final : public SidebarPanel {
public:
    bool isVisible() const override { return mapped; }
    QRect frame() const override { return currentFrame; }
    void setFrame(const QRect& frame) override {
        currentFrame = frame;
        ++frameSets;
    }
    double alpha() const override { return opacity; }
    void setAlpha(double alpha) override { opacity = alpha; }
    void orderFrontWithoutActivating() override {
        mapped = true;
        log << QStringLiteral("orderFront");
    }
    void orderOut() override {
        mapped = false;
        key = false;
        log << QStringLiteral("orderOut");
    }
    void makeKeyAndActivate() override {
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

    bool mapped = false;
    bool key = false;
    bool focusRefused = false;
    double opacity = 0;
    QRect currentFrame;
    int frameSets = 0;
    int activations = 0;
    int refreshes = 0;
    KeyCapture::KeyHandler monitor;
    QStringList log;
    SidebarSearchEditor* editor = nullptr;  // the search field, while it has the panel's focus
    std::vector<SidebarKeyEvent> sentKeys;
    std::function<void()> pressMonitor;
};

}  // namespace kavra::test
