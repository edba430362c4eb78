#include "Services/Hotkeys/SidebarFixture.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

class SidebarSearchInputTest : public SidebarKeyTest {
protected:
    SidebarSearchInputTest() {
        makeSidebarModel();
        showWith({QStringLiteral("one"), QStringLiteral("two")});
        advance(1000ms);  // past the hot key's carry-over
    }
    QString query() const { return model->sidebarResults().searchQuery(); }
    void listNavigation() { model->setSidebarHasExplicitSelection(true); }
    void searchFocused() {
        model->setSidebarHasExplicitSelection(false);
        model->setSidebarSearchBarFocused(true);
    }
    int focusMoves() const { return int(commands.count(sidebarCommand::sidebarFocusSearchMoveToEnd)); }
};

}  // namespace

TEST_F(SidebarSearchInputTest, TypingInTheListSearchesAndMovesTheFocusOnceAfterTheLastKey) {
    listNavigation();
    for (const QChar c : QStringLiteral("abc")) {
        EXPECT_TRUE(press(letter(c)));
        advance(20ms);
    }
    EXPECT_EQ(query(), QStringLiteral("abc"));
    EXPECT_EQ(focusMoves(), 0);
    advance(29ms);
    EXPECT_EQ(focusMoves(), 0);
    advance(1ms);  // 0.05 s after the last key
    EXPECT_EQ(focusMoves(), 1);
    advance(500ms);
    EXPECT_EQ(focusMoves(), 1);
}

TEST_F(SidebarSearchInputTest, SelectAllThenALetterOrDeleteReplacesTheWholeQuery) {
    searchFocused();
    model->sidebarResults().setSearchQuery(QStringLiteral("needle"));
    EXPECT_TRUE(press(letter(QChar('a'), keys::ctrlFlag)));
    EXPECT_TRUE(manager->isSearchSelectAllArmed());
    advance(0ms);
    EXPECT_EQ(commands, QStringList{sidebarCommand::sidebarSelectAllSearchText});  // no editor: the view selects
    EXPECT_TRUE(press(letter(QChar('x'))));
    EXPECT_EQ(query(), QStringLiteral("x"));

    model->sidebarResults().setSearchQuery(QStringLiteral("needle"));
    press(letter(QChar('a'), keys::ctrlFlag));
    EXPECT_TRUE(press(keyPress(keys::keyDelete)));
    EXPECT_EQ(query(), QString());

    // In list navigation Ctrl+A is not the search's, and Delete takes one character.
    listNavigation();
    model->sidebarResults().setSearchQuery(QStringLiteral("needle"));
    EXPECT_FALSE(press(letter(QChar('a'), keys::ctrlFlag)));
    EXPECT_TRUE(press(keyPress(keys::keyDelete)));
    EXPECT_EQ(query(), QStringLiteral("needl"));
    EXPECT_TRUE(press(keyPress(keys::keyForwardDelete)));
    EXPECT_EQ(query(), QStringLiteral("need"));
}

TEST_F(SidebarSearchInputTest, TheFieldEditorInPlaceIsEditedAndTheQueryFollowsIt) {
    FakeSearchEditor editor;
    editor.value = QStringLiteral("nedle");
    editor.setSelection(2, 0);
    panel->editor = &editor;  // the search field holds the panel's focus
    EXPECT_TRUE(press(letter(QChar('e'))));
    EXPECT_EQ(editor.value, QStringLiteral("needle"));
    EXPECT_EQ(query(), QStringLiteral("needle"));
    EXPECT_TRUE(press(keyPress(keys::keyHome)));
    EXPECT_TRUE(press(keyPress(keys::keyForwardDelete)));
    EXPECT_EQ(query(), QStringLiteral("eedle"));
    EXPECT_EQ(editor.interpreted, (std::vector<std::uint32_t>{keys::keyHome, keys::keyForwardDelete}));

    // Ctrl+A selects in the editor; the next letter replaces the query.
    EXPECT_TRUE(press(letter(QChar('a'), keys::ctrlFlag)));
    EXPECT_EQ(editor.selectionLength(), 5);
    EXPECT_TRUE(press(letter(QChar('z'))));
    EXPECT_EQ(query(), QStringLiteral("z"));
}

