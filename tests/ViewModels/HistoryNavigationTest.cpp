/*
 * Drives HistoryNavigation through its public calls and checks the selection, focus, preview,
 * scrolling and context paging that result. The navigation reads its list through callbacks, so a
 * test first changes the fields of FakeList and then makes the matching call, such as
 * resultsChanged or showingContextChanged; a changed field announces nothing by itself. Delays run
 * on a ManualTimerSource that moves only when a test advances it. Most behaviour is laid out in
 * case tables, and their loops build a new navigation for each case so that no selection or focus
 * leaks into the next one.
 */
#include "ViewModels/HistoryNavigation.h"

#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

using namespace std::chrono_literals;

namespace kavra {
namespace {

// The id doubles as the content id, so a test can name a clip by one number whichever of the two
// the navigation compares.
ClipListItem row(qint64 id) {
    ClipListItem item;
    item.id = id;
    item.contentId = id;
    item.displayTitle = QStringLiteral("clip %1").arg(id);
    return item;
}

// Ids start at 100 and rise with the row, so row n holds clip 100 + n: row 3 is clip 103. The
// expected ids in the tests rely on this.
QList<ClipListItem> rows(int count) {
    QList<ClipListItem> list;
    for (int i = 0; i < count; ++i) list.append(row(100 + i));
    return list;
}

// The list as the navigation sees it, with counters of what it asked for.
struct FakeList {
    QList<ClipListItem> rows;
    QString query;
    // The flags and tokens below are plain values that a test writes directly. The navigation sees
    // a new value the next time it asks, even when no notification was sent.
    bool showingContext = false;
    qint64 contextSession = 0;
    std::optional<qint64> scrollTarget;
    // Raised by a test when the rows belong to another filter, sort or query. Left alone, it marks
    // the new rows as a reload of the same list.
    qint64 identity = 0;  // the results identity token
    bool unlocked = true;
    bool suggestionsShowing = false;  // the rich "@" list is open
    bool appTokenTyped = false;
    int exitContextCalls = 0;
    int suggestionMoves = 0;
    int acceptedSuggestions = 0;
    QList<qint64> pagedRows;
    // Empty by default, in which case the details read answers with nothing and a preview keeps
    // the row it was opened with.
    std::optional<ClipListItem> details;  // what the details read returns

    // Each callback holds a pointer to this object, so the FakeList must keep its address and
    // outlive the navigation. Assigning a fresh FakeList to the same variable is fine: the
    // callbacks then read the reset fields. The rows callback spells out its return type because a
    // lambda would otherwise deduce a copy instead of a reference.
    HistoryNavigation::Source source() {
        return {
            .rows = [this]() -> const QList<ClipListItem>& { return rows; },
            .searchQuery = [this] { return query; },
            .isShowingContext = [this] { return showingContext; },
            .contextSessionToken = [this] { return contextSession; },
            .contextScrollTargetId = [this] { return scrollTarget; },
            .resultsIdentityToken = [this] { return identity; },
            .clearContextScrollTarget = [this] { scrollTarget.reset(); },
            .exitContextHistory = [this] { ++exitContextCalls; },
            .acceptSelectedAppSuggestion =
                [this] {
                    // Accepting depends on a typed app token and moving on the open list, two
                    // separate flags, so a test that wants both Return and the arrow keys taken by
                    // suggestions has to set both.
                    if (!appTokenTyped) return false;
                    ++acceptedSuggestions;
                    return true;
                },
            .moveAppSuggestionSelection =
                [this](int) {
                    if (!suggestionsShowing) return false;
                    ++suggestionMoves;
                    return true;
                },
            .loadMoreIfNeeded = [this](const ClipListItem& item) { pagedRows.append(item.id); },
            .isUnlocked = [this] { return unlocked; },
            .fetchEventDetails = [this](qint64,
                                        std::function<void(std::optional<ClipListItem>)> done) { done(details); },
        };
    }
};

// The navigation is declared last and therefore destroyed first, while the list its callbacks
// point to and the timers still exist.
class HistoryNavigationTest : public ::testing::Test {
protected:
    // The table tests also call this at the start of each case. It replaces the navigation only:
    // the list and the timers keep what the previous case left, so a case must set every list
    // field it depends on or reset the list itself.
    void SetUp() override { navigation = std::make_unique<HistoryNavigation>(list.source(), timers); }
    // The rows are replaced before the notification because the navigation reads them from the
    // list while handling it.
    void setRows(int count) {
        list.rows = rows(count);
        navigation->resultsChanged();
    }

