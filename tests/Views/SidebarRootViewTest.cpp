// The sidebar's root view over the real model: the screen it chooses, its
// backdrop, search bar, footer, toast, and the search-focus family.
#include "Views/SidebarFixture.h"

#include "Services/Hotkeys/SidebarCommands.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/ScreenTransition.h"
#include "Views/SidebarPanelWindow.h"
#include "Views/SidebarResultsList.h"

#include "Services/Hotkeys/SidebarManager.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/SidebarFilterBar.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TransientErrorToast.h"
#include "Views/Components/WindowFade.h"
#include "Views/SidebarContextBanner.h"
#include "Views/SidebarMigrationHoldView.h"
#include "Views/SidebarUnlockView.h"
#include "fakes/FakeWindowCompositing.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace kavra::test {
namespace {

// Drives the sidebar's root view over a live model and reads the outcome back from the widgets,
// the model and recorded calls. A test makes the model and then the root, changes the model,
// clicks a control or posts a command, and turns the event loop or moves the test clock where the
// effect is not immediate. Search focus is the delayed part: a request raises a generation counter
// at once, takes the focus on the next turn and then checks the selection on timed retries. The
// command tests start from eight loaded rows and reach the view through the shared notification
// center.
class SidebarRootViewTest : public SidebarTest {
protected:
    // Goes through root at each call, so it needs makeRoot() first and must not be used after
    // root.reset().
    QLineEdit* field() { return root->searchField()->lineEdit(); }

    // Serves the retries until none is pending (they end by themselves).
    void runRetries() {
        // Forty rounds are more than the longest sequence tested here, which gives up after
        // fifteen checks. Once nothing is pending, the remaining rounds just move the clock.
        for (int i = 0; i < 40; ++i) {
            clock->advance(SidebarRootView::selectionAdjustmentRetryDelay);
            settle();
        }
    }

