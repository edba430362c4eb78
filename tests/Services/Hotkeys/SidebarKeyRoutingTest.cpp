/*
 * Sends key events to a shown sidebar and checks who gets them: press answers true when the
 * sidebar takes the key and false when it passes on. The route depends on state in the model,
 * chiefly whether the search is focused, a row is explicitly selected or the sidebar is locked, so
 * the tests set these before pressing. Effects are read from the fixture's records of pastes,
 * commands, selection syncs and counters. Some actions run after the answer, and for those a test
 * must advance the clock, if only by 0 ms, before it looks.
 */
#include "Services/Hotkeys/SidebarFixture.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

class SidebarKeyRoutingTest : public SidebarKeyTest {
protected:
    // The model has to exist before a test body runs, since the tests set its state directly.
    SidebarKeyRoutingTest() { makeSidebarModel(); }
};

}  // namespace

TEST_F(SidebarKeyRoutingTest, EscapeClosesThePreviewThenTheHistoryAroundAClipThenTheSidebar) {
    showWith({QStringLiteral("one")});
    previewVisible = true;
    showingContext = true;
    // Preview and context are both open, yet one Escape closes one layer: the dismissal count goes
    // to 1 while the context exits stay at 0.
    EXPECT_TRUE(press(keyPress(keys::keyEscape)));
    EXPECT_EQ(previewDismissals, 1);
    EXPECT_EQ(contextExits, 0);
    EXPECT_TRUE(press(keyPress(keys::keyEscape)));
    EXPECT_EQ(contextExits, 0);  // deferred past the answer
    advance(0ms);
    EXPECT_EQ(contextExits, 1);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_TRUE(press(keyPress(keys::keyEscape)));
    // The hide is animated, so the sidebar is given time to fade before it counts as hidden.
    advance(500ms);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(previewDismissals, 1);
}

TEST_F(SidebarKeyRoutingTest, ReturnWithNothingChosenPastesTheFirstRowOfAFreshListOnly) {
    showWith({QStringLiteral("older"), QStringLiteral("newest")});
    ASSERT_FALSE(model->sidebarHasExplicitSelection());

    // An invalidated list: consumed, nothing pasted.
    model->setSidebarSelectionInvalidated(true);
    // Taking the key without pasting matters: if it passed on, the Return would land in the
    // application in front.
    EXPECT_TRUE(press(keyPress(keys::keyReturn)));
    EXPECT_TRUE(writes.empty());
    model->setSidebarSelectionInvalidated(false);

    // The suggestion list takes Return while the search counts as focused.
    suggestionsShown = true;
    model->setSidebarSearchBarFocused(true);
    // An open suggestion list comes before pasting, so this Return accepts a suggestion and writes
    // nothing.
    EXPECT_TRUE(press(keyPress(keys::keyReturn)));
    EXPECT_EQ(acceptedSuggestions, 1);
    EXPECT_TRUE(writes.empty());
    suggestionsShown = false;

    EXPECT_TRUE(press(keyPress(keys::keyReturn)));
    EXPECT_TRUE(model->sidebarHasExplicitSelection());
    // Return selects the first row by index alone and leaves the ids empty, unlike Down from the
    // search, whose sync carries the row's id.
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].index, 0);
    EXPECT_TRUE(syncs[0].ids.isEmpty());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].items.first().id, shown(0).id);
    EXPECT_FALSE(writes[0].plainText);
}

// Tab completes the application name being typed; without one it is not
// the sidebar's, and Shift-Tab never completes.
TEST_F(SidebarKeyRoutingTest, TabCompletesTheApplicationBeingTyped) {
    showWith({QStringLiteral("one")});
    model->setSidebarSearchBarFocused(true);
    suggestionsShown = true;
    EXPECT_TRUE(press(keyPress(keys::keyTab)));
    EXPECT_EQ(acceptedSuggestions, 1);
    // The suggestions are still shown here, so it is Shift alone that makes the sidebar decline
    // the key.
    EXPECT_FALSE(press(keyPress(keys::keyTab, keys::shiftFlag)));
    EXPECT_EQ(acceptedSuggestions, 1);
    suggestionsShown = false;
    EXPECT_FALSE(press(keyPress(keys::keyTab)));
    EXPECT_TRUE(writes.empty());
}

