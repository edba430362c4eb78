/*
 * Tests the self-typing search field on a manual clock. A run types one letter each 100 ms, holds
 * the full text from 1.4 s, clears it at 3.5 s and starts typing again at 4.5 s, while the cursor
 * changes over every 500 ms on a timer of its own. Showing the field starts a run and hiding it
 * stops one, so the tests move the clock to chosen moments, read the field, and check that no
 * timer is left after a stop.
 */
#include "Models/DisplayLanguageScope.h"
#include "Views/Onboarding/DemoSearchBar.h"
#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QShowEvent>

#include <chrono>
#include <memory>

using namespace kavra;
using std::chrono::milliseconds;

namespace {

class DemoSearchBarTest : public ::testing::Test {
protected:
    // Built in the body, when the clock and the English language scope below already exist.
    DemoSearchBarTest() { field = std::make_unique<DemoSearchBar>(clock); }

    // Moves the clock to `ms` after the field was shown.
    void advanceTo(std::int64_t ms) { clock.advance(milliseconds(ms - clock.monotonicMillis())); }

    struct Look {
        QString text;
        bool placeholder;
        bool cursor;
    };
    Look look() const { return {field->demoText(), field->isPlaceholderShown(), field->isCursorShown()}; }

    test::DisplayLanguageScope languages{AppLanguage::english};
    // Declared before the field, so it is destroyed after it: the field holds timers on this
    // clock.
    ManualTimerSource clock;
    std::unique_ptr<DemoSearchBar> field;
};

TEST_F(DemoSearchBarTest, TypesHoldsClearsAndTypesAgainWhileTheCursorBlinks) {
    struct Row {
        std::int64_t ms;
        const char* text;
        bool placeholder;
        bool cursor;
    };
    // The cursor is on in every even half second: 550 falls in the second one (off), 1450 in the
    // third (on). 9150 is 150 ms into the third run, since two runs of 4.5 s end at 9.0 s.
    const Row rows[] = {
        {0, "", true, true},
        {150, "p", false, true},
        {550, "proje", false, false},
        {1450, "project report", false, true},
        {3450, "project report", false, true},
        {3550, "", true, false},
        {4550, "", true, false},
        {4650, "p", false, false},
        {9150, "p", false, true},
    };
    // Shown with the clock at zero, so the absolute times of advanceTo count from the show. They
    // have to rise, as it advances by the difference.
    field->show();
    for (const Row& row : rows) {
        advanceTo(row.ms);
        SCOPED_TRACE(row.ms);
        EXPECT_EQ(field->demoText(), QString::fromUtf8(row.text));
        EXPECT_EQ(field->isPlaceholderShown(), row.placeholder);
        EXPECT_EQ(field->isCursorShown(), row.cursor);
    }
}

// The clear empties the query at once; only the picture fades, over 0.35 s,
// and a stop mid-fade ends it at the placeholder.
TEST_F(DemoSearchBarTest, TheClearedQueryFadesIntoThePlaceholder) {
    struct Row {
        std::int64_t ms;
        double low, high;
    };
    // At 3680 the fade is 180 ms into its 350, about half way. The wide band leaves the exact
    // curve open.
    const Row rows[] = {{3400, 0.0, 0.0}, {3500, 0.0, 0.0}, {3680, 0.3, 0.7}, {3900, 1.0, 1.0}};
    field->show();
    for (const Row& row : rows) {
        advanceTo(row.ms);
        SCOPED_TRACE(row.ms);
        EXPECT_GE(field->placeholderOpacity(), row.low);
        EXPECT_LE(field->placeholderOpacity(), row.high);
        // The flag turns with the clear at 3500, while the opacity is still 0.
        EXPECT_EQ(field->isPlaceholderShown(), row.ms >= 3500);
    }
    EXPECT_FALSE(field->isFading());

    advanceTo(8100);  // the next clear, at 8 s, fading
    ASSERT_TRUE(field->isFading());
    field->hide();
    EXPECT_FALSE(field->isFading());
    EXPECT_EQ(field->placeholderOpacity(), 1.0);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(DemoSearchBarTest, AStopDuringTheHoldOrThePauseFreezesTheField) {
    // The first stop falls in the hold (1.4 to 3.5 s), the second in the pause (3.5 to 4.5 s).
    for (const std::int64_t stopAt : {2500, 4000}) {
        SCOPED_TRACE(stopAt);
        field = std::make_unique<DemoSearchBar>(clock);
        // The clock keeps running from one stop to the next, so times here are counted from this
        // start and not with advanceTo.
        const std::int64_t start = clock.monotonicMillis();
        field->show();
        clock.advance(milliseconds(stopAt));
        field->hide();
        const QString text = field->demoText();
        const bool cursor = field->isCursorShown();
        EXPECT_EQ(text, stopAt < 3500 ? DemoSearchBar::demoSearchText() : QString());
        EXPECT_EQ(clock.pendingCount(), 0);
        // Ten seconds are more than two whole runs, so a timer that survived the stop would show.
        for (int step = 0; step < 100; ++step) {
            clock.advance(milliseconds(100));
            ASSERT_EQ(field->demoText(), text);
            ASSERT_EQ(field->isCursorShown(), cursor);
        }
        // Makes sure that the clock did move, as otherwise the frozen field would prove nothing.
        EXPECT_GE(clock.monotonicMillis() - start, stopAt + 10000);
    }
}

TEST_F(DemoSearchBarTest, AStopAndAnImmediateStartBeginsAfreshWithOneTimerOfEachKind) {
    field->show();
    // In the hold, with the cursor hidden: the old run's clear is due at 3.5 s.
    advanceTo(2600);
    ASSERT_EQ(field->demoText(), DemoSearchBar::demoSearchText());
    ASSERT_FALSE(field->isCursorShown());
    field->hide();
    // A stop leaves the text and the cursor as they were.
    EXPECT_EQ(field->demoText(), DemoSearchBar::demoSearchText());
    EXPECT_FALSE(field->isCursorShown());
    field->show();
    EXPECT_EQ(look().text, "");
    EXPECT_TRUE(look().cursor);
    EXPECT_TRUE(field->hasTypingTimer());
    EXPECT_TRUE(field->hasCursorTimer());
    EXPECT_EQ(clock.pendingCount(), 2);

    clock.advance(milliseconds(100));
    EXPECT_EQ(field->demoText(), "p");
    // The old clear (due 0.9 s after the restart) does nothing: the new run is
    // typed out at 1.4 s and held until 3.5 s.
    for (std::int64_t at = 200; at < 3500; at += 100) {
        clock.advance(milliseconds(100));
        ASSERT_FALSE(field->demoText().isEmpty()) << at;
    }
    // Reaches 3.5 s after the restart, when the new run's own clear is due.
    clock.advance(milliseconds(100));
    EXPECT_EQ(field->demoText(), "");
}

TEST_F(DemoSearchBarTest, TwoShowEventsLeaveOneRunAndLeavingCancelsEverything) {
    field->show();
    advanceTo(300);
    // A second appearance without a disappearance (the window comes back from the tray).
    QShowEvent again;
    // Sent by hand, because show() on a widget already visible brings no second show event.
    QCoreApplication::sendEvent(field.get(), &again);
    EXPECT_EQ(clock.pendingCount(), 2);
    EXPECT_EQ(field->demoText(), "");
    advanceTo(2000);
    field->hide();
    EXPECT_FALSE(field->hasTypingTimer());
    EXPECT_FALSE(field->hasCursorTimer());
    EXPECT_EQ(clock.pendingCount(), 0);
    field->show();
    // Two seconds into the run begun at 2000, so the field is destroyed during the hold with its
    // timers still pending.
    advanceTo(4000);
    field.reset();
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(DemoSearchBarTest, TakesNoFocusNorInputAndIsAtMost350Wide) {
    QWidget host;
    auto* bar = new DemoSearchBar(clock, &host);
    host.resize(600, 100);
    bar->resize(600, bar->sizeHint().height());
    EXPECT_EQ(bar->width(), DemoSearchBar::maximumFieldWidth);
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_GE(bar->sizeHint().height(), 16 + 20);
}

}  // namespace
