// The search, navigation and multi-select tutorials inside the walkthrough,
// on the manual clock; t counts from the page's appearance.
#include "Views/Onboarding/TutorialFixture.h"

#include "Views/Onboarding/DemoClipList.h"
#include "Views/Onboarding/DemoSearchBar.h"
#include "Views/Onboarding/FeatureCard.h"
#include "Views/Onboarding/KeyCapView.h"
#include "Views/Onboarding/MultiSelectFeatureRow.h"
#include "Views/Onboarding/OnboardingMultiSelectStep.h"
#include "Views/Onboarding/OnboardingNavigationTutorialStep.h"
#include "Views/Onboarding/OnboardingSearchTutorialStep.h"
#include "Views/Onboarding/TutorialDrawing.h"

#include <QTest>

using namespace kavra;
using namespace kavra::test;
using std::chrono::milliseconds;

namespace {

// Counts the flags over all cards, so a test can tell that the old card lost its highlight when
// the new one gained it.
int highlightedCards(const OnboardingSearchTutorialStep& step) {
    int count = 0;
    for (const FeatureCard* card : step.cards()) count += card->isHighlighted() ? 1 : 0;
    return count;
}

TEST_F(OnboardingTutorialTest, SearchHighlightCyclesEveryTwoAndAHalfSecondsOneCardAtATime) {
    auto* step = enter<OnboardingSearchTutorialStep>(OnboardingStep::searchTutorial);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->objectName(), "OnboardingSearchTutorialStep");
    // Each change is checked 100 ms before and at its moment. The card is ms / 2500 modulo 3: 7400
    // gives 2, and 7500 gives 3, which wraps to card 0.
    const std::pair<std::int64_t, int> timeline[] = {{0, 0},    {2400, 0}, {2500, 1}, {4900, 1},
                                                     {5000, 2}, {7400, 2}, {7500, 0}};
    for (const auto& [ms, highlight] : timeline) {
        at(ms);
        SCOPED_TRACE(ms);
        EXPECT_EQ(step->currentHighlight(), highlight);
        EXPECT_EQ(highlightedCards(*step), 1);
        EXPECT_TRUE(step->cards()[static_cast<std::size_t>(highlight)]->isHighlighted());
    }
    // Once the card's spring settles, only the highlighted card is drawn so.
    at(8500);
    // The last change came at 7500 and the next is due at 10000, so at 8500 the spring has had a
    // full second to settle and no new one has begun.
    for (std::size_t index = 0; index < step->cards().size(); ++index)
        EXPECT_DOUBLE_EQ(step->cards()[index]->highlightAmount(), index == 0 ? 1.0 : 0.0) << index;
}

TEST_F(OnboardingTutorialTest, SearchHighlightKeepsItsCardWhileHiddenAndGoesOnAfterAShow) {
    auto* step = enter<OnboardingSearchTutorialStep>(OnboardingStep::searchTutorial);
    ASSERT_NE(step, nullptr);
    // A second show event (the window back from the tray) keeps one cycle.
    QShowEvent again;
    // Sent straight to the page while it is already visible, with no hide in between.
    QCoreApplication::sendEvent(step, &again);
    EXPECT_TRUE(step->isHighlightCycling());
    at(3000);
    // The cycle ticks once by now, at 2500. A second cycle started by the extra show event would
    // have ticked then too and moved the highlight on to card 2.
    ASSERT_EQ(step->currentHighlight(), 1);

    window->hide();
    EXPECT_FALSE(step->isHighlightCycling());
    EXPECT_EQ(step->pendingTimerCount(), 0);
    EXPECT_FALSE(step->demoField()->hasTypingTimer());
    // Long enough for four ticks, had the cycle gone on while hidden.
    advance(milliseconds(10000));
    EXPECT_EQ(step->currentHighlight(), 1);

    window->show();
    settle();
    // The cycle starts over with a full 2.5 s after the show. Had the 500 ms spent on this card
    // before hiding been counted, the highlight would have moved after 2000 ms.
    advance(milliseconds(2400));
    EXPECT_EQ(step->currentHighlight(), 1);
    advance(milliseconds(100));
    EXPECT_EQ(step->currentHighlight(), 2);
}