    FakeList list;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<HistoryNavigation> navigation;
};

TEST_F(HistoryNavigationTest, SelectionFollowsTheRowCount) {
    // A selection past the new end moves to the last row, 7 becoming 4 when 10 rows shrink to 5,
    // but is left at 7 while the search field has the focus. Likewise a list that grows from empty
    // gets row 0 selected only when the field is not focused.
    struct Case {
        const char* name;
        std::optional<int> selectedBefore;
        bool focused;
        int countBefore;
        int countAfter;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"emptied", 3, false, 5, 0, std::nullopt},
        {"growing from empty, unfocused", std::nullopt, false, 0, 5, 0},
        {"growing from empty, focused", std::nullopt, true, 0, 5, std::nullopt},
        {"past the new end", 7, false, 10, 5, 4},
        {"past the new end while focused", 7, true, 10, 5, 7},
        {"within the new range", 2, false, 10, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setRows(c.countBefore);
        // Set after the first setRows so that anything that notification selected on its own is
        // overwritten by the starting point of the case.
        navigation->setSelectedIndex(c.selectedBefore);
        navigation->setSearchFieldFocused(c.focused);
        setRows(c.countAfter);
        EXPECT_EQ(navigation->selectedIndex(), c.expected);
    }
}

// Both ends of a range are included and the ranges keep their order: {{200, 200}, {100, 109}}
// gives clip 200 followed by 100 to 109, eleven rows in all.
QList<ClipListItem> rowsWithIds(std::initializer_list<std::pair<qint64, qint64>> ranges) {
    QList<ClipListItem> list;
    for (const auto& [first, last] : ranges)
        for (qint64 id = first; id <= last; ++id) list.append(row(id));
    return list;
}

// The selection is a clip: rows coming or going around it take it along; only
// when the clip itself is gone does it stay at its place, on the clip there now.
TEST_F(HistoryNavigationTest, TheSelectionStaysOnItsClipWhenRowsChange) {
    // Two rules show in the expected values. A clip still in the list is found again by id, so one
    // row added above moves 103 from row 3 to row 4. A clip that is gone leaves the row number in
    // force: with 105 to 109 left, row 3 is clip 108. Only when that row no longer exists does the
    // selection fall back to the last one, here row 1 with clip 101, and that is the one case that
    // scrolls.
    struct Case {
        const char* name;
        QList<ClipListItem> after;  // before: 100..109, row 3 (clip 103) selected
        int expectedRow;
        qint64 expectedClip;
        bool scrolls;
    };
    const Case cases[] = {
        {"a copy arrives above", rowsWithIds({{200, 200}, {100, 109}}), 4, 103, false},
        {"a copy arrives above a full page", rowsWithIds({{200, 200}, {100, 108}}), 4, 103, false},
        {"rows removed above", rowsWithIds({{100, 100}, {103, 109}}), 1, 103, false},
        {"a page loaded above", rowsWithIds({{190, 199}, {100, 109}}), 13, 103, false},
        {"a page loaded below", rowsWithIds({{100, 119}}), 3, 103, false},
        {"the clip copied again, now first", rowsWithIds({{103, 103}, {100, 102}, {104, 109}}), 0, 103, false},
        {"the clip deleted", rowsWithIds({{100, 102}, {104, 109}}), 3, 104, false},
        {"the clip and the rows after it gone", rowsWithIds({{100, 101}}), 1, 101, true},
        {"the clip filtered away", rowsWithIds({{105, 109}}), 3, 108, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setRows(10);
        navigation->setSelectedIndex(3);
        int scrolls = 0;
        // Connected after the starting selection is made, so scrolls caused by the preparation are
        // not counted.
        QObject::connect(navigation.get(), &HistoryNavigation::scrollToRowRequested, [&] { ++scrolls; });
        list.rows = c.after;
        navigation->resultsChanged();
        EXPECT_EQ(navigation->selectedIndex(), c.expectedRow);
        EXPECT_EQ(navigation->selectedEventId(), c.expectedClip);
        EXPECT_TRUE(navigation->isRowHighlighted(c.expectedRow));
        EXPECT_EQ(scrolls > 0, c.scrolls);
        // Opening the preview checks that the selected row and the remembered clip agree, since a
        // stale one of the two would show a different clip.
        navigation->previewSelected();
        ASSERT_TRUE(navigation->previewItem().has_value());
        EXPECT_EQ(navigation->previewItem()->id, c.expectedClip);
    }
}

// Once 103 is gone the selection must adopt 104 as its clip, not go on remembering 103 or just row
// 3. Two rows added above then carry it from row 3 to row 5.
TEST_F(HistoryNavigationTest, AfterItsClipIsGoneTheSelectionFollowsTheClipItLandedOn) {
    setRows(10);
    navigation->setSelectedIndex(3);
    list.rows = rowsWithIds({{100, 102}, {104, 109}});
    navigation->resultsChanged();
    ASSERT_EQ(navigation->selectedEventId(), 104);
    list.rows = rowsWithIds({{200, 201}, {100, 102}, {104, 109}});
    navigation->resultsChanged();
    EXPECT_EQ(navigation->selectedIndex(), 5);
    EXPECT_EQ(navigation->selectedEventId(), 104);

    // While the field has the focus the selection follows its clip as well.
    navigation->setSearchFieldFocused(true);
    list.rows = rowsWithIds({{104, 109}});
    navigation->resultsChanged();
    EXPECT_EQ(navigation->selectedIndex(), 0);
    // The row is selected but not highlighted, because the highlight is held back while the search
    // field has the focus.
    EXPECT_FALSE(navigation->isRowHighlighted(0));
}

TEST_F(HistoryNavigationTest, QueryEditsClearTheSelectionOnlyWhileFocusedOutsideContext) {
    struct Case {
        bool focused;
        bool context;
        std::optional<int> expected;
    };
    // Clearing needs both conditions, focus in the field and no context shown. The other two cases
    // each break one of them and keep row 2.
    for (const Case& c : {Case{true, false, std::nullopt}, Case{false, false, 2}, Case{true, true, 2}}) {
        SetUp();
        setRows(5);
        navigation->setSelectedIndex(2);
        navigation->setSearchFieldFocused(c.focused);
        // Written in every case because SetUp leaves the list as the previous case set it.
        list.showingContext = c.context;
        navigation->clearSelectionWhileEditingSearch();
        EXPECT_EQ(navigation->selectedIndex(), c.expected) << c.focused << c.context;
    }
}

TEST_F(HistoryNavigationTest, ResetScrollsToTheTopOutsideContext) {
    setRows(5);
    QList<std::tuple<int, bool, bool>> scrolls;
    QObject::connect(navigation.get(), &HistoryNavigation::scrollToRowRequested,
                     [&](int index, bool centred, bool animated) {
                         scrolls.append({index, centred, animated});
                     });
    // Two resets but one recorded scroll: the second comes while a context is shown and must leave
    // the position alone. The scroll that is made goes to row 0, neither centred nor animated.
    navigation->resultsReset();
    list.showingContext = true;
    navigation->resultsReset();
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls.first(), std::make_tuple(0, false, false));
}

// A list of rows one unit high, five on screen, that keeps where it stood
// before its rows last changed.
struct FakeViewport {
    // With five rows on screen a centred row stands two below the first shown one, as onScreen / 2
    // is 2.
    static constexpr int onScreen = 5;
    const FakeList& list;
    // The first row on screen now, moved by the navigation's signals. firstShownBefore and
    // rowsBefore stay as they were before the reload, which is what the navigation asks about once
    // the new rows are already in place.
    int firstShown = 0;
    int firstShownBefore = 0;
    QList<ClipListItem> rowsBefore{};