TEST_F(SidebarKeyRoutingTest, ShiftReturnPastesPlainTextAndAHeldCtrlReturnPastesTheQueueOnce) {
    showWith({QStringLiteral("one")});
    EXPECT_TRUE(press(keyPress(keys::keyReturn, keys::shiftFlag)));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].plainText);

    SidebarKeyEvent held = keyPress(keys::keyReturn, keys::ctrlFlag);
    EXPECT_TRUE(press(held));
    // Repeats of a held key are taken but do nothing. Declined, they would reach the application
    // in front; acted on, they would paste the queue three times instead of once.
    held.isRepeat = true;
    EXPECT_TRUE(press(held));
    EXPECT_TRUE(press(held));
    EXPECT_EQ(queuedPastes, 1);
    EXPECT_EQ(writes.size(), 1u);
}

TEST_F(SidebarKeyRoutingTest, DownLeavesTheSearchForTheFirstRowAndIsSwallowedOnAnEmptyList) {
    model->setSidebarSearchBarFocused(true);
    manager->toggleSidebarFromHotkey();  // an empty history
    // Set again after the show, so that Down starts from a focused search whatever showing did to
    // it.
    model->setSidebarSearchBarFocused(true);
    // With no row to move to, the key is swallowed, no command is sent and the search keeps its
    // focus.
    EXPECT_TRUE(press(keyPress(keys::keyDown)));
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(model->sidebarSearchBarFocused());
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);

    showWith({QStringLiteral("a"), QStringLiteral("b")});
    model->setSidebarSearchBarFocused(true);
    EXPECT_TRUE(press(keyPress(keys::keyDown)));
    EXPECT_FALSE(model->sidebarSearchBarFocused());
    EXPECT_TRUE(model->sidebarHasExplicitSelection());
    // The order counts: the search gives up its focus before the row is selected. The selection is
    // a plain one of row 0, with neither shift nor command set.
    EXPECT_EQ(commands, (QStringList{sidebarCommand::sidebarUnfocusSearch, sidebarCommand::sidebarSelectItem}));
    const QVariantMap selectItem = commandObjects.last().toMap();
    EXPECT_EQ(selectItem.value(QStringLiteral("index")).toInt(), 0);
    EXPECT_FALSE(selectItem.value(QStringLiteral("shift")).toBool());
    EXPECT_FALSE(selectItem.value(QStringLiteral("command")).toBool());
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].ids, QSet<std::int64_t>{shown(0).id});

    // In the list: plain moves, Shift extends, Ctrl moves the cursor row.
    commands.clear();
    press(keyPress(keys::keyDown));
    press(keyPress(keys::keyDown, keys::shiftFlag));
    press(keyPress(keys::keyDown, keys::ctrlFlag));
    press(keyPress(keys::keyUp));
    press(keyPress(keys::keyUp, keys::shiftFlag));
    press(keyPress(keys::keyUp, keys::ctrlFlag));
    // Six presses, six commands in the same order; Ctrl maps to the commands whose names end in
    // Cmd.
    EXPECT_EQ(commands,
              (QStringList{sidebarCommand::sidebarMoveSelectionDown, sidebarCommand::sidebarMoveSelectionDownShift,
                           sidebarCommand::sidebarMoveSelectionDownCmd, sidebarCommand::sidebarMoveSelectionUp,
                           sidebarCommand::sidebarMoveSelectionUpShift, sidebarCommand::sidebarMoveSelectionUpCmd}));
}

