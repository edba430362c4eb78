// The sidebar selection model over a fake host of 10 rows (ids 100 … 109):
// after every step the whole state, the host's flags, the hand-over, the
// paging request, the signals and the notifications are checked.
#include "ViewModels/FakeSidebarSelectionHost.h"

#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "ViewModels/SidebarViewModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace kavra::test {
namespace {

using Mod = SelectionModifier;

// Row r carries id 100 + r, so rows {1, 2} give {101, 102}. That holds only for the ten rows the
// fixture starts with; tests that swap in rows numbered from 200 or 300 have to write their ids
// out.
QSet<std::int64_t> idsOfRows(std::initializer_list<int> rows) {
    QSet<std::int64_t> ids;
    for (int row : rows) ids.insert(100 + row);
    return ids;
}

// What one step must leave behind. Rows are positions in the 10 rows.
struct Expected {
    // The defaults describe a quiet outcome, so a step names only what differs from it. Leaving
    // out ids therefore demands an empty selection, not an unchanged one.
    int index = 0;
    QSet<std::int64_t> ids{};
    // Turned into an id through the rows the host has at check time: row 5 means 105 at first, but
    // 205 once the rows are numbered from 200. Without a value the model must have no anchor, so
    // an anchor that is no longer displayed cannot be expressed here.
    std::optional<int> anchorRow{};
    bool explicitSelection = false;
    bool invalidated = false;
    bool scroll = false;
    bool indexSignal = false;
    bool idsSignal = false;
    QStringList notifications{};
    // The one row whose id must have been passed as a paging request; without a value, any request
    // fails the step.
    std::optional<int> loadMoreRow{};
    // True demands exactly one hand-over to the host, carrying the expected index and ids. False
    // demands none, and the cursor id and identity token are then not compared.
    bool synced = true;
};

// Couples the model to the fake host and records what leaves the model: notifications, signal
// counts, and whether the host was up to date when the index signal fired. The tests drive the
// model mostly through step(), which clears the records, acts and checks. Selection state carries
// over from one step to the next, so the order of steps within a test matters.
class SidebarViewModelTest : public ::testing::Test {
protected:
    SidebarViewModelTest() {
        host.items = numberedRows(10);
        // Both names feed one list, so a comparison covers the order and number of posts as well
        // as the names.
        for (const QString& name : {sidebarCommand::sidebarFocusSearch, sidebarCommand::sidebarUnfocusSearch}) {
            tokens.push_back(NotificationCenter::shared().addObserver(name, [this, name] { posted << name; }));
        }
        // Order can only be observed from inside the signal: by the time a step is checked, the
        // host holds the new values whether they arrived before or after it.
        QObject::connect(&model, &SidebarViewModel::selectedIndexChanged, [this] {
            ++indexSignals;
            indexSignalSawHandOver = host.heldIndex == model.selectedIndex() && host.heldIds == model.selectedIds();
        });
        QObject::connect(&model, &SidebarViewModel::selectedIdsChanged, [this] { ++idsSignals; });
    }
    // The observers capture this fixture but are registered with a shared center that outlives it,
    // so they must go before the members they write to are destroyed.
    ~SidebarViewModelTest() override {
        for (auto token : tokens) NotificationCenter::shared().removeObserver(token);
    }

    // Resets observations only. The model's selection and the host's rows and flags stay, which
    // lets a step continue from the previous one.
    void clearRecords() {
        host.clearRecords();
        posted.clear();
        indexSignals = 0;
        idsSignals = 0;
    }

