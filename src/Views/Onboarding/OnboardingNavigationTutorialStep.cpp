/*
 * Shows the navigation keys above a demo list that acts them out in a loop. When the page appears,
 * the entrances play once and a new demo run starts; each tick moves the selection down a row or,
 * on the last one, shows the paste mark and then goes back to the top. Every run has its own
 * token, which its callbacks compare with demoAnimationToken_ so that a stopped run changes
 * nothing. List changes pass through changeList, which turns a jump into a spring, except when the
 * demo stops.
 */
#include "Views/Onboarding/OnboardingNavigationTutorialStep.h"

#include "Models/LanguageManager.h"
#include "Views/Onboarding/DemoClipList.h"
#include "Views/Onboarding/KeyCapView.h"
#include "Views/Onboarding/TutorialDrawing.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace kavra {

namespace {

using std::chrono::milliseconds;

// From index 0 the selection reaches 1 at 1.5 s and 2 at 3.0 s, the mark shows at 4.5 s, index 0
// returns at 5.3 s, and the tick at 6.0 s moves to 1 again.
constexpr milliseconds kTickInterval{1500};
// Must stay shorter than kTickInterval: otherwise the next tick would still find the last index
// and start another paste before the reset.
constexpr milliseconds kPasteMark{800};
constexpr double kKeySlide = 20.0;

}  // namespace

OnboardingNavigationTutorialStep::OnboardingNavigationTutorialStep(const OnboardingPageEnvironment& environment,
                                                                   QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingNavigationTutorialStep"), parent) {
    QVBoxLayout* column = makeTutorialColumn(this);
    header_ = addTutorialHeader(column, theme(), QStringLiteral("keyboard"), 56,
                                localized(QStringLiteral("Quick Navigation")),
                                localized(QStringLiteral("Navigate your history with ease")))
                  .group;
    prepareEntrance(header_, {.rise = 0.0, .fromScale = 0.9});

    using Arrangement = KeyInstructionView::Arrangement;
    // The order counts: the slides below and from[] in pageAppeared go by index, so the first
    // enters from the left, the second in place and the third from the right.
    instructions_ = {
        new KeyInstructionView({QStringLiteral("↑"), QStringLiteral("↓")}, localized(QStringLiteral("Move selection")),
                               Arrangement::vertical, this),
        new KeyInstructionView({QStringLiteral("⏎")}, localized(QStringLiteral("Paste clip")), Arrangement::horizontal,
                               this),
        new KeyInstructionView({QStringLiteral("Space")}, localized(QStringLiteral("Preview")), Arrangement::horizontal,
                               this),
    };
    auto* keys = new QHBoxLayout;
    keys->setSpacing(40);
    keys->setAlignment(Qt::AlignCenter);
    for (KeyInstructionView* instruction : instructions_) keys->addWidget(instruction, 0, Qt::AlignVCenter);
    column->addLayout(keys);
    // These starting offsets must match from[] in pageAppeared, or the keys would jump as their
    // animation begins.
    applySlide(instructions_[0], QPointF(-kKeySlide, 0.0), 0.0);
    applySlide(instructions_[1], QPointF(), 0.0);
    applySlide(instructions_[2], QPointF(kKeySlide, 0.0), 0.0);

    demoList_ = new DemoClipList(this);
    prepareEntrance(demoList_, {.rise = 20.0, .fromScale = 1.0});
    column->addWidget(demoList_, 0, Qt::AlignHCenter);
}

void OnboardingNavigationTutorialStep::pageAppeared() {
    playEntrance(header_, AnimationCurve::spring(0.6, 0.7, 0.1));
    // Guards the key slides, which have no entered flag of their own as the groups given to
    // prepareEntrance do.
    if (!keysAppeared_) {
        keysAppeared_ = true;
        const QPointF from[] = {QPointF(-kKeySlide, 0.0), QPointF(), QPointF(kKeySlide, 0.0)};
        for (std::size_t index = 0; index < instructions_.size(); ++index) {
            KeyInstructionView* instruction = instructions_[index];
            // The instruction's address is the key, so the three slides run as separate
            // animations. The start point is captured by value because from[] is gone once this
            // method returns.
            animate(instruction, AnimationCurve::spring(0.5, 0.8, 0.3), 0.0, 1.0,
                    [instruction, start = from[index]](double progress) { applySlide(instruction, start, progress); });
        }
        // The list overrides the change's animation with its own delay.
        playEntrance(demoList_, AnimationCurve::spring(0.5, 0.8, 0.4));
    }
    // Outside the guard, so the demo runs again each time the page comes back.
    startDemoAnimation();
}