    // Searches the whole subtree and compares the exact visible text, so the result depends on the
    // display language. It returns null when nothing matches, and the caller has to assert before
    // clicking.
    QPushButton* buttonTitled(QWidget* parent, const QString& title) {
        for (QPushButton* button : parent->findChildren<QPushButton*>())
            if (button->text() == title) return button;
        return nullptr;
    }
};

TEST_F(SidebarRootViewTest, ScreenFollowsVaultAndMigration) {
    makeRoot();
    struct Case {
        bool unlocked;
        bool migrating;
        SidebarRootView::Screen screen;
    };
    // The lock outranks the migration: locked and migrating still gives the unlock screen. The
    // cases share one root and run in order, so the third one unlocks while the migration flag is
    // already set and must land on the hold view, not on the content.
    const Case cases[] = {
        {false, false, SidebarRootView::Screen::unlock},
        {false, true, SidebarRootView::Screen::unlock},
        {true, true, SidebarRootView::Screen::migrationHold},
        {true, false, SidebarRootView::Screen::content},
    };
    for (const Case& c : cases) {
        model->setUnlocked(c.unlocked);
        model->setMigrating(c.migrating);
        settle();
        SCOPED_TRACE(testing::Message() << "unlocked " << c.unlocked << ", migrating " << c.migrating);
        EXPECT_EQ(root->currentScreen(), c.screen);
        // The three comparisons together require that exactly one of the screens is visible in
        // each case, so a screen left showing under the new one fails too.
        EXPECT_EQ(root->unlockView()->isVisible(), c.screen == SidebarRootView::Screen::unlock);
        EXPECT_EQ(root->migrationHoldView()->isVisible(), c.screen == SidebarRootView::Screen::migrationHold);
        EXPECT_EQ(root->searchField()->isVisible(), c.screen == SidebarRootView::Screen::content);
    }
}

TEST_F(SidebarRootViewTest, WidthStaysWithinThePanelBounds) {
    makeRoot();
    EXPECT_EQ(root->minimumWidth(), 360);
    EXPECT_EQ(root->maximumWidth(), 1024);
    // The preferred width has to lie between the two limits: 360 <= 520 <= 1024.
    EXPECT_EQ(root->sizeHint().width(), 520);
}

TEST_F(SidebarRootViewTest, PinToggleFlipsAutoHideAndTheLookFollows) {
    makeRoot();
    ASSERT_TRUE(model->sidebarAutoHide());
    QToolButton* pin = root->pinButton();
    EXPECT_EQ(pin->property("symbolName").toString(), QStringLiteral("pin.slash"));
    EXPECT_EQ(pin->property("tint").value<QColor>(), root->theme().textTertiary);
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Pin sidebar (disable auto-hide)"));
    // The backdrop dims only when auto-hide is off and the keyboard is not captured. This test
    // walks through it: on and inactive 0.95, off and inactive 0.8, off and active 0.95, on and
    // inactive 0.95 again.
    EXPECT_DOUBLE_EQ(root->backdropOpacity(), 0.95);
    EXPECT_NE(find(QStringLiteral("SidebarFocused")), nullptr);

    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_FALSE(model->sidebarAutoHide());
    // The optional tells a stored false from no stored value, so this proves that the click wrote
    // the setting and did not just change the model in memory.
    EXPECT_EQ(defaults().boolValue(AppModel::sidebarAutoHideKey), std::optional<bool>(false));
    EXPECT_EQ(calls.autoHideModeChanged, 1);
    EXPECT_EQ(pin->property("symbolName").toString(), QStringLiteral("pin.fill"));
    EXPECT_EQ(pin->property("tint").value<QColor>(), root->theme().accent);
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Unpin sidebar (enable auto-hide)"));
    // Pinned and not capturing the keyboard: dimmed.
    EXPECT_DOUBLE_EQ(root->backdropOpacity(), 0.8);
    EXPECT_NE(find(QStringLiteral("SidebarUnfocused")), nullptr);

    model->setSidebarKeyboardActive(true);
    EXPECT_DOUBLE_EQ(root->backdropOpacity(), 0.95);
    EXPECT_NE(find(QStringLiteral("SidebarFocused")), nullptr);

    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_TRUE(model->sidebarAutoHide());
    EXPECT_EQ(calls.autoHideModeChanged, 2);
    // The keyboard capture is dropped after auto-hide is back on, so the full opacity that follows
    // can come from auto-hide alone.
    model->setSidebarKeyboardActive(false);
    EXPECT_DOUBLE_EQ(root->backdropOpacity(), 0.95);
}

TEST_F(SidebarRootViewTest, SearchBarAndFooterCallTheirOwners) {
    makeRoot();
    EXPECT_EQ(field()->objectName(), QStringLiteral("SidebarSearchField"));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("SidebarSettingsButton")), Qt::LeftButton);
    EXPECT_EQ(calls.showSettings, 1);
    // The footer button is found by its title, while the settings button above is found by its
    // object name; renaming either breaks the lookup.
    QPushButton* close = buttonTitled(root.get(), QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(calls.hide, 1);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("SidebarShortcutHint"))->text().startsWith(QStringLiteral("Shortcut: ")));
}