TEST_F(OnboardingTutorialTest, SearchCardsAndFieldEnterInTurnWhileTheFieldTypes) {
    auto* step = enter<OnboardingSearchTutorialStep>(OnboardingStep::searchTutorial);
    ASSERT_NE(step, nullptr);
    std::vector<std::pair<QWidget*, std::int64_t>> entering;
    // The cards start at 0, 150 and 300 ms and the field at 500 ms.
    for (std::size_t index = 0; index < step->cards().size(); ++index)
        entering.emplace_back(step->cards()[index], static_cast<std::int64_t>(index) * 150);
    entering.emplace_back(step->demoField(), 500);
    for (const auto& [widget, delay] : entering) {
        SCOPED_TRACE(delay);
        // The first card has no moment before its start, so only the others are checked, at 140,
        // 290 and 490 ms.
        if (delay > 0) {
            at(delay - 10);
            EXPECT_EQ(entranceOpacity(widget), 0.0);
        }
    }
    // A fresh page: check each 0.1 s after its delay.
    auto* again = enter<OnboardingSearchTutorialStep>(OnboardingStep::searchTutorial);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(entranceOpacity(again->cards()[0]), 0.0);
    at(100);
    EXPECT_GT(entranceOpacity(again->cards()[0]), 0.0);
    // The third card is not due until 300 ms, so the cards cannot have started together.
    EXPECT_EQ(entranceOpacity(again->cards()[2]), 0.0);
    at(250);
    EXPECT_GT(entranceOpacity(again->cards()[1]), 0.0);
    at(400);
    EXPECT_GT(entranceOpacity(again->cards()[2]), 0.0);
    EXPECT_EQ(entranceOpacity(again->demoField()), 0.0);
    at(600);
    EXPECT_GT(entranceOpacity(again->demoField()), 0.0);
    at(750);
    // Typing does not wait for the entrance to finish: 250 ms after the field began to appear,
    // these seven letters are already there.
    EXPECT_TRUE(again->demoField()->demoText().startsWith("project"));
    // At rest nothing carries an effect.
    at(3000);
    for (const FeatureCard* card : again->cards()) EXPECT_EQ(card->graphicsEffect(), nullptr);
    EXPECT_EQ(again->demoField()->graphicsEffect(), nullptr);
    EXPECT_EQ(again->header()->graphicsEffect(), nullptr);
}

TEST_F(OnboardingTutorialTest, NavigationDemoWalksDownAndMarksTheThirdClip) {
    auto* step = enter<OnboardingNavigationTutorialStep>(OnboardingStep::navigationTutorial);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->objectName(), "OnboardingNavigationTutorialStep");
    struct Row {
        std::int64_t ms;
        int highlight;
        bool mark;
    };
    // A tick every 1500 ms moves one clip down; on the last clip, at 4500, it shows the mark
    // instead. The mark lasts 800 ms, and at 5300 the selection returns to the top. That reset
    // does not restart the ticks: the next one comes at 6000, only 700 ms later, and moves to clip
    // 1.
    const Row timeline[] = {{0, 0, false},    {1400, 0, false}, {1500, 1, false}, {3000, 2, false},
                            {4400, 2, false}, {4500, 2, true},  {5200, 2, true},  {5300, 0, false},
                            {6000, 1, false}, {7500, 2, false}, {9000, 2, true}};
    for (const Row& row : timeline) {
        at(row.ms);
        SCOPED_TRACE(row.ms);
        EXPECT_EQ(step->selectedIndex(), row.highlight);
        EXPECT_EQ(step->showPasteAnimation(), row.mark);
        // The list has to mirror the page's own state, as it is what the user sees.
        EXPECT_EQ(step->demoList()->selectedIndex(), row.highlight);
        EXPECT_EQ(step->demoList()->isMarkShown(row.highlight), row.mark);
    }
}

TEST_F(OnboardingTutorialTest, NavigationStopDuringTheMarkAndRestarts) {
    auto* step = enter<OnboardingNavigationTutorialStep>(OnboardingStep::navigationTutorial);
    ASSERT_NE(step, nullptr);
    // 100 ms into the mark, with the reset still due at 5300.
    at(4600);
    ASSERT_TRUE(step->showPasteAnimation());
    window->hide();
    // The mark goes at once; the stale reset changes nothing.
    EXPECT_FALSE(step->showPasteAnimation());
    EXPECT_EQ(step->selectedIndex(), 2);
    EXPECT_EQ(step->pendingTimerCount(), 0);
    // Runs past the moment of the old reset and several ticks, so one left on the clock would move
    // the selection.
    advance(milliseconds(5000));
    EXPECT_EQ(step->selectedIndex(), 2);
    EXPECT_FALSE(step->showPasteAnimation());

    // A restart on the third clip shows the mark at its first tick.
    window->show();
    settle();
    advance(milliseconds(1500));
    EXPECT_EQ(step->selectedIndex(), 2);
    EXPECT_TRUE(step->showPasteAnimation());

    // Two starts leave one timer.
    step->restartDemo();
    step->restartDemo();
    EXPECT_TRUE(step->isDemoRunning());
    EXPECT_FALSE(step->showPasteAnimation());
    advance(milliseconds(1500));
    EXPECT_TRUE(step->showPasteAnimation());
    advance(milliseconds(800));
    EXPECT_EQ(step->selectedIndex(), 0);
    // This is 3000 ms after the restart, the second tick. The reset at 2300 put the selection at
    // 0, so one timer gives 1, while two would give 2.
    advance(milliseconds(700));
    EXPECT_EQ(step->selectedIndex(), 1);
}