    // The furthest the list can scroll: 27 rows give 22, and fewer than five give 0. The lower
    // bound also keeps the range valid for std::clamp, whose upper limit may not be below its
    // lower one.
    int lastFirst() const { return std::max(0, static_cast<int>(list.rows.size()) - onScreen); }
    HistoryNavigation::Viewport viewport() {
        return {
            .stoodAtTop = [this] { return firstShownBefore == 0; },
            .rowTopBefore = [this](qint64 id) -> std::optional<int> {
                // Looks only at the rows that were on screen and answers with the distance from
                // the top edge: with row 10 shown first, clip 112 in row 12 gives 2. A clip that
                // was off screen gives no value, even if it was in the list.
                for (int row = firstShownBefore; row < firstShownBefore + onScreen && row < rowsBefore.size(); ++row)
                    if (rowsBefore.at(row).id == id) return row - firstShownBefore;
                return std::nullopt;
            },
            .showsRow = [this](int row) { return row >= firstShown && row < firstShown + onScreen; },
        };
    }
    // Turns the navigation's two signals into a scroll position. Both connections keep a pointer
    // to this viewport, so it must be alive whenever the navigation emits. placeRowRequested names
    // how far below the top edge the row should stand, so row 16 with top 3 makes row 13 the first
    // shown.
    void follow(HistoryNavigation& navigation) {
        QObject::connect(&navigation, &HistoryNavigation::scrollToRowRequested, [this](int row, bool centred, bool) {
            firstShown = std::clamp(centred ? row - onScreen / 2 : row, 0, lastFirst());
        });
        QObject::connect(&navigation, &HistoryNavigation::placeRowRequested,
                         [this](int row, int top) { firstShown = std::clamp(row - top, 0, lastFirst()); });
    }
};

// After a reload the selected row is on screen, or there is none and the
// list stands at its top; before it, rows 100..129 and row `selected` chosen.
TEST_F(HistoryNavigationTest, AReloadLeavesTheSelectedRowOnScreenOrNone) {
    // In the same list, a list standing at its top stays there, and five copies that push clip 102
    // from row 2 to row 7 cost it the selection. Scrolled down with the clip on screen, the clip
    // keeps its distance from the top: row 13 less 2 gives 11. If it was off screen the list
    // returns to the top and the selection survives only when its row is among the first five.
    struct Case {
        const char* name;
        int firstShownBefore;
        int selected;
        bool newList;  // another filter, sort or query
        QList<ClipListItem> after;
        std::optional<qint64> expectedClip;
        int expectedFirstShown;
    };
    // Clip 103 sits in row 16 of 27. If it was on screen in row 3 it keeps that distance, 16 - 3 =
    // 13; if it was off screen it is centred, 16 - 2 = 14. Both are below the furthest position,
    // 22, so neither is cut short.
    const QList<ClipListItem> filtered = rowsWithIds({{300, 315}, {103, 103}, {400, 409}});
    const Case cases[] = {
        {"a copy at the top", 0, 2, false, rowsWithIds({{200, 200}, {100, 128}}), 102, 0},
        {"copies push it off at the top", 0, 2, false, rowsWithIds({{200, 204}, {100, 124}}), std::nullopt, 0},
        {"a copy while scrolled down", 10, 12, false, rowsWithIds({{200, 200}, {100, 128}}), 112, 11},
        {"scrolled away from it, a copy", 10, 2, false, rowsWithIds({{200, 200}, {100, 128}}), 102, 0},
        {"scrolled far from it, copies", 20, 8, false, rowsWithIds({{200, 204}, {100, 124}}), std::nullopt, 0},
        {"another filter, it was on screen", 0, 3, true, filtered, 103, 13},
        {"another filter, it was off screen", 10, 3, true, filtered, 103, 14},
        {"another filter, it stays near the top", 10, 3, true, rowsWithIds({{300, 301}, {103, 103}}), 103, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the identity token and the other list fields as well, after which the navigation
        // is built anew on the same list object.
        list = FakeList{};
        navigation = std::make_unique<HistoryNavigation>(list.source(), timers);
        FakeViewport view{.list = list};
        navigation->setViewport(view.viewport());
        view.follow(*navigation);
        setRows(30);
        navigation->resultsReset();
        navigation->setSelectedIndex(c.selected);
        // Set after the calls above, so that any scroll they caused is overwritten by the position
        // the case starts from.
        view.firstShown = view.firstShownBefore = c.firstShownBefore;
        // Copied before the rows are replaced, as rowTopBefore has to search the old ones.
        view.rowsBefore = list.rows;
        list.rows = c.after;
        // Raised before the notifications, so the navigation already finds the new token when it
        // handles them.
        if (c.newList) ++list.identity;
        // A reload is announced by both calls in this order, and the case judges only where the
        // selection and the list stand after the second.
        navigation->resultsChanged();
        navigation->resultsReset();
        EXPECT_EQ(navigation->selectedEventId(), c.expectedClip);
        EXPECT_EQ(view.firstShown, c.expectedFirstShown);
    }
}

TEST_F(HistoryNavigationTest, AContextTargetIsSelectedCentredAndCleared) {
    setRows(9);
    QList<std::tuple<int, bool, bool>> scrolls;
    QObject::connect(navigation.get(), &HistoryNavigation::scrollToRowRequested,
                     [&](int index, bool centred, bool animated) {
                         scrolls.append({index, centred, animated});
                     });
    list.showingContext = true;
    // Clip 104 is in row 4. The navigation has to clear this field through the
    // clearContextScrollTarget callback, so that a jump is carried out once.
    list.scrollTarget = 104;
    navigation->contextScrollTargetChanged();
    EXPECT_EQ(navigation->selectedIndex(), 4);
    EXPECT_FALSE(list.scrollTarget.has_value());
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_EQ(scrolls.last(), std::make_tuple(4, true, false));
    EXPECT_FALSE(navigation->isRowHighlighted(4));  // no highlight in context mode
}

TEST_F(HistoryNavigationTest, ContextPagingWaitsForArming) {
    setRows(9);
    // Entering without a jump target: armed after 0.25 s.
    list.showingContext = true;
    list.contextSession = 1;
    navigation->showingContextChanged();
    // This appearance comes before arming and must be dropped, not kept for later. The check on
    // pagedRows below proves it, since it finds 108 once and not twice.
    navigation->rowAppeared(list.rows.at(8));
    timers->advance(240ms);
    EXPECT_FALSE(navigation->contextEdgeLoadArmed());
    timers->advance(10ms);
    EXPECT_TRUE(navigation->contextEdgeLoadArmed());
    navigation->rowAppeared(list.rows.at(8));
    EXPECT_EQ(list.pagedRows, QList<qint64>({108}));

    // A new session with a jump: 0.2 s after the jump; the entry timer waits for the pending target.
    list.contextSession = 2;
    list.scrollTarget = 103;
    navigation->showingContextChanged();
    EXPECT_FALSE(navigation->contextEdgeLoadArmed());
    // Long enough for the 0.25 s entry timer to run out. It must not arm paging while the jump is
    // still to come, or rows passing at the old position could ask for more pages.
    timers->advance(250ms);
    EXPECT_FALSE(navigation->contextEdgeLoadArmed());
    navigation->contextScrollTargetChanged();
    // The delay is counted from the jump, not from entering: 199 ms is still too early and one
    // more completes the 0.2 s.
    timers->advance(199ms);
    EXPECT_FALSE(navigation->contextEdgeLoadArmed());
    timers->advance(1ms);
    EXPECT_TRUE(navigation->contextEdgeLoadArmed());

    // Stale timers: the context is left (or replaced) before they fire.
    list.contextSession = 3;
    navigation->showingContextChanged();
    // The session token is still 3 here, so leaving the context is by itself enough to make the
    // running timer void.
    list.showingContext = false;
    navigation->showingContextChanged();
    timers->advance(1s);
    EXPECT_FALSE(navigation->contextEdgeLoadArmed());
    list.showingContext = true;
    navigation->showingContextChanged();
    // No notification follows this change. The timer has to notice on firing that the token is no
    // longer the 3 it was started for.
    list.contextSession = 4;  // the session moved on before the timer fired
    timers->advance(1s);
    EXPECT_FALSE(navigation->contextEdgeLoadArmed());
}

TEST_F(HistoryNavigationTest, LockingClosesThePreviewAndTheLoadedRecordReplacesTheRow) {
    setRows(3);
    ClipListItem loaded = row(101);
    loaded.isFullyHydrated = true;
    // The fake answers the details read at once, so the loaded record has already replaced the
    // plain row when presentPreview returns.
    list.details = loaded;
    navigation->presentPreview(list.rows.at(1));
    ASSERT_TRUE(navigation->previewItem().has_value());
    EXPECT_TRUE(navigation->previewItem()->isFullyHydrated);
    // An answer is taken only if its id matches the previewed row, which keeps a late reply for
    // another clip out of the preview.
    list.details = row(999);  // another event: ignored
    navigation->presentPreview(list.rows.at(2));
    EXPECT_EQ(navigation->previewItem()->id, 102);
    // The new state arrives as the argument. The list's own unlocked flag is still true here, so
    // closing cannot depend on asking isUnlocked.
    navigation->unlockedChanged(false);
    EXPECT_FALSE(navigation->previewItem().has_value());
}

// A click with Shift or Command selects its row without a preview. The first click also takes the
// focus from the search field, so the keys that follow act on the list.
TEST_F(HistoryNavigationTest, RowClicksSelectAndOnlyPlainOnesPreview) {
    setRows(4);
    navigation->setSearchFieldFocused(true);
    navigation->selectRow(2, {.shift = true, .command = false});
    EXPECT_EQ(navigation->selectedIndex(), 2);
    EXPECT_FALSE(navigation->searchFieldFocused());
    EXPECT_FALSE(navigation->previewItem().has_value());
    navigation->selectRow(1, {.shift = false, .command = true});
    EXPECT_FALSE(navigation->previewItem().has_value());
    navigation->selectRow(3, {});
    ASSERT_TRUE(navigation->previewItem().has_value());
    EXPECT_EQ(navigation->previewItem()->id, 103);
}

// --- Keys ---

enum class Place { field, list };
// A case has exactly one of these. Only emptyQuery runs without search text; the suggestions,
// preview and context cases all have a typed query as well.
enum class Situation { emptyQuery, typedQuery, suggestions, preview, context };

// A declined key is left for whoever would normally receive it, for example a space typed into the
// field. A selectedAfter of 2 means that the key left the selection alone.
struct KeyCase {
    const char* name;
    NavigationKey key;
    Place place;
    Situation situation;
    KeyDisposition expected;
    std::optional<int> selectedAfter;  // starting from row 2 of 5
    bool previewAfter;
    bool focusedAfter;
};

TEST_F(HistoryNavigationTest, KeysByFocusAndSituation) {
    constexpr auto consumed = KeyDisposition::consumed;
    constexpr auto passed = KeyDisposition::declined;
    using K = NavigationKey;
    // In the field an open suggestion list comes first: Return and Tab accept and the arrows move
    // within it. Without one, Down enters the list at row 0 whatever was selected, whereas Down in
    // the list goes on from row 2 to row 3. Space previews from the field only while the query is
    // empty, since otherwise it is text.
    const KeyCase cases[] = {
        {"field return, empty query: preview", K::returnKey, Place::field, Situation::emptyQuery, consumed, 2, true,
         true},
        {"field enter, typed: to the field", K::enter, Place::field, Situation::typedQuery, passed, 2, false, true},
        {"field return, suggestion accepted", K::returnKey, Place::field, Situation::suggestions, consumed, 2, false,
         true},
        {"field space, empty: leaves the field, previews", K::space, Place::field, Situation::emptyQuery, consumed, 2,
         true, false},
        {"field space, typed: typed", K::space, Place::field, Situation::typedQuery, passed, 2, false, true},
        {"field escape, nothing open: passes", K::escape, Place::field, Situation::typedQuery, passed, 2, false, true},
        {"field escape, preview: closes", K::escape, Place::field, Situation::preview, consumed, 2, false, true},
        {"field escape, context: leaves it", K::escape, Place::field, Situation::context, consumed, 2, false, true},
        {"field down, suggestions: moves them", K::down, Place::field, Situation::suggestions, consumed, 2, false,
         true},
        {"field down: to the list at row 0", K::down, Place::field, Situation::typedQuery, consumed, 0, false, false},
        {"field up, suggestions: moves them", K::up, Place::field, Situation::suggestions, consumed, 2, false, true},
        {"field up: to the field", K::up, Place::field, Situation::typedQuery, passed, 2, false, true},
        {"list return: preview", K::returnKey, Place::list, Situation::typedQuery, consumed, 2, true, false},
        {"list space, preview open: closes", K::space, Place::list, Situation::preview, consumed, 2, false, false},
        {"list space: opens", K::space, Place::list, Situation::emptyQuery, consumed, 2, true, false},
        {"list escape, nothing open: passes", K::escape, Place::list, Situation::emptyQuery, passed, 2, false, false},
        {"list down", K::down, Place::list, Situation::typedQuery, consumed, 3, false, false},
        {"list up", K::up, Place::list, Situation::typedQuery, consumed, 1, false, false},
        {"field tab, suggestion accepted", K::tab, Place::field, Situation::suggestions, consumed, 2, false, true},
        {"field tab, no suggestion: moves the focus", K::tab, Place::field, Situation::typedQuery, passed, 2, false,
         true},
        {"list tab passes", K::tab, Place::list, Situation::typedQuery, passed, 2, false, false},
        {"other keys pass", K::other, Place::list, Situation::typedQuery, passed, 2, false, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Clears the call counters too, which are compared with exact numbers below and would
        // otherwise add up over the cases.
        list = FakeList{};
        navigation = std::make_unique<HistoryNavigation>(list.source(), timers);
        setRows(5);
        navigation->setSelectedIndex(2);
        list.query = c.situation == Situation::emptyQuery ? QString() : QStringLiteral("in");
        list.suggestionsShowing = list.appTokenTyped = c.situation == Situation::suggestions;
        list.showingContext = c.situation == Situation::context;
        if (c.situation == Situation::preview) navigation->presentPreview(list.rows.at(2));
        // Comes last in the preparation, so the focus is the one the case names whatever selecting
        // a row or opening the preview did to it.
        navigation->setSearchFieldFocused(c.place == Place::field);
        EXPECT_EQ(navigation->handleKey({.key = c.key}), c.expected);
        EXPECT_EQ(navigation->selectedIndex(), c.selectedAfter);
        EXPECT_EQ(navigation->previewItem().has_value(), c.previewAfter);
        EXPECT_EQ(navigation->searchFieldFocused(), c.focusedAfter);
        if (c.situation == Situation::context) {
            EXPECT_EQ(list.exitContextCalls, 1);
        }
        // The count is checked in every case, so a key that accepts a suggestion when it should
        // not is caught as well.
        const bool accepts = c.situation == Situation::suggestions && (c.key == K::returnKey || c.key == K::tab);
        EXPECT_EQ(list.acceptedSuggestions, accepts ? 1 : 0);
    }
}

TEST_F(HistoryNavigationTest, ModifiersLockAndOtherWindowsPass) {
    setRows(5);
    navigation->setSelectedIndex(2);
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::down, .hasCommandOrOptionOrControl = true}),
              KeyDisposition::declined);
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::down, .window = KeyWindow::other}), KeyDisposition::declined);
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::down, .window = KeyWindow::floatingPanel}),
              KeyDisposition::declined);
    list.unlocked = false;
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::down}), KeyDisposition::declined);
    // The selection is still on row 2 after four declined keys, so declining also means that
    // nothing was done on the side.
    EXPECT_EQ(navigation->selectedIndex(), 2);

    // The preview sheet active: Space and Escape close it, the rest pass to it.
    list.unlocked = true;
    navigation->presentPreview(list.rows.at(2));
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::down, .window = KeyWindow::previewSheet}),
              KeyDisposition::declined);
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::returnKey, .window = KeyWindow::previewSheet}),
              KeyDisposition::declined);
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::space, .window = KeyWindow::previewSheet}),
              KeyDisposition::consumed);
    EXPECT_FALSE(navigation->previewItem().has_value());
}