TEST_F(SidebarRootViewTest, ToastShowsTheMessageAsPlainTextAndItsCloseClearsIt) {
    makeRoot();
    // Without a message there is no toast at all, rather than a hidden one, so callers of toast()
    // must expect null.
    EXPECT_EQ(root->toast(), nullptr);
    // The markup is deliberate input: a QLabel left at its default AutoText format would take it
    // for rich text, show bold words and swallow the tags.
    const QString message = QStringLiteral("<b>Paste failed</b>");
    model->setTransientErrorMessage(message);
    settle();
    TransientErrorToast* toast = find<TransientErrorToast>(QStringLiteral("SidebarTransientErrorToast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->message(), message);
    for (QLabel* label : toast->findChildren<QLabel*>()) {
        if (label->text() != message) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // It takes its own room under the footer: laid over the list it hid
    // the footer and the last rows.
    settle();
    QWidget* footer = find(QStringLiteral("SidebarFooter"));
    ASSERT_NE(footer, nullptr);
    // Both rectangles are mapped into the root's coordinates, because geometry() is relative to
    // each widget's own parent. QRect::bottom() is the last row inside: a footer at 700 with
    // height 40 ends at 739, and a toast directly below it starts at 740.
    const QRect toastArea(toast->mapTo(root.get(), QPoint(0, 0)), toast->size());
    const QRect footerArea(footer->mapTo(root.get(), QPoint(0, 0)), footer->size());
    EXPECT_TRUE(footer->isVisible());
    EXPECT_GE(toastArea.top(), footerArea.bottom())
        << "toast " << toastArea.top() << " footer ends at " << footerArea.bottom();
    EXPECT_LE(toastArea.bottom(), root->rect().bottom());
    QToolButton* dismiss = toast->findChild<QToolButton*>();
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    // The close button works through the model: the message is cleared at once, and the view drops
    // the toast in response. After the settle below, toast and dismiss must not be used, since the
    // root no longer has that toast.
    EXPECT_FALSE(model->transientErrorMessage().has_value());
    settle();
    EXPECT_EQ(root->toast(), nullptr);
}

TEST_F(SidebarRootViewTest, AChangeOfScreenTakesInputAtOnceWhileItsPictureMovesOrFades) {
    makeRoot();
    ScreenTransition* transition = root->screenTransition();
    ASSERT_EQ(root->currentScreen(), SidebarRootView::Screen::content);
    struct Step {
        const char* name;
        bool unlocked;
        ScreenTransitionStyle removal, insertion;
    };
    using S = ScreenTransitionStyle;
    const Step steps[] = {
        {"locked: the list fades, the unlock form comes up from the bottom edge", false, S::fade, S::fadeMoveBottom},
        {"unlocked: the form goes down, the list fades in", true, S::fadeMoveBottom, S::fade},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // No settle() follows, on purpose: the screen must already have changed when the setter
        // returns. Waiting for a turn here would hide a view that switches late.
        model->setUnlocked(step.unlocked);
        // The real screen is the final one at once, under the picture.
        QWidget* shown = step.unlocked ? static_cast<QWidget*>(root->searchField()) : root->unlockView();
        // isVisibleTo asks whether the widget would show if the root did, so the transition
        // picture lying on top does not affect the answer.
        EXPECT_TRUE(shown->isVisibleTo(root.get()));
        ASSERT_TRUE(transition->isRunning());
        EXPECT_EQ(transition->removal(), step.removal);
        EXPECT_EQ(transition->insertion(), step.insertion);
        // The picture covers the new screen while it runs; without this attribute it would swallow
        // the clicks meant for the controls below.
        EXPECT_TRUE(transition->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Finishing by hand also gives the next step a clean start, so its isRunning() check
        // cannot be met by the previous change.
        transition->finish();  // skipped: only the screen is left
        EXPECT_FALSE(transition->isRunning());
        EXPECT_TRUE(transition->isHidden());
    }

    // Mid-change, a view destroyed takes its change with it.
    model->setUnlocked(false);
    ASSERT_TRUE(transition->isRunning());
    // A QPointer becomes null when its object is destroyed. The raw transition pointer dangles
    // after the reset and must not be read again.
    QPointer<ScreenTransition> gone(transition);
    root.reset();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(SidebarRootViewTest, ThePanelsFadeIsPaintedInTheThemesBackgroundWithoutACompositor) {
    makeOpenPlainModel();
    auto desktop = std::make_shared<FakeWindowCompositing>();
    // The state is set before the panel is built, so the panel finds no compositor from the start
    // and has to paint its fade instead of using window opacity.
    desktop->current = WindowCompositing::State::notComposited;
    SidebarPanelWindow panel(*model, desktop);
    panel.resize(400, 600);
    panel.setAlpha(0.0);
    panel.fadeTo(1.0, SidebarManager::fadeInDuration, {});
    // At 96 ms the fade must still be under way, and the further 200 ms below must take it past
    // its end. A fade-in duration outside that span, 96 to 296 ms, breaks this test.
    clock->advance(96ms);
    EXPECT_GT(panel.alpha(), 0.0);
    EXPECT_LT(panel.alpha(), 1.0);
    EXPECT_EQ(panel.windowOpacity(), 1.0);  // never a see-through window the server would draw black
    ASSERT_EQ(panel.fade().rendering(), WindowFade::Rendering::painted);
    // The overlay stands in for transparency, so it must cover the whole panel; a strip left out
    // would appear at full strength from the first frame.
    EXPECT_EQ(panel.fade().overlay()->geometry(), panel.rect());
    clock->advance(200ms);
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_TRUE(panel.fade().overlay()->isHidden());
}

TEST_F(SidebarRootViewTest, UnlockingRunsOneSearchAndARootMadeUnlockedRunsNone) {
    makeOpenPlainModel();
    ResultsController& results = model->sidebarResults();
    // The results are unlocked before the spy and the root exist, so a signal counted below can
    // only come from making the root or from what it starts.
    results.setUnlocked(true);
    QSignalSpy madeUnlocked(&results, &ResultsController::resultsChanged);
    makeRoot();
    EXPECT_EQ(madeUnlocked.count(), 0);

    // The count above rules out a search run during construction; waiting and counting again rules
    // out one that was merely queued.
    waitForIdleSidebarList();
    EXPECT_EQ(madeUnlocked.count(), 0);

    model->setUnlocked(false);
    // The results are locked along with the model, so the later unlock has a real change to carry
    // over to them, which isUnlocked() confirms.
    results.setUnlocked(false);
    QSignalSpy unlocked(&results, &ResultsController::resultsChanged);
    // Repeating the value already set must not count as a change: no search may follow it.
    model->setUnlocked(false);
    waitForIdleSidebarList();
    EXPECT_EQ(unlocked.count(), 0);
    model->setUnlocked(true);
    EXPECT_TRUE(results.isUnlocked());
    // A blank query refreshes the recent rows once.
    waitForIdleSidebarList();
    EXPECT_EQ(unlocked.count(), 1);
}

// --- Search focus ---

TEST_F(SidebarRootViewTest, FocusingSetsTheRealFocusAndItsMirror) {
    makeRoot();
    root->focusSearch();
    // The generation counts requests, not focus changes: it is 1 before the field has the focus,
    // and the unfocus below makes it 2.
    EXPECT_EQ(root->searchSelectionAdjustmentGeneration(), 1);
    EXPECT_FALSE(root->searchFocused());  // on the next turn
    turn();
    EXPECT_TRUE(root->searchFocused());
    // The window's focusWidget() is compared instead of calling hasFocus(), which also requires
    // the window to be active and so depends on the desktop the tests run on.
    EXPECT_EQ(root->window()->focusWidget(), field());
    EXPECT_TRUE(model->sidebarSearchBarFocused());

    root->unfocusSearch();
    turn();
    EXPECT_FALSE(root->searchFocused());
    EXPECT_NE(root->window()->focusWidget(), field());
    EXPECT_FALSE(model->sidebarSearchBarFocused());
    EXPECT_EQ(root->searchSelectionAdjustmentGeneration(), 2);
}

TEST_F(SidebarRootViewTest, MoveToEndPutsTheCaretAtTheEndAndSettles) {
    makeRoot();
    model->sidebarResults().setSearchQuery(QStringLiteral("naïve 😀 query"));
    // Starting at 0 makes the move visible. The text has 13 characters but 14 UTF-16 units, and
    // the caret counts units, so it must end at 14; counting characters would stop one short.
    field()->setCursorPosition(0);
    root->focusSearchMoveToEnd();
    turn();
    runRetries();
    // UTF-16 units: the emoji counts twice.
    EXPECT_EQ(field()->cursorPosition(), field()->text().size());
    EXPECT_FALSE(field()->hasSelectedText());
    // A field that keeps its caret in place ends the sequence after the required stable checks,
    // without using up the attempts.
    EXPECT_EQ(root->searchSelectionChecksRun(), SidebarRootView::requiredStableSelectionChecks);
}

TEST_F(SidebarRootViewTest, MoveToEndThenCancelFocusesButLeavesTheCaret) {
    makeRoot();
    model->sidebarResults().setSearchQuery(QStringLiteral("hello world"));
    field()->setCursorPosition(2);
    root->focusSearchMoveToEnd();
    // The cancel comes before the turn, when neither the focus nor the caret move has happened. It
    // withdraws only the selection work: the focus still arrives, the caret stays at 2 and no
    // check runs.
    root->cancelSearchSelectionAdjustments();
    turn();
    runRetries();
    EXPECT_TRUE(root->searchFocused());
    EXPECT_EQ(field()->cursorPosition(), 2);
    EXPECT_EQ(root->searchSelectionChecksRun(), 0);
}

TEST_F(SidebarRootViewTest, OfTwoQuickSelectAllsOnlyTheSecondChecks) {
    makeRoot();
    model->sidebarResults().setSearchQuery(QStringLiteral("hello world"));
    root->selectAllSearchText();
    // The second request comes in the same turn and supersedes the first. The checks counted below
    // are therefore those of one run, not two.
    root->selectAllSearchText();
    EXPECT_EQ(root->searchSelectionAdjustmentGeneration(), 2);
    turn();
    runRetries();
    EXPECT_EQ(field()->selectedText(), QStringLiteral("hello world"));
    EXPECT_EQ(root->searchSelectionChecksRun(), SidebarRootView::requiredStableSelectionChecks);
}

TEST_F(SidebarRootViewTest, EmptyQueryEndsAfterThreeChecks) {
    makeRoot();
    // With no text there is nothing to select, so the sequence has to stop early instead of
    // retrying until its attempts run out.
    root->selectAllSearchText();
    turn();
    runRetries();
    EXPECT_EQ(root->searchSelectionChecksRun(), 3);
}

TEST_F(SidebarRootViewTest, FieldThatNeverTakesTheFocusGetsFifteenChecksAndTheFallback) {
    makeRoot();
    model->sidebarResults().setSearchQuery(QStringLiteral("query"));
    // Another line edit holds the focus; the search field cannot take it.
    auto* other = new QLineEdit(QStringLiteral("elsewhere"), root.get());
    other->show();
    other->setFocus();
    // This leaves the other field without a selection, so the selected text found at the end can
    // only come from the fallback.
    other->setCursorPosition(0);
    // Qt refuses the focus to a disabled widget, so no check can succeed and the sequence runs
    // through all its attempts. The fallback then selects the text of the line edit that does hold
    // the focus.
    field()->setEnabled(false);
    root->selectAllSearchText();
    turn();
    runRetries();
    EXPECT_EQ(root->searchSelectionChecksRun(), SidebarRootView::selectionAdjustmentAttempts);
    EXPECT_FALSE(root->searchFocused());
    EXPECT_EQ(other->selectedText(), QStringLiteral("elsewhere"));
    EXPECT_FALSE(field()->hasSelectedText());
}

// --- Command listeners and change handlers ---

class SidebarCommandTest : public SidebarRootViewTest {
protected:
    // The order matters: clips are stored before the model opens the store, and the rows are
    // loaded before the root is made. A failed ASSERT in SetUp keeps the test body from running,
    // so tests may index the rows from 0 to 7.
    void SetUp() override {
        seedClips(8);
        makeOpenPlainModel();
        loadSidebarRows();
        makeRoot();
        ASSERT_EQ(rows().size(), 8);
    }
    // A reference to the live list, which a new search or an opened history replaces. Copy a row
    // or its id before such a change.
    const QList<ClipListItem>& rows() { return model->sidebarResults().searchResults(); }
    SidebarViewModel& selection() { return root->viewModel(); }
    // The tests read the result straight after posting, so they rely on the listeners having run
    // by the time post() returns.
    void post(const QString& name, const QVariant& userInfo = {}) { NotificationCenter::shared().post(name, userInfo); }
};

TEST_F(SidebarCommandTest, SelectItemReadsOnlyTypedValues) {
    post(sidebarCommand::sidebarSelectItem, QVariantMap{{QStringLiteral("index"), 1}});
    ASSERT_EQ(selection().selectedIndex(), 1);
    // QVariant would convert the text "4" and the double 4.0 to the integer 4, so a listener that
    // merely called toInt() would move the selection. With eight rows, 8 is one past the end and
    // -1 is below the start.
    const QVariantMap ignored[] = {
        {},
        {{QStringLiteral("index"), QStringLiteral("4")}},
        {{QStringLiteral("index"), true}},
        {{QStringLiteral("index"), 4.0}},
        {{QStringLiteral("index"), 8}},
        {{QStringLiteral("index"), -1}},
    };
    for (const QVariantMap& userInfo : ignored) {
        post(sidebarCommand::sidebarSelectItem, userInfo);
        EXPECT_EQ(selection().selectedIndex(), 1);
        EXPECT_EQ(selection().selectedIds(), QSet<std::int64_t>{rows()[1].id});
    }
    // A "shift" that is not a Boolean: a plain click.
    post(sidebarCommand::sidebarSelectItem,
         QVariantMap{{QStringLiteral("index"), 4}, {QStringLiteral("shift"), QStringLiteral("true")}});
    EXPECT_EQ(selection().selectedIndex(), 4);
    EXPECT_EQ(selection().selectedIds(), QSet<std::int64_t>{rows()[4].id});
    // A real one extends from the anchor.
    post(sidebarCommand::sidebarSelectItem, QVariantMap{{QStringLiteral("index"), 6}, {QStringLiteral("shift"), true}});
    // The plain click on row 4 made it the anchor, so the shifted click on row 6 selects rows 4, 5
    // and 6.
    EXPECT_EQ(selection().selectedIds().size(), 3);
}

TEST_F(SidebarCommandTest, MovesPasteAndPreviewReachTheSelectionModel) {
    post(sidebarCommand::sidebarMoveSelectionDown);
    post(sidebarCommand::sidebarMoveSelectionDown);
    EXPECT_EQ(selection().selectedIndex(), 2);
    // The cursor starts at row 0 and two moves bring it to 2. The shifted move keeps row 2 and
    // adds row 3, hence two ids.
    post(sidebarCommand::sidebarMoveSelectionDownShift);
    EXPECT_EQ(selection().selectedIds().size(), 2);
    post(sidebarCommand::sidebarPasteSelected);
    post(sidebarCommand::sidebarPasteSelectedPlainText);
    EXPECT_EQ(pastes, (QList<SidebarPasteFormat>{SidebarPasteFormat::original, SidebarPasteFormat::plainText}));
}

TEST_F(SidebarCommandTest, SimulatedSelectionSelectsExactlyThatRowWithoutScrolling) {
    post(sidebarCommand::sidebarMoveSelectionDown);
    // The flag is raised first so that finding it false later proves the command cleared it, not
    // that it was never set.
    selection().setScrollToSelection(true);
    model->setSidebarSearchBarFocused(true);
    // Row 8 does not exist, and a rejected command must leave everything alone: the cursor stays
    // on row 1 and the search bar keeps its focused state.
    post(sidebarCommand::sidebarSyncSimulatedSelection, QVariantMap{{QStringLiteral("index"), 8}});
    EXPECT_EQ(selection().selectedIndex(), 1);
    EXPECT_TRUE(model->sidebarSearchBarFocused());

    QSignalSpy scrolled(&selection(), &SidebarViewModel::scrollToSelectionChanged);
    post(sidebarCommand::sidebarSyncSimulatedSelection, QVariantMap{{QStringLiteral("index"), 5}});
    EXPECT_EQ(selection().selectedIndex(), 5);
    EXPECT_EQ(selection().selectedIds(), QSet<std::int64_t>{rows()[5].id});
    EXPECT_FALSE(selection().scrollToSelection());
    EXPECT_FALSE(model->sidebarSearchBarFocused());
    EXPECT_TRUE(model->sidebarHasExplicitSelection());
    EXPECT_EQ(model->sidebarSelectedIndex(), 5);
    // The model mirrors the row's id beside its index, and both must name the same row after the
    // command.
    EXPECT_EQ(model->sidebarSelectedEventId(), std::optional<std::int64_t>(rows()[5].id));
}

TEST_F(SidebarCommandTest, FocusCommandsRunTheFocusFamily) {
    post(sidebarCommand::sidebarFocusSearch);
    post(sidebarCommand::sidebarFocusSearch);
    EXPECT_EQ(root->searchSelectionAdjustmentGeneration(), 2);
    turn();
    EXPECT_TRUE(root->searchFocused());
    post(sidebarCommand::sidebarCancelSearchSelectionAdjustment);
    // Cancelling raises the generation as well, which outdates pending checks, yet the field keeps
    // the focus it already has.
    EXPECT_EQ(root->searchSelectionAdjustmentGeneration(), 3);
    EXPECT_TRUE(root->searchFocused());
    post(sidebarCommand::sidebarUnfocusSearch);
    turn();
    EXPECT_FALSE(root->searchFocused());
}

TEST_F(SidebarCommandTest, QueryFilterAndSortChangesReset) {
    // The changes add up over the loop: the filter is set while the query is still "invoice", and
    // the sort while both are in force. Each round must therefore still leave at least two rows,
    // which the ASSERT on index 1 guards.
    for (const std::function<void()>& change : std::vector<std::function<void()>>{
             [this] { model->sidebarResults().setSearchQuery(QStringLiteral("invoice")); },
             [this] { model->sidebarResults().setFilterMode(ClipFilterMode::text); },
             [this] { model->sidebarResults().setSortMode(ClipSortMode::lastCopy); },
         }) {
        waitForIdleSidebarList();
        post(sidebarCommand::sidebarSelectItem, QVariantMap{{QStringLiteral("index"), 1}});
        ASSERT_EQ(selection().selectedIndex(), 1);
        // The id is copied out before the change, since the rows it is read from may be replaced.
        const std::int64_t chosen = rows()[1].id;
        change();
        // Read without waiting: the reset belongs to the change itself and does not depend on the
        // new rows arriving.
        EXPECT_EQ(selection().selectedIndex(), 0);
        EXPECT_FALSE(selection().selectedIds().contains(chosen));
    }
}

TEST_F(SidebarCommandTest, FocusingTheFieldClearsTheChoiceButKeepsTheCursor) {
    post(sidebarCommand::sidebarSelectItem, QVariantMap{{QStringLiteral("index"), 2}});
    post(sidebarCommand::sidebarSelectItem,
         QVariantMap{{QStringLiteral("index"), 4}, {QStringLiteral("command"), true}});
    // The command click adds row 4 to row 2 instead of replacing it, so there are two ids to clear
    // while the cursor rests on 4.
    ASSERT_EQ(selection().selectedIds().size(), 2);
    root->focusSearch();
    turn();
    EXPECT_TRUE(model->sidebarSearchBarFocused());
    EXPECT_FALSE(model->sidebarHasExplicitSelection());
    EXPECT_TRUE(selection().selectedIds().isEmpty());
    EXPECT_EQ(selection().selectedIndex(), 4);
    EXPECT_EQ(model->sidebarSelectedIndex(), 4);
    EXPECT_TRUE(model->sidebarSelectedIds().isEmpty());
}

TEST_F(SidebarCommandTest, ReturnInTheFieldAcceptsASuggestionOrPastes) {
    model->setSearchExperienceMode(SearchExperienceMode::rich);
    model->sidebarResults().setSearchQuery(QStringLiteral("@ap"));
    // While a suggestion is offered for "@ap", Return belongs to it and must not reach the paste
    // as well.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(pastes.isEmpty());

    // Clearing the query takes the suggestion away, and the wait brings the rows back, so the next
    // Return has a row to paste.
    model->sidebarResults().setSearchQuery(QString());
    waitForIdleSidebarList();
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(pastes, QList<SidebarPasteFormat>{SidebarPasteFormat::original});
}

TEST_F(SidebarCommandTest, ContextHistoryTakesTheFiltersPlaceAndBackReturnsToTheQuery) {
    ResultsController& results = model->sidebarResults();
    results.setSearchQuery(QStringLiteral("invoice"));
    waitForIdleSidebarList();
    ASSERT_FALSE(rows().isEmpty());
    EXPECT_TRUE(root->filterBar()->isVisible());
    EXPECT_FALSE(root->contextBanner()->isVisible());
    post(sidebarCommand::sidebarSelectItem, QVariantMap{{QStringLiteral("index"), 0}});

    const ClipListItem centre = rows()[0];  // a copy: opening replaces the rows
    results.showHistoryAround(centre, 3, 3, ContextScroll::none);
    // One idle list may come before the history has loaded, so the wait is repeated. The limit of
    // 20 turns a history that never opens into a failed assertion instead of a hang.
    for (int i = 0; i < 20 && !results.isShowingContext(); ++i) waitForIdleSidebarList();
    ASSERT_TRUE(results.isShowingContext());
    // The rows changed, but the history around a clip places its own selection.
    EXPECT_EQ(selection().selectedIndex(), 0);
    EXPECT_FALSE(root->filterBar()->isVisible());
    ASSERT_TRUE(root->contextBanner()->isVisible());
    const QList<QWidget*> dividers = root->findChildren<QWidget*>(QStringLiteral("SidebarDivider"));
    ASSERT_EQ(dividers.size(), 2);
    // Taking the smaller bottom finds the upper divider whatever order findChildren returns them
    // in. The banner must then fit between that divider and the list, where the filter bar was.
    const int firstDividerBottom = std::min(dividers[0]->geometry().bottom(), dividers[1]->geometry().bottom());
    EXPECT_GE(root->contextBanner()->geometry().top(), firstDividerBottom);
    EXPECT_LE(root->contextBanner()->geometry().bottom(), root->resultsList()->geometry().top());

    QTest::mouseClick(root->contextBanner()->backButton(), Qt::LeftButton);
    waitForIdleSidebarList();
    EXPECT_FALSE(results.isShowingContext());
    // Opening the history must not overwrite the query, because going back relies on it to restore
    // the search.
    EXPECT_EQ(results.searchQuery(), QStringLiteral("invoice"));
    EXPECT_TRUE(root->filterBar()->isVisible());
    EXPECT_FALSE(root->contextBanner()->isVisible());
}

TEST_F(SidebarCommandTest, ListenersEndWithTheView) {
    // A subscription that outlived the view would still act on the paste command, or call into a
    // destroyed object.
    root.reset();
    post(sidebarCommand::sidebarPasteSelected);
    EXPECT_TRUE(pastes.isEmpty());
}

TEST_F(SidebarRootViewTest, PanelRebuildsItsContentAsANewIdentity) {
    makeOpenPlainModel();
    SidebarPanelWindow panel(*model, nullptr, recordingActions());
    SidebarRootView* first = panel.rootView();
    ASSERT_NE(first, nullptr);
    // These two lines mark the old view with state of its own, a generation of 1 and unlocked
    // deletion, so that a rebuild that reused either would show up below.
    first->focusSearch();
    first->viewModel().setDeleteUnlocked(true);
    QPointer<SidebarRootView> gone(first);
    panel.refreshContent();
    // Checked with no turn in between: the old view must be destroyed by the time refreshContent()
    // returns. The pointer named first dangles from here on, so rootView() is asked again.
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(panel.rootView()->searchSelectionAdjustmentGeneration(), 0);
    EXPECT_FALSE(panel.rootView()->viewModel().deleteUnlocked());
    // The new content still asks the shell the panel was given.
    panel.rootView()->findChild<QToolButton*>(QStringLiteral("SidebarSettingsButton"))->click();
    EXPECT_EQ(calls.showSettings, 1);
}

}  // namespace
}  // namespace kavra::test