    // Compares the full state, not just what the step was about, so an unwanted side effect fails
    // too. Needs a clearRecords() before the action, because signals and hand-overs are counted
    // exactly.
    void check(const Expected& want, const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(model.selectedIndex(), want.index);
        EXPECT_EQ(model.selectedIds(), want.ids);
        std::optional<std::int64_t> anchor;
        if (want.anchorRow) anchor = host.items[*want.anchorRow].id;
        EXPECT_EQ(model.selectionAnchorEventId(), anchor);
        EXPECT_EQ(host.explicitSelection, want.explicitSelection);
        EXPECT_EQ(host.invalidated, want.invalidated);
        EXPECT_EQ(model.scrollToSelection(), want.scroll);
        // A count rather than a yes or no: a second signal for the same operation fails as well.
        EXPECT_EQ(indexSignals, want.indexSignal ? 1 : 0);
        EXPECT_EQ(idsSignals, want.idsSignal ? 1 : 0);
        EXPECT_EQ(posted, want.notifications);
        std::vector<qint64> loadMore;
        if (want.loadMoreRow) loadMore.push_back(host.items[*want.loadMoreRow].id);
        EXPECT_EQ(host.loadMoreIds, loadMore);
        if (want.synced) {
            // The signal came once the operation was over, after the hand-over.
            if (want.indexSignal) {
                EXPECT_TRUE(indexSignalSawHandOver);
            }
            // Fatal, since the next line reads the first entry.
            ASSERT_EQ(host.syncs.size(), 1u);
            EXPECT_EQ(host.syncs[0], (FakeSidebarSelectionHost::Sync{want.index, want.ids}));
            // The two sides are compared with each other, not with a wanted id. Tests that care
            // which clip the host holds check heldEventId themselves.
            EXPECT_EQ(model.cursorEventId(), host.heldEventId);
            EXPECT_EQ(model.resultsIdentityToken(), host.identityToken);
        } else {
            EXPECT_TRUE(host.syncs.empty());
        }
    }

    // Runs one step with fresh records, then checks it.
    void step(const std::string& name, const std::function<void()>& action, const Expected& want) {
        // Clearing first means that setup calls made between two steps leave nothing in the
        // records being checked.
        clearRecords();
        action();
        check(want, name);
    }

