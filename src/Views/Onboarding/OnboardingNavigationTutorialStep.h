#pragma once

#include "Views/Onboarding/OnboardingPage.h"

#include <QUuid>

#include <array>
#include <functional>
#include <memory>

namespace kavra {

class DemoClipList;
class KeyInstructionView;

// The walkthrough's keyboard-navigation tutorial: the header, three key
// instructions (arrows, Return, Space) and the demo list, in which the
// highlight walks down the three sample clips every 1.5 s and the third one
// shows the pasted mark for 0.8 s, over and over while the page is on
// screen. A token tells the current run's tick and reset from those of an
// earlier run. Handles no input; edits nothing. Main thread.
class OnboardingNavigationTutorialStep final : public OnboardingPage {
    Q_OBJECT

public:
    static constexpr int instructionCount = 3;

    explicit OnboardingNavigationTutorialStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    int selectedIndex() const { return selectedIndex_; }
    bool showPasteAnimation() const { return showPasteAnimation_; }
    // Whether the demo runs.
    bool isDemoRunning() const { return demoTimer_ && demoTimer_->isPending(); }
    DemoClipList* demoList() const { return demoList_; }
    const std::array<KeyInstructionView*, instructionCount>& instructions() const { return instructions_; }
    QWidget* header() const { return header_; }

    // Starts the demo again from the highlighted clip, as a new appearance
    // does; any earlier run is stopped first.
    void restartDemo() { startDemoAnimation(); }

protected:
    void pageAppeared() override;
    void pageDisappeared() override;

private:
    void startDemoAnimation();
    void stopDemoAnimation();
    void tick(const QUuid& token);
    enum class Motion { animated, immediate };
    void setSelectedIndex(int index);
    void setShowPasteAnimation(bool show, Motion motion);
    // Runs `change` on the list and moves each row's look from where it was
    // to its new target on the rows' own spring.
    void changeList(const std::function<void()>& change);

    QWidget* header_ = nullptr;
    std::array<KeyInstructionView*, instructionCount> instructions_{};
    DemoClipList* demoList_ = nullptr;
    bool keysAppeared_ = false;
    int selectedIndex_ = 0;
    bool showPasteAnimation_ = false;
    std::shared_ptr<RepeatingTimer> demoTimer_;
    TimerHandle resetTimer_;
    QUuid demoAnimationToken_ = QUuid::createUuid();
    // Keys of the rows' animations: selection and mark of each row.
    std::array<char, 6> rowAnimationKeys_{};
};

}  // namespace kavra