TEST_F(OnboardingTutorialTest, NavigationShowsItsThreeInstructions) {
    auto* step = enter<OnboardingNavigationTutorialStep>(OnboardingStep::navigationTutorial);
    ASSERT_NE(step, nullptr);
    const auto& instructions = step->instructions();
    EXPECT_EQ(instructions[0]->keys(), QStringList({"↑", "↓"}));
    EXPECT_EQ(instructions[0]->label(), "Move selection");
    EXPECT_EQ(instructions[1]->keys(), QStringList({"⏎"}));
    EXPECT_EQ(instructions[2]->keys(), QStringList({"Space"}));
    EXPECT_EQ(instructions[2]->label(), "Preview");
    // The three instructions stand from left to right without overlapping.
    EXPECT_LT(instructions[0]->geometry().right(), instructions[1]->geometry().left());
    EXPECT_LT(instructions[1]->geometry().right(), instructions[2]->geometry().left());
    EXPECT_EQ(entranceOpacity(instructions[0]), 0.0);
    at(2000);
    for (const KeyInstructionView* instruction : instructions) EXPECT_EQ(instruction->graphicsEffect(), nullptr);
    EXPECT_EQ(step->demoList()->graphicsEffect(), nullptr);
    EXPECT_LE(step->demoList()->width(), DemoClipList::maximumListWidth);
}

TEST_F(OnboardingTutorialTest, MultiSelectIsAStaticCardOfFiveRowsThatReplaysItsEntrance) {
    auto* step = enter<OnboardingMultiSelectStep>(OnboardingStep::multiSelectTutorial);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->objectName(), "OnboardingMultiSelectStep");
    ASSERT_EQ(step->rows().size(), 5u);
    const char* titles[] = {"Shift + Arrow", "Ctrl + Arrow", "Shift + Click", "Ctrl + Click", "Enter to Paste"};
    for (std::size_t index = 0; index < 5; ++index) EXPECT_EQ(step->rows()[index]->title(), titles[index]);
    // Both rows name Ctrl in their title, but only the arrow row draws the control key cap.
    EXPECT_TRUE(step->rows()[1]->drawsControlKeyCap());
    EXPECT_FALSE(step->rows()[3]->drawsControlKeyCap());
    // The divider sets the paste row apart from the four selection rows above it.
    EXPECT_GT(step->divider()->geometry().top(), step->rows()[3]->geometry().bottom());
    EXPECT_LT(step->divider()->geometry().bottom(), step->rows()[4]->geometry().top());
    for (QWidget* child : step->findChildren<QWidget*>()) EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(step->pendingTimerCount(), 1);  // the entrance's frame tick

    at(2000);
    EXPECT_EQ(step->pendingTimerCount(), 0);
    EXPECT_EQ(step->card()->graphicsEffect(), nullptr);
    // Taken once the entrance is over. An earlier picture would differ from the later one through
    // the animation alone, not through the clicks.
    const QPixmap before = step->grab();
    QTest::mouseClick(step->card(), Qt::LeftButton, {}, step->card()->rect().center());
    QTest::mouseClick(step->rows()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(step->grab().toImage(), before.toImage());
    EXPECT_EQ(viewModel().currentStep(), OnboardingStep::multiSelectTutorial);

    // Back and forward: a fresh page plays its entrance again.
    viewModel().previousStep();
    rest();
    viewModel().nextStep();
    // Not rest(), which would let the entrance finish; the opacities below have to be read at its
    // start.
    settle();
    auto* fresh = qobject_cast<OnboardingMultiSelectStep*>(page());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(entranceOpacity(fresh->card()), 0.0);
    EXPECT_EQ(entranceOpacity(fresh->header()), 0.0);
}

TEST_F(OnboardingTutorialTest, LeavingEachTutorialCancelsEveryTimerItHeld) {
    // 4.6 s in: the search page's cycle and its field's typing and blink; the
    // navigation page's demo and reset (and its rows' spring); nothing on the
    // static page.
    const std::pair<OnboardingStep, int> steps[] = {{OnboardingStep::searchTutorial, 2},
                                                    {OnboardingStep::navigationTutorial, 0},
                                                    {OnboardingStep::multiSelectTutorial, 0}};
    for (const auto& [step, fieldTimers] : steps) {
        SCOPED_TRACE(rawValue(step));
        OnboardingPage* shown = enter<OnboardingPage>(step);
        ASSERT_NE(shown, nullptr);
        // Between the mark at 4500 and its reset at 5300, so the navigation page holds both its
        // demo tick and the pending reset.
        at(4600);
        const int pageTimers = shown->pendingTimerCount();
        EXPECT_EQ(pageTimers > 0, step != OnboardingStep::multiSelectTutorial);
        // Both counts have to be taken before the hide, which brings the page's own count to zero.
        const int before = clock->pendingCount();
        shown->hide();
        // Compares the drop on the whole clock, so a timer the page forgets to cancel shows up
        // even if its own count says zero.
        EXPECT_EQ(before - clock->pendingCount(), pageTimers + fieldTimers);
        EXPECT_EQ(shown->pendingTimerCount(), 0);
        window.reset();
        settle();
    }
}

}  // namespace