// The base class has already cancelled the timers and landed the animations; this also retires the
// token and takes the mark away.
void OnboardingNavigationTutorialStep::pageDisappeared() { stopDemoAnimation(); }

void OnboardingNavigationTutorialStep::startDemoAnimation() {
    // Ends any earlier run first, so two timers never move the selection together.
    stopDemoAnimation();
    const QUuid token = QUuid::createUuid();
    demoAnimationToken_ = token;
    // The tick holds its own timer weakly, to end it when its run is stale.
    auto timer = std::make_shared<RepeatingTimer>();
    *timer = every(kTickInterval, [this, token, self = std::weak_ptr(timer)] {
        // A stale tick ends its own timer. A shared pointer in the callback would make the timer
        // keep itself alive, hence the weak one.
        if (demoAnimationToken_ != token) {
            if (const auto ended = self.lock()) ended->cancel();
            return;
        }
        tick(token);
    });
    demoTimer_ = timer;
}

// Does one step of the demo. Because the index grows only while it is 0 or 1, it never passes 2.
void OnboardingNavigationTutorialStep::tick(const QUuid& token) {
    // The paste branch depends only on the index, not on the number of clips.
    if (selectedIndex_ > 1) {
        setShowPasteAnimation(true, Motion::animated);
        resetTimer_ = after(kPasteMark, [this, token] {
            if (demoAnimationToken_ != token) return;
            setShowPasteAnimation(false, Motion::animated);
            setSelectedIndex(0);
        });
        return;
    }
    setSelectedIndex(selectedIndex_ + 1);
}

// Works with no run active too. The selection keeps its place, so the next run goes on from there:
// stopped at index 2, its first tick shows the paste mark.
void OnboardingNavigationTutorialStep::stopDemoAnimation() {
    if (demoTimer_) demoTimer_->cancel();
    demoTimer_.reset();
    // The token alone makes a pending reset do nothing; cancelling it leaves
    // nothing of the run pending.
    resetTimer_.cancel();
    // A fresh token matches no callback of an earlier run.
    demoAnimationToken_ = QUuid::createUuid();
    // At once: a stop may come as the page leaves the screen.
    setShowPasteAnimation(false, Motion::immediate);
}

void OnboardingNavigationTutorialStep::setSelectedIndex(int index) {
    selectedIndex_ = index;
    changeList([this, index] { demoList_->setSelectedIndex(index); });
}

void OnboardingNavigationTutorialStep::setShowPasteAnimation(bool show, Motion motion) {
    showPasteAnimation_ = show;
    if (motion == Motion::immediate)
        demoList_->setShowPasteAnimation(show);
    else
        changeList([this, show] { demoList_->setShowPasteAnimation(show); });
}

// Reads each row's amounts, lets the change set the new ones, then animates every amount that
// differs from old to new. Since the old amounts are read from the list as it stands, a change in
// the middle of a spring carries on from what is drawn. The change must take effect before it
// returns, or no difference would be found.
void OnboardingNavigationTutorialStep::changeList(const std::function<void()>& change) {
    std::array<double, DemoClipList::clipCount> selection{};
    std::array<double, DemoClipList::clipCount> mark{};
    for (int row = 0; row < DemoClipList::clipCount; ++row) {
        selection[static_cast<std::size_t>(row)] = demoList_->selectionAmount(row);
        mark[static_cast<std::size_t>(row)] = demoList_->markAmount(row);
    }
    change();
    const AnimationCurve spring = AnimationCurve::spring(0.3, 0.7);
    for (int row = 0; row < DemoClipList::clipCount; ++row) {
        const auto index = static_cast<std::size_t>(row);
        DemoClipList* list = demoList_;
        // Each row has two keys, 2 * index for the selection and the next one for the mark, so the
        // two can run at once: row 2 uses elements 4 and 5.
        if (selection[index] != list->selectionAmount(row))
            animate(&rowAnimationKeys_[2 * index], spring, selection[index], list->selectionAmount(row),
                    [list, row](double amount) { list->setSelectionAmount(row, amount); });
        if (mark[index] != list->markAmount(row))
            animate(&rowAnimationKeys_[2 * index + 1], spring, mark[index], list->markAmount(row),
                    [list, row](double amount) { list->setMarkAmount(row, amount); });
    }
}

}  // namespace kavra