    // Declared before the model, which is built from it, so the host exists first and is destroyed
    // last.
    FakeSidebarSelectionHost host;
    SidebarViewModel model{host};
    QStringList posted;
    std::vector<NotificationCenter::Token> tokens;
    int indexSignals = 0;
    int idsSignals = 0;
    // Not reset between steps; each index signal overwrites it, and check() reads it only after
    // demanding such a signal.
    bool indexSignalSawHandOver = false;
};

TEST_F(SidebarViewModelTest, KeyboardWalk) {
    host.invalidated = true;  // every move clears it
    // From cursor 0 with nothing selected, Down goes to row 1, not to row 0. A plain move leaves
    // no anchor.
    step("Down", [&] { model.moveSelection(1, Mod::none); },
         {.index = 1,
          .ids = idsOfRows({1}),
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .idsSignal = true,
          .loadMoreRow = 1});
    // With no anchor yet, the row the cursor is leaving (1) becomes the anchor, and the range runs
    // from there to the new cursor: rows 1 to 2.
    step("Shift-Down anchors on the cursor first", [&] { model.moveSelection(1, Mod::shift); },
         {.index = 2,
          .ids = idsOfRows({1, 2}),
          .anchorRow = 1,
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .idsSignal = true,
          .loadMoreRow = 2});
    // The range shrinks back to the anchor. Upward moves ask for no further page, hence no
    // loadMoreRow.
    step("Shift-Up", [&] { model.moveSelection(-1, Mod::shift); },
         {.index = 1,
          .ids = idsOfRows({1}),
          .anchorRow = 1,
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .idsSignal = true});
    // The range can cross its anchor: cursor 0 and anchor 1 select rows 0 and 1.
    step("Shift-Up again", [&] { model.moveSelection(-1, Mod::shift); },
         {.index = 0,
          .ids = idsOfRows({0, 1}),
          .anchorRow = 1,
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .idsSignal = true});
    // The set stays {0, 1}, so there is no ids signal, yet the moved cursor still scrolls and
    // pages.
    step("Ctrl-Down moves the cursor only", [&] { model.moveSelection(1, Mod::command); },
         {.index = 1,
          .ids = idsOfRows({0, 1}),
          .anchorRow = 1,
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .loadMoreRow = 1});
    step("Up", [&] { model.moveSelection(-1, Mod::none); },
         {.index = 0,
          .ids = idsOfRows({0}),
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .idsSignal = true});
    // The index is already 0, so only the ids signal fires. The selection is emptied and the
    // explicit flag dropped, because the search field takes over.
    step("Up at the top hands over to the search field", [&] { model.moveSelection(-1, Mod::none); },
         {.index = 0, .scroll = true, .idsSignal = true, .notifications = {sidebarCommand::sidebarFocusSearch}});
    // Only an unmodified Up leaves the list. Here the cursor is held at row 0, which becomes the
    // anchor and a range of one.
    step("Shift-Up at the top is an ordinary move", [&] { model.moveSelection(-1, Mod::shift); },
         {.index = 0,
          .ids = idsOfRows({0}),
          .anchorRow = 0,
          .explicitSelection = true,
          .scroll = true,
          .idsSignal = true});
    model.selectItem(9, Mod::none);
    // Neither index nor ids change, so no signal fires, but the anchor set by the click is dropped
    // and the last row is requested again for paging.
    step("Down on the last row stays and still pages", [&] { model.moveSelection(1, Mod::none); },
         {.index = 9, .ids = idsOfRows({9}), .explicitSelection = true, .scroll = true, .loadMoreRow = 9});
}

// Unlike keyboard moves, none of these clicks may scroll or request a page; the defaults in
// Expected enforce that.
TEST_F(SidebarViewModelTest, Clicks) {
    step("plain click anchors at the row", [&] { model.selectItem(5, Mod::none); },
         {.index = 5,
          .ids = idsOfRows({5}),
          .anchorRow = 5,
          .explicitSelection = true,
          .indexSignal = true,
          .idsSignal = true});
    // The anchor stays at row 5 while the cursor goes to row 2, so a later Shift-click would range
    // from 5 again.
    step("Shift-click from the anchor", [&] { model.selectItem(2, Mod::shift); },
         {.index = 2,
          .ids = idsOfRows({2, 3, 4, 5}),
          .anchorRow = 5,
          .explicitSelection = true,
          .indexSignal = true,
          .idsSignal = true});
    step("Ctrl-click adds a row", [&] { model.selectItem(7, Mod::command); },
         {.index = 7,
          .ids = idsOfRows({2, 3, 4, 5, 7}),
          .anchorRow = 7,
          .explicitSelection = true,
          .indexSignal = true,
          .idsSignal = true});
    // Builds the selection {3, 5, 7} with the cursor on row 5, the middle one.
    model.selectItem(3, Mod::none);
    model.selectItem(7, Mod::command);
    model.selectItem(5, Mod::command);
    // Taking out row 5 leaves rows 3 and 7, both two rows away. Cursor and anchor go to row 3.
    step("Ctrl-click off the cursor row: equal distance, the row above wins",
         [&] { model.selectItem(5, Mod::command); },
         {.index = 3,
          .ids = idsOfRows({3, 7}),
          .anchorRow = 3,
          .explicitSelection = true,
          .indexSignal = true,
          .idsSignal = true});
    // The cursor sits on row 3, which remains selected, so the index stays and only the ids signal
    // fires.
    step("Ctrl-click off a row that is not the cursor", [&] { model.selectItem(7, Mod::command); },
         {.index = 3, .ids = idsOfRows({3}), .anchorRow = 3, .explicitSelection = true, .idsSignal = true});
    // Emptying the selection this way also clears the anchor and the explicit flag, while the
    // index stays at 3 as a mere position.
    step("Ctrl-click on the only selected row", [&] { model.selectItem(3, Mod::command); },
         {.index = 3, .ids = {}, .explicitSelection = false, .idsSignal = true});
    // The nearest invalid index on each side of rows 0 to 9.
    for (int outside : {-1, 10}) {
        step("an index outside the rows", [&] { model.selectItem(outside, Mod::none); },
             {.index = 3, .ids = {}, .synced = false});
        step("an index outside the rows, with Shift", [&] { model.selectItem(outside, Mod::shift); },
             {.index = 3, .ids = {}, .synced = false});
    }
}

TEST_F(SidebarViewModelTest, ShiftClickReanchorsOnTheCursorWhenTheAnchorIsGone) {
    model.selectItem(5, Mod::none);
    host.items = numberedRows(10, 200);  // the rows were replaced without a reconcile
    // Anchor 105 is no longer among ids 200 to 209, so the row under the cursor, 5, supplies a new
    // one: 205. The range to row 2 is then 202 to 205.
    step("Shift-click", [&] { model.selectItem(2, Mod::shift); },
         {.index = 2,
          .ids = {202, 203, 204, 205},
          .anchorRow = 5,
          .explicitSelection = true,
          .indexSignal = true,
          .idsSignal = true});

    model.setSelectedIndex(14);  // a cursor outside the rows and no displayed anchor: nothing to range from
    // Retires anchor 205 as well, leaving neither an anchor row nor a cursor row.
    host.items = numberedRows(10, 300);
    clearRecords();
    model.selectItem(2, Mod::shift);
    // Checked by hand because the surviving anchor, 205, has no row that Expected could name. The
    // click must leave even the outdated ids as they were.
    EXPECT_EQ(model.selectedIndex(), 14);
    EXPECT_EQ(model.selectedIds(), (QSet<std::int64_t>{202, 203, 204, 205}));
    EXPECT_EQ(model.selectionAnchorEventId(), 205);
    EXPECT_TRUE(host.syncs.empty());
    EXPECT_EQ(indexSignals + idsSignals, 0);
}

TEST_F(SidebarViewModelTest, ShiftMoveReanchorsOnTheCursorWhenTheAnchorIsGone) {
    model.selectItem(3, Mod::none);
    host.items = numberedRows(10, 200);  // the history around a clip replaced the rows
    // Anchor 103 is gone, so cursor row 3 gives 203 as the anchor before the move to row 4.
    step("Shift-Down", [&] { model.moveSelection(1, Mod::shift); },
         {.index = 4,
          .ids = {203, 204},
          .anchorRow = 3,
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .idsSignal = true,
          .loadMoreRow = 4});
    step("Shift-Up twice from the new anchor",
         [&] {
             model.moveSelection(-1, Mod::shift);
             // Drops the records of the first Shift-Up, which shrinks the range to {203}.
             // Otherwise check() would count the hand-overs and signals of both moves.
             host.clearRecords();
             indexSignals = idsSignals = 0;
             model.moveSelection(-1, Mod::shift);
         },
         {.index = 2,
          .ids = {202, 203},
          .anchorRow = 3,
          .explicitSelection = true,
          .scroll = true,
          .indexSignal = true,
          .idsSignal = true});
}

TEST_F(SidebarViewModelTest, CtrlClickWithTheCursorOutsideTheRowsNeverReadsThatRow) {
    model.selectItem(2, Mod::none);
    model.selectItem(8, Mod::command);
    model.setSelectedIndex(12);  // the list shrank under the cursor without a reconcile
    // Cursor 12 is clamped to row 9 only for measuring distance; the index itself stays 12. Row 2
    // is the only selected row left, so it becomes the anchor.
    step("the nearest selected row to the clamped cursor becomes the anchor",
         [&] { model.selectItem(8, Mod::command); },
         {.index = 12, .ids = idsOfRows({2}), .anchorRow = 2, .explicitSelection = true, .idsSignal = true});

    model.setSelectedIds({102, 555});  // 555 is not displayed
    // Removing 102 leaves 555, which has no row to anchor on. The selection is not empty, though,
    // so the explicit flag stays.
    step("no selected row displayed: the anchor is cleared", [&] { model.selectItem(2, Mod::command); },
         {.index = 12, .ids = {555}, .explicitSelection = true, .idsSignal = true});

    model.setSelectedIds(idsOfRows({4, 9}));
    // The clamped cursor, row 9, counts as a candidate at distance zero.
    step("the clamped cursor row itself is selected", [&] { model.selectItem(4, Mod::command); },
         {.index = 12, .ids = idsOfRows({9}), .anchorRow = 9, .explicitSelection = true, .idsSignal = true});
}

TEST_F(SidebarViewModelTest, ReconcileKeepsTheCursorClipAcrossARefresh) {
    model.selectItem(0, Mod::none);
    host.items.move(0, 4);  // the cursor's clip moved from row 0 to row 4
    // The cursor follows the clip's id, not its position: 100 is now at row 4. The selected ids
    // are the same, so only the index signal fires.
    step("moved", [&] { model.reconcileSelectionAfterRefresh(); },
         {.index = 4, .ids = {100}, .anchorRow = 4, .explicitSelection = true, .indexSignal = true});

    host.items = numberedRows(10);
    model.selectItem(2, Mod::none);
    model.selectItem(6, Mod::command);
    host.items.removeAt(6);  // the cursor's clip vanished, row 2 survived
    // The cursor falls back to surviving row 2. The anchor was on the removed clip 106 and is
    // cleared, not moved along.
    step("vanished, another selected row survived", [&] { model.reconcileSelectionAfterRefresh(); },
         {.index = 2,
          .ids = {102},
          .anchorRow = std::nullopt,
          .explicitSelection = true,
          .indexSignal = true,
          .idsSignal = true});
}

TEST_F(SidebarViewModelTest, ReconcileWithNothingSurvivingInvalidatesUntilTheNextMove) {
    model.moveSelection(1, Mod::none);
    model.moveSelection(1, Mod::shift);
    host.items = numberedRows(10, 300);
    // Index 0 is only a resting position here. The invalidated flag keeps it from being taken for
    // a choice of row 0, a clip the user never picked.
    step("nothing survived", [&] { model.reconcileSelectionAfterRefresh(); },
         {.index = 0,
          .ids = {},
          .explicitSelection = false,
          .invalidated = true,
          .indexSignal = true,
          .idsSignal = true});
    EXPECT_FALSE(host.heldEventId);

    // Return would normally choose row 0 when nothing is explicitly selected; the invalidated flag
    // must stop that.
    step("paste does nothing", [&] { model.pasteSelected(); }, {.index = 0, .invalidated = true, .synced = false});
    model.togglePreview();
    EXPECT_TRUE(host.pastes.empty());
    EXPECT_TRUE(host.previewToggles.empty());
    step("a second refresh changes nothing", [&] { model.reconcileSelectionAfterRefresh(); },
         {.index = 0, .invalidated = true, .synced = false});

    // A move from the resting position 0 lands on row 1, id 301, and makes preview and paste work
    // again.
    model.moveSelection(1, Mod::none);
    EXPECT_FALSE(host.invalidated);
    model.togglePreview();
    model.pasteSelected();
    EXPECT_EQ(host.previewToggles, std::vector<qint64>{301});
    EXPECT_EQ(host.pastes, std::vector<SidebarPasteFormat>{SidebarPasteFormat::original});
}

TEST_F(SidebarViewModelTest, ANewIdentityTokenStartsOver) {
    model.selectItem(3, Mod::none);
    model.selectItem(5, Mod::command);
    model.setScrollToSelection(true);
    host.identityToken = 2;
    // Clips 103 and 105 are still displayed, but a changed token means a different result list, so
    // ids are not matched up. The scroll request set above is dropped too.
    step("reset", [&] { model.reconcileSelectionAfterRefresh(); },
         {.index = 0, .ids = {}, .explicitSelection = true, .indexSignal = true, .idsSignal = true});
}

TEST_F(SidebarViewModelTest, ResetsChooseTheFirstRowOnlyInNavigationOfTheRecentList) {
    struct Case {
        const char* name;
        QString query;
        bool focused;
        bool canAct;
        bool chosen;
    };
    // Each case after the first breaks exactly one of the three conditions. The query is not
    // trimmed: a single space already counts as a search.
    const Case cases[] = {
        {"empty query", "", false, true, true},
        {"a query of a space", " ", false, true, false},
        {"the field focused", "", true, true, false},
        {"the list not actionable", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.query = c.query;
        host.focused = c.focused;
        host.canAct = c.canAct;
        host.invalidated = true;
        model.selectItem(4, Mod::none);
        // Raised again after the click, so that the reset itself is what meets the flag. A results
        // change must clear it; the return to navigation below must leave it raised.
        host.invalidated = true;
        clearRecords();
        model.resetSelectionOnResultsChange();
        check({.index = 0, .ids = {}, .explicitSelection = c.chosen, .indexSignal = true, .idsSignal = true},
              "results change");
        // Index 0 alone does not give the host a clip; it holds one only when the row was really
        // chosen.
        EXPECT_EQ(host.heldEventId.has_value(), c.chosen);

        model.selectItem(4, Mod::none);
        host.invalidated = true;
        clearRecords();
        model.resetToNavigationMode();
        check({.index = 0,
               .ids = {},
               .explicitSelection = c.chosen,
               .invalidated = true,
               .indexSignal = true,
               .idsSignal = true,
               .notifications = {sidebarCommand::sidebarUnfocusSearch}},
              "navigation");
    }
}

TEST_F(SidebarViewModelTest, ReturnChoosesRowZeroAndThePlainTextPasteDoesNot) {
    model.setSelectedIndex(5);
    // Without an explicit selection the plain-text paste still reaches the host, but leaves the
    // cursor at 5 and chooses no clip.
    step("plain text", [&] { model.pasteSelectedPlainText(); }, {.index = 5, .indexSignal = false});
    EXPECT_EQ(host.pastes, std::vector<SidebarPasteFormat>{SidebarPasteFormat::plainText});
    EXPECT_FALSE(host.heldEventId);

    // Cursor 5 was never explicitly chosen, so Return falls back to row 0 and hands over clip 100.
    // The set of selected ids stays empty.
    step("Return", [&] { model.pasteSelected(); }, {.index = 0, .explicitSelection = true, .indexSignal = true});
    EXPECT_EQ(host.pastes, std::vector<SidebarPasteFormat>{SidebarPasteFormat::original});
    EXPECT_EQ(host.heldEventId, 100);

    // A multiple selection without an explicit cursor is handed over unchanged.
    model.setSelectedIndex(6);
    model.setSelectedIds(idsOfRows({2, 3}));
    host.explicitSelection = false;
    // Two selected ids keep Return from falling back to row 0, so the index stays 6.
    step("Return with a multiple selection", [&] { model.pasteSelected(); }, {.index = 6, .ids = idsOfRows({2, 3})});

    host.canAct = false;
    step("Return on rows that cannot be acted on", [&] { model.pasteSelected(); },
         {.index = 6, .ids = idsOfRows({2, 3}), .synced = false});
    EXPECT_TRUE(host.pastes.empty());
}

TEST_F(SidebarViewModelTest, PreviewTogglesTheCursorRowOnly) {
    model.selectItem(3, Mod::none);
    clearRecords();
    model.togglePreview();
    EXPECT_EQ(host.previewToggles, std::vector<qint64>{103});
    EXPECT_TRUE(host.syncs.empty());

    // One past the last row, 9: the toggle must not read a row there.
    model.setSelectedIndex(10);
    host.clearRecords();
    model.togglePreview();
    EXPECT_TRUE(host.previewToggles.empty());
}

TEST_F(SidebarViewModelTest, EveryCommandOnAnEmptyListChangesNothing) {
    host.items.clear();
    host.explicitSelection = true;
    host.invalidated = false;
    // A cursor other than 0 on a list with no rows shows up any command that clamps or resets it.
    model.setSelectedIndex(2);
    const std::function<void()> commands[] = {
        [&] { model.moveSelection(1, Mod::none); },
        [&] { model.moveSelection(-1, Mod::none); },
        [&] { model.moveSelection(1, Mod::shift); },
        [&] { model.moveSelection(-1, Mod::shift); },
        [&] { model.moveSelection(1, Mod::command); },
        [&] { model.moveSelection(-1, Mod::command); },
        [&] { model.selectItem(0, Mod::none); },
        [&] { model.selectItem(0, Mod::shift); },
        [&] { model.selectItem(0, Mod::command); },
        [&] { model.pasteSelected(); },
        [&] { model.togglePreview(); },
    };
    int i = 0;
    for (const auto& command : commands) {
        // The commands run one after another on the same model, so a change made by one would also
        // fail those after it; the number tells which came first.
        step("command " + std::to_string(i++), command, {.index = 2, .explicitSelection = true, .synced = false});
        EXPECT_TRUE(host.pastes.empty());
        EXPECT_TRUE(host.previewToggles.empty());
    }
}

TEST_F(SidebarViewModelTest, TheViewsWritesSignalOnlyOnARealChange) {
    // A new model already holds index 0 and no ids, so these writes change nothing.
    model.setSelectedIndex(0);
    model.setSelectedIds({});
    model.setScrollToSelection(false);
    int others = 0;
    QObject::connect(&model, &SidebarViewModel::deleteUnlockedChanged, [&] { ++others; });
    QObject::connect(&model, &SidebarViewModel::scrollToSelectionChanged, [&] { ++others; });
    model.setDeleteUnlocked(false);
    EXPECT_EQ(indexSignals + idsSignals + others, 0);
    model.setDeleteUnlocked(true);
    model.setScrollToSelection(true);
    model.setSelectedIndex(3);
    // One signal each for the delete lock and the scroll request.
    EXPECT_EQ(others, 2);
    EXPECT_EQ(indexSignals, 1);
}

}  // namespace
}  // namespace kavra::test