TEST_F(SidebarKeyRoutingTest, SpaceTogglesThePreviewUnlessTheSearchCountsAsFocused) {
    showWith({QStringLiteral("one")});
    // An explicit selection means the list is being navigated, which makes Space a command and not
    // text.
    model->setSidebarHasExplicitSelection(true);
    EXPECT_TRUE(press(keyPress(keys::keySpace, 0, QStringLiteral(" "))));
    EXPECT_TRUE(commands.isEmpty());  // after the answer
    advance(0ms);
    EXPECT_EQ(commands, QStringList{sidebarCommand::sidebarTogglePreview});

    commands.clear();
    model->setSidebarHasExplicitSelection(false);
    model->setSidebarSearchBarFocused(true);
    EXPECT_TRUE(press(keyPress(keys::keySpace, 0, QStringLiteral(" "))));
    advance(0ms);
    EXPECT_FALSE(commands.contains(sidebarCommand::sidebarTogglePreview));
    // With the search focused, the same key is typed into the query and no preview command
    // follows, even after the deferred work has run.
    EXPECT_EQ(model->sidebarResults().searchQuery(), QStringLiteral(" "));
}

TEST_F(SidebarKeyRoutingTest, KeysForTheApplicationInFrontPassOn) {
    showWith({QStringLiteral("one")});
    model->setSidebarHasExplicitSelection(true);  // list navigation
    const SidebarKeyEvent passing[] = {
        letter(QChar('c'), keys::ctrlFlag),           letter(QChar('x'), keys::altFlag),
        keyPress(keys::keyTab, 0, QStringLiteral("\t")), keyPress(keys::keyLeft),
        keyPress(keys::keyReturn, keys::altFlag),
    };
    // The carry-over test finds 751 ms already too late, so after 1000 ms a declined key is
    // declined on its own account.
    advance(1000ms);  // past the hot key's carry-over
    for (const SidebarKeyEvent& event : passing) EXPECT_FALSE(press(event)) << event.keyCode;
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(model->sidebarResults().searchQuery(), QString());
}

TEST_F(SidebarKeyRoutingTest, TheHotKeysModifiersCarryALetterIntoTheSearchForAMoment) {
    const std::uint64_t hotkey = keys::ctrlFlag | keys::altFlag;
    showWith({QStringLiteral("one")});
    model->setSidebarHasExplicitSelection(true);
    // The shortcut's own key is declined without using up the carry-over: the n that follows is
    // still taken, and reaches the query without its modifiers.
    EXPECT_FALSE(press(letter(QChar('v'), hotkey)));  // the hot key's own key
    EXPECT_TRUE(press(letter(QChar('n'), hotkey)));
    EXPECT_EQ(model->sidebarResults().searchQuery(), QStringLiteral("n"));
    EXPECT_FALSE(press(letter(QChar('e'), hotkey)));  // used once

    manager->hideSidebar(SidebarManager::HideAnimation::immediately);
    manager->toggleSidebarFromHotkey();
    // Shown anew by the hot key, but the letter comes after 751 ms and is declined, where right
    // after the first show it was taken.
    advance(751ms);
    EXPECT_FALSE(press(letter(QChar('n'), hotkey)));
}

TEST_F(SidebarKeyRoutingTest, WhileLockedOnlyEscapeIsTaken) {
    showWith({QStringLiteral("secret")});
    model->setUnlocked(false);
    // Gives Ctrl+V something to insert, so the empty query checked below shows that the key really
    // did nothing.
    clipboardText = QStringLiteral("from the clipboard");
    // Most of these are taken by an unlocked sidebar in the tests above. While locked they must be
    // declined, so that no clip is pasted and no search runs.
    const SidebarKeyEvent declined[] = {
        keyPress(keys::keyReturn),
        keyPress(keys::keyKeypadEnter),
        keyPress(keys::keyReturn, keys::shiftFlag),
        keyPress(keys::keyReturn, keys::ctrlFlag),
        letter(QChar('p')),
        keyPress(keys::keySpace, 0, QStringLiteral(" ")),
        keyPress(keys::keyDown),
        letter(QChar('v'), keys::ctrlFlag),
        letter(QChar('n'), keys::ctrlFlag | keys::altFlag),
    };
    for (const SidebarKeyEvent& event : declined) EXPECT_FALSE(press(event)) << event.keyCode;
    // Lets deferred work run first; an action queued by one of the keys would otherwise go
    // unnoticed by the checks that follow.
    advance(100ms);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(queuedPastes, 0);
    EXPECT_EQ(model->sidebarResults().searchQuery(), QString());
    EXPECT_TRUE(press(keyPress(keys::keyEscape)));
}