TEST_F(HistoryNavigationTest, DownWithoutSelectionAndUpFromTheTop) {
    setRows(5);
    navigation->setSearchFieldFocused(true);
    navigation->setSelectedIndex(std::nullopt);
    navigation->setSearchFieldFocused(false);
    // Without a selection Down counts from row 0 and therefore lands on row 1, not on the first
    // row.
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::down}), KeyDisposition::consumed);
    EXPECT_EQ(navigation->selectedIndex(), 1);
    // Six steps from row 1 would reach row 7; the selection stops at the last row, 4, and does not
    // wrap around.
    for (int i = 0; i < 6; ++i) navigation->handleKey({.key = NavigationKey::down});
    EXPECT_EQ(navigation->selectedIndex(), 4);

    navigation->setSelectedIndex(0);
    EXPECT_EQ(navigation->handleKey({.key = NavigationKey::up}), KeyDisposition::consumed);
    EXPECT_FALSE(navigation->searchFieldFocused());  // one event-loop turn later
    // Advancing by nothing still fires timers that are due at once, which stands in for the
    // event-loop turn the focus change waits for.
    timers->advance(0ms);
    EXPECT_TRUE(navigation->searchFieldFocused());
    EXPECT_EQ(navigation->selectedIndex(), 0);
    EXPECT_FALSE(navigation->isRowHighlighted(0));

    // With a single row the step from no selection to row 1 is cut back to row 0, the last one
    // there is.
    list.rows = rows(1);
    navigation->resultsChanged();
    navigation->setSearchFieldFocused(false);
    navigation->setSelectedIndex(std::nullopt);
    navigation->handleKey({.key = NavigationKey::down});
    EXPECT_EQ(navigation->selectedIndex(), 0);
}

}  // namespace
}  // namespace kavra