TEST_F(SidebarSearchInputTest, ALetterTypedWhileTheFocusArrivesIsAppendedNotReplacing) {
    listNavigation();
    EXPECT_TRUE(press(letter(QChar('a'))));
    advance(50ms);
    // The view answers: the field takes the focus with its whole text selected.
    FakeSearchEditor editor;
    editor.value = query();
    editor.setSelection(0, int(editor.value.size()));
    panel->editor = &editor;
    searchFocused();
    EXPECT_TRUE(press(letter(QChar('b'))));
    EXPECT_EQ(query(), QStringLiteral("ab"));
    EXPECT_EQ(editor.selectionLength(), 0);
    EXPECT_EQ(editor.selectionStart(), int(editor.value.size()));

    // After the hand-off window, the field edits as usual.
    editor.value = query();
    editor.setSelection(0, 2);
    advance(1000ms);
    EXPECT_TRUE(press(letter(QChar('c'))));
    EXPECT_EQ(query(), QStringLiteral("c"));
}

// Typing "ab c" in the list: the space comes while the field is still on its
// way to the focus, before the move is made (keys 20 ms apart) or after it
// was asked of the view and before the view answered (60 ms apart).
TEST_F(SidebarSearchInputTest, ASpaceTypedWhileTheFocusIsOnItsWayIsPartOfTheSearch) {
    const SidebarKeyEvent space = keyPress(keys::keySpace, 0, QStringLiteral(" "));
    for (const bool previewShown : {false, true}) {
        for (const auto gap : {20ms, 60ms}) {
            SCOPED_TRACE(testing::Message() << gap.count() << " ms, preview " << previewShown);
            listNavigation();
            model->setSidebarSearchBarFocused(false);
            model->sidebarResults().setSearchQuery(QString());
            previewVisible = previewShown;
            commands.clear();
            for (const SidebarKeyEvent& key : {letter(QChar('a')), letter(QChar('b')), space, letter(QChar('c'))}) {
                EXPECT_TRUE(press(key));
                advance(gap);
            }
            EXPECT_EQ(query(), QStringLiteral("ab c"));
            EXPECT_FALSE(commands.contains(sidebarCommand::sidebarTogglePreview));
            EXPECT_EQ(previewVisible, previewShown);
            advance(1000ms);
        }
    }

    // Once the field had the focus and the search was left for the list,
    // Space previews again.
    previewVisible = false;
    model->sidebarResults().setSearchQuery(QString());
    commands.clear();
    EXPECT_TRUE(press(letter(QChar('a'))));
    advance(50ms);
    searchFocused();  // the view answered
    EXPECT_TRUE(press(letter(QChar('b'))));
    listNavigation();  // a row was chosen
    EXPECT_TRUE(press(space));
    advance(0ms);
    EXPECT_EQ(query(), QStringLiteral("ab"));
    EXPECT_TRUE(commands.contains(sidebarCommand::sidebarTogglePreview));
}

TEST_F(SidebarSearchInputTest, CtrlVPutsTheClipboardTextIntoTheSearchOnlyWhileUnlocked) {
    clipboardText = QStringLiteral("pasted");
    listNavigation();
    model->sidebarResults().setSearchQuery(QStringLiteral("x "));
    EXPECT_TRUE(press(letter(QChar('v'), keys::ctrlFlag)));
    EXPECT_EQ(query(), QStringLiteral("x pasted"));
    advance(50ms);
    EXPECT_EQ(focusMoves(), 1);

    searchFocused();
    press(letter(QChar('a'), keys::ctrlFlag));
    EXPECT_TRUE(press(letter(QChar('v'), keys::ctrlFlag)));
    EXPECT_EQ(query(), QStringLiteral("pasted"));

    model->setUnlocked(false);
    model->sidebarResults().setSearchQuery(QString());
    EXPECT_FALSE(press(letter(QChar('v'), keys::ctrlFlag)));
    EXPECT_EQ(query(), QString());
}
