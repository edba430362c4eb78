// The sidebar's results list over a scripted source of rows and states, a
// real plain model and selection model, and a virtual clock.
#include "ViewModels/AppModelFixture.h"

#include "Services/Hotkeys/SidebarCommands.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Components/HistoryListView.h"
#include "Views/SidebarResultsList.h"
#include "Views/Theming.h"
#include "fakes/FakePreviewPresenter.h"
#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <set>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

namespace kavra::test {
namespace {

using namespace std::chrono_literals;
using Content = SidebarResultsList::Content;

// Checks the sidebar's results list against a source whose rows, query, state and flags are plain
// fields that a test writes. ScriptedResults feeds the list through the closures of source() and
// the selection model through ScriptedHost, so both see the same rows. A test changes the fields
// and then calls refresh() or one of the list's change methods; selections go through
// SidebarViewModel and end up in the real AppModel. Easing and delays run on ManualTimerSource and
// move by exact amounts, while settle() runs the event loop for layout. The last fixture reuses
// this setup to draw the list in both colour schemes.
QList<ClipListItem> textRows(int count, qint64 firstId = 1000) {
    QList<ClipListItem> rows;
    for (int i = 0; i < count; ++i) {
        ClipListItem item;
        // Ids are consecutive, so row 60 of the default set has id 1060. Another firstId gives
        // rows that share no id with an earlier set: 200 rows from 5000 do not meet 200 rows from
        // 1000.
        item.id = firstId + i;
        item.contentId = firstId + i;
        item.displayTitle = QStringLiteral("Clip number %1").arg(i);
        item.textContent = item.displayTitle;
        // Each row is 60,000 lower than the one before, so the rows run from newest to oldest. The
        // cast makes the product 64 bits wide.
        item.eventTime = 1'765'600'000'000 - qint64(i) * 60'000;
        rows.append(item);
    }
    return rows;
}

// What the list reads of its controller, set by the test.
struct ScriptedResults {
    QList<ClipListItem> rows;
    QString query;
    SearchExperienceMode mode = SearchExperienceMode::rich;
    ClipFilterMode filter = ClipFilterMode::all;
    SearchLoadState state = SearchLoadState::idle;
    std::optional<QString> failure;
    bool loadingRecents = false;
    bool footer = false;
    bool context = false;
    // Becomes part of the list's identity in a context: session 7 gives "sidebar-context-7".
    qint64 session = 0;
    // A clip id, not a row number. The list hands it back through clearContextScrollTarget once it
    // has dealt with it.
    std::optional<qint64> target;
    int clears = 0;
    // Ids in the order the list reported them, with repeats kept so that a test can detect a row
    // reported twice.
    std::vector<qint64> loadMore;

    // The closures hold a pointer to this object, so it has to stay in place and outlive the list.
    // In return, a changed field is seen on the next call without building a new source.
    SidebarResultsSource source() {
        // The written return type makes this a reference to the field; without it the lambda would
        // return a copy of the list.
        return {.rows = [this]() -> const QList<ClipListItem>& { return rows; },
                .searchQuery = [this] { return query; },
                .searchMode = [this] { return mode; },
                .filterMode = [this] { return filter; },
                .searchState = [this] { return state; },
                .loadFailure = [this] { return failure; },
                .isLoadingRecents = [this] { return loadingRecents; },
                .shouldShowSearchLoadingFooter = [this] { return footer; },
                .isShowingContext = [this] { return context; },
                .contextSessionToken = [this] { return session; },
                .contextScrollTargetId = [this] { return target; },
                .clearContextScrollTarget =
                    [this] {
                        // Counted before the reset, so a test can tell one clearing from several
                        // even though the target is empty after each.
                        ++clears;
                        target.reset();
                    },
                .loadMoreIfNeeded = [this](const ClipListItem& item) { loadMore.push_back(item.id); }};
    }
};

// The selection model's host: the scripted rows, the model's flags.
class ScriptedHost final : public SidebarSelectionHost {
public:
    // Keeps references only, so the scripted results and the model have to outlive the host.
    ScriptedHost(ScriptedResults& results, AppModel& model) : results_(results), model_(model) {}
    const QList<ClipListItem>& rows() const override { return results_.rows; }
    bool canActOnDisplayedResults() const override { return !results_.rows.isEmpty(); }
    // Stays the same even when a test replaces the rows, so the selection model gets no hint from
    // here that the results are new.
    qint64 resultsIdentityToken() const override { return 1; }
    QString searchQuery() const override { return results_.query; }
    bool hasExplicitSelection() const override { return model_.sidebarHasExplicitSelection(); }
    void setHasExplicitSelection(bool value) override { model_.setSidebarHasExplicitSelection(value); }
    bool selectionInvalidated() const override { return model_.sidebarSelectionInvalidated(); }
    void setSelectionInvalidated(bool value) override { model_.setSidebarSelectionInvalidated(value); }
    // Fixed, because the tests set focus on the list itself with setSearchBarFocused.
    bool searchBarFocused() const override { return false; }
    // This passes the selection on to the model, where the tests read it back as
    // sidebarSelectedIndex.
    void syncSelection(int index, const QSet<std::int64_t>& ids) override { model_.syncSidebarSelection(index, ids); }
    std::optional<std::int64_t> selectedEventId() const override { return model_.sidebarSelectedEventId(); }
    // Does nothing, so the ids in ScriptedResults::loadMore come from the list and not from the
    // selection model.
    void loadMoreIfNeeded(const ClipListItem&) override {}
    void pasteAtCursor(SidebarPasteFormat) override {}
    // Does nothing, so a preview counted in the click test cannot have come through this host.
    void togglePreview(const ClipListItem&) override {}

private:
    ScriptedResults& results_;
    AppModel& model_;
};

class SidebarResultsListTest : public AppModelTest {
protected:
    // Destroys the list while the other members still exist. Left to member order, deleted would
    // go before the list, whose deleteClip closure refers to it.
    ~SidebarResultsListTest() override { list.reset(); }

    SidebarResultsList& make(int height = 600) {
        // A test may make its own model first; it is then kept.
        if (!model) makeOpenPlainModel();
        // Built from the inside out: the view model needs the host, and the list needs the view
        // model. Call make() once per test, since a second call would destroy the host under the
        // old view model and list.
        host = std::make_unique<ScriptedHost>(scripted, *model);
        viewModel = std::make_unique<SidebarViewModel>(*host);
        list = std::make_unique<SidebarResultsList>(
            *model, model->sidebarResults(), *viewModel,
            SidebarResultsList::Options{
                .source = scripted.source(), .timers = timers, .deleteClip = [this](const ClipListItem& item) {
                    // Only notes the id. The row stays in scripted.rows, so a test sees the
                    // request and not a removal.
                    deleted.push_back(item.id);
                }});
        list->resize(420, height);
        // Has to be shown before settling: the tests ask for visible pages and for row positions
        // in the viewport.
        list->show();
        settle();
        return *list;
    }
    void refresh() {
        list->refresh();
        settle();
    }
    static void settle() {
        // Several turns, because handling one event can post another. This does not move the
        // manual timers; advance() does that.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The row's middle, in viewport coordinates; none when off screen.
    std::optional<int> rowCentreY(int row) {
        HistoryListView& view = list->list();
        const QRect rect = view.visualRect(view.listModel().index(row));
        // A row that is partly in view counts as on screen, so the returned middle can lie
        // slightly outside the viewport.
        if (!rect.intersects(view.viewport()->rect())) return std::nullopt;
        return rect.center().y();
    }
    int scrollValue() { return list->list().verticalScrollBar()->value(); }
    // A point 20 pixels in from the frame's top left corner, in the coordinates of the row's
    // layout, as the delete test also passes to clickRow.
    QPoint bodyPoint(int row) { return list->list().rowLayout(row).frame.topLeft() + QPoint(20, 20); }

    ScriptedResults scripted;
    // Shared with the list, so advancing it here fires the list's own timers.
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<ScriptedHost> host;
    std::unique_ptr<SidebarViewModel> viewModel;
    std::unique_ptr<SidebarResultsList> list;
    std::vector<qint64> deleted;
};

TEST_F(SidebarResultsListTest, ChoosesExactlyOneContent) {
    struct Case {
        const char* name;
        QString query;
        SearchExperienceMode mode;
        SearchLoadState state;
        ClipFilterMode filter;
        bool context;
        bool loadingRecents;
        int rows;
        Content content;
        QString text;  // the hint, or the empty state's title
        QString symbol;
        QString caption;
    };
    using M = SearchExperienceMode;
    using S = SearchLoadState;
    using F = ClipFilterMode;
    // The cases also fix which rule wins. A short query shows the hint even with three rows, while
    // rows keep the list on screen during a first batch or after a failure. A search without
    // results ignores the text filter, and its title uses the trimmed query, so "  ab c " becomes
    // "ab c". A query of spaces counts as no query, which is why it ends in the empty history.
    const Case cases[] = {
        {"short plain query", "ab", M::plain, S::idle, F::all, false, false, 0, Content::shortQueryHint,
         "Type at least 3 characters to search.", "", ""},
        {"short rich query", "ab cd", M::rich, S::complete, F::all, false, false, 3, Content::shortQueryHint,
         "Use @app or type at least 3 characters to search.", "", ""},
        {"three characters", "abc", M::plain, S::complete, F::all, false, false, 2, Content::list, "", "", ""},
        {"first batch", "abcd", M::plain, S::loadingFirstBatch, F::all, false, false, 0, Content::initialLoading, "",
         "", ""},
        {"first batch with rows", "abcd", M::plain, S::loadingFirstBatch, F::all, false, false, 2, Content::list, "",
         "", ""},
        {"no results", "  ab c ", M::plain, S::complete, F::text, false, false, 0, Content::emptyResults,
         "No results for \"ab c\"", "magnifyingglass", "Try a different search."},
        {"an \"@\" still to be named", "@", M::rich, S::complete, F::all, false, false, 0, Content::list, "", "", ""},
        {"an application with no clip", "@zz", M::rich, S::complete, F::all, false, false, 0, Content::emptyResults,
         "No results for \"@zz\"", "magnifyingglass", "Try a different search."},
        {"idle search, no rows", "abcd", M::plain, S::idle, F::all, false, false, 0, Content::list, "", "", ""},
        {"partial, no rows", "abcd", M::plain, S::showingPartialResults, F::all, false, false, 0, Content::list, "", "",
         ""},
        {"text filter", "", M::rich, S::idle, F::text, false, false, 0, Content::emptyFilter, "No text clips",
         "doc.text", "Try another filter."},
        {"image filter", "", M::rich, S::idle, F::images, false, false, 0, Content::emptyFilter, "No images", "photo",
         "Try another filter."},
        {"a query of spaces", "   ", M::plain, S::complete, F::all, false, false, 0, Content::emptyHistory,
         "No clips yet", "clipboard", "Copy something to get started."},
        {"context", "", M::rich, S::idle, F::text, true, false, 0, Content::list, "", "", ""},
        {"recents loading", "", M::rich, S::idle, F::images, false, true, 0, Content::list, "", "", ""},
        {"rows", "", M::rich, S::idle, F::all, false, false, 3, Content::list, "", "", ""},
        // A failed read is never "no clips" nor "no results"; rows it did not replace stay.
        {"failed recents", "", M::rich, S::failed, F::all, false, false, 0, Content::loadFailed, "Could not load clips",
         "exclamationmark.triangle", "disk I/O error"},
        {"failed search", "abcd", M::plain, S::failed, F::images, false, false, 0, Content::loadFailed,
         "Could not load clips", "exclamationmark.triangle", "disk I/O error"},
        {"failed page", "abcd", M::plain, S::failed, F::all, false, false, 3, Content::list, "", "", ""},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted.query = c.query;
        scripted.mode = c.mode;
        // The list gets the model as well as the source, so the mode is set in both to keep them
        // in step.
        model->setSearchExperienceMode(c.mode);
        scripted.state = c.state;
        // Set in the failed cases alone, so a message left from one case cannot leak into the
        // next. The failed page sets it too, but its three rows keep the list on screen.
        scripted.failure = c.state == S::failed ? std::optional(QStringLiteral("disk I/O error")) : std::nullopt;
        scripted.filter = c.filter;
        scripted.context = c.context;
        scripted.loadingRecents = c.loadingRecents;
        scripted.rows = textRows(c.rows);
        refresh();
        EXPECT_EQ(list->content(), c.content);
        int visiblePages = 0;
        // Looks at the widgets themselves, since content() could be right while two pages, or
        // none, are visible. Pages that are not shown still have to exist, hence the null check.
        for (const char* id : {"SidebarHistoryList", "SidebarEmptyResults", "SidebarEmptyFilter", "SidebarEmptyHistory",
                               "SidebarLoadFailed", "SidebarShortQueryHint", "SidebarSearchInitialLoadingIndicator"}) {
            auto* widget = list->findChild<QWidget*>(QString::fromLatin1(id));
            ASSERT_NE(widget, nullptr) << id;
            if (widget->isVisible()) ++visiblePages;
        }
        EXPECT_EQ(visiblePages, 1);
        if (c.content == Content::shortQueryHint) {
            EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("SidebarShortQueryHint"))->text(), c.text);
        }
        const char* identifier = c.content == Content::emptyResults  ? "SidebarEmptyResults"
                                 : c.content == Content::emptyFilter ? "SidebarEmptyFilter"
                                 : c.content == Content::loadFailed  ? "SidebarLoadFailed"
                                                                     : "SidebarEmptyHistory";
        // The hint, the list and the loading page have no symbol in the table. For them the
        // identifier above falls through to the empty-history name, so they have to be skipped
        // before it is used.
        if (c.symbol.isEmpty()) continue;
        const QString prefix = QString::fromLatin1(identifier);
        auto* title = list->findChild<QLabel*>(prefix + QStringLiteral("Title"));
        EXPECT_EQ(title->text(), c.text);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        // The symbol's name is read from a property on the label, which can be compared exactly
        // where a drawn icon could not.
        EXPECT_EQ(list->findChild<QLabel*>(prefix + QStringLiteral("Icon"))->property("symbol").toString(), c.symbol);
        EXPECT_EQ(list->findChild<QLabel*>(prefix + QStringLiteral("Caption"))->text(), c.caption);
    }
}

TEST_F(SidebarResultsListTest, AQueryIsShownAsPlainText) {
    make();
    // Markup would vanish if the title were read as rich text, and the %1 would change if the
    // finished title went through another substitution. Both have to come out as typed.
    scripted.query = QStringLiteral("<b>%@ %1</b>");
    scripted.mode = SearchExperienceMode::plain;
    scripted.state = SearchLoadState::complete;
    refresh();
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("SidebarEmptyResultsTitle"))->text(),
              QStringLiteral("No results for \"<b>%@ %1</b>\""));
}

TEST_F(SidebarResultsListTest, HighlightRule) {
    // Fixed for all the cases, together with a selectedIndex of 2: a row can match by its id, by
    // its index or by neither.
    const QSet<std::int64_t> selected{7, 9};
    struct Case {
        const char* name;
        qint64 id;
        int index;
        bool focused;
        bool context;
        bool explicitSelection;
        SidebarRowHighlight want;
    };
    // Id 5 at index 2 is the cursor row and counts as selected although 5 is not in the set; id 7
    // at index 3 is selected through the set alone. Focus in the field or a context removes both
    // marks. Without an explicit choice the index no longer counts, so id 5 loses its mark while
    // id 9, also at index 2, stays selected without being the cursor.
    const Case cases[] = {
        {"cursor row", 5, 2, false, false, true, {.isSelected = true, .isCursor = true}},
        {"selected row", 7, 3, false, false, true, {.isSelected = true, .isCursor = false}},
        {"other row", 8, 4, false, false, true, {}},
        {"field focused", 5, 2, true, false, true, {}},
        {"field focused, selected", 7, 3, true, false, true, {}},
        {"context", 7, 2, false, true, true, {}},
        {"no explicit choice: cursor row", 5, 2, false, false, false, {}},
        {"no explicit choice: selected row", 9, 2, false, false, false, {.isSelected = true, .isCursor = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sidebarRowHighlight({.itemId = c.id,
                                       .index = c.index,
                                       .selectedIndex = 2,
                                       .selectedIds = &selected,
                                       .searchBarFocused = c.focused,
                                       .isShowingContext = c.context,
                                       .hasExplicitSelection = c.explicitSelection}),
                  c.want);
    }

    // The second half checks the same rule through the live list instead of the bare function.
    scripted.rows = textRows(5);
    make();
    viewModel->selectItem(1, SelectionModifier::none);
    // Adds row 3 to row 1 and moves the cursor there, so row 1 stays selected but is no longer the
    // cursor row.
    viewModel->selectItem(3, SelectionModifier::command);
    EXPECT_TRUE(list->list().rowConfiguration(3).isCursor);
    EXPECT_TRUE(list->list().rowConfiguration(1).isSelected);
    EXPECT_FALSE(list->list().rowConfiguration(1).isCursor);
    // Row 3 was the cursor row a moment ago; focus in the field alone takes its highlight away.
    list->setSearchBarFocused(true);
    EXPECT_FALSE(list->list().rowConfiguration(3).isSelected);
}

TEST_F(SidebarResultsListTest, AKeyboardMoveCentresTheCursorRowOtherChangesOnlySync) {
    scripted.rows = textRows(500);
    make();
    viewModel->selectItem(249, SelectionModifier::none);
    // Selecting an item directly does not scroll, even though row 249 is far below the view.
    EXPECT_EQ(scrollValue(), 0);
    viewModel->moveSelection(1, SelectionModifier::none);
    settle();
    EXPECT_EQ(model->sidebarSelectedIndex(), 250);  // at once; the scroll eases there
    // Long enough for the easing to end, so the position can be compared with its final place.
    timers->advance(400ms);
    settle();
    EXPECT_FALSE(list->isScrollAnimating());
    const int viewportMiddle = list->list().viewport()->height() / 2;
    ASSERT_TRUE(rowCentreY(250));
    // One row height of tolerance, since the row need not land on the exact middle pixel.
    EXPECT_NEAR(*rowCentreY(250), viewportMiddle, list->list().rowLayout(250).frame.height());
    // The request is used up by the scroll; left standing, it would make a later change of index
    // scroll as well.
    EXPECT_FALSE(viewModel->scrollToSelection());
    EXPECT_EQ(model->sidebarSelectedIndex(), 250);

    struct Case {
        const char* name;
        bool flag;
        int index;
        bool focused;
    };
    // Each case lacks one condition for scrolling: the flag, an index within the 500 rows, or a
    // field without focus. The index still reaches the model, even 600, which has no row.
    const Case cases[] = {
        {"flag off", false, 400, false}, {"outside the rows", true, 600, false}, {"field focused", true, 450, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->setSearchBarFocused(c.focused);
        const int before = scrollValue();
        // Set before the index, because the list acts on the flag when the index changes.
        viewModel->setScrollToSelection(c.flag);
        viewModel->setSelectedIndex(c.index);
        settle();
        EXPECT_EQ(scrollValue(), before);
        EXPECT_EQ(model->sidebarSelectedIndex(), c.index);
        // Lowered even when no scroll was made, so the request cannot carry over to the next
        // change.
        EXPECT_FALSE(viewModel->scrollToSelection());
    }
}

TEST_F(SidebarResultsListTest, TheScrollToTheCursorEasesIsInterruptedFromWhereItStandsAndYieldsToTheUser) {
    scripted.rows = textRows(500);
    make();
    // Raises the flag before the index, as a keyboard move does, and does not settle, so the tests
    // can look at the very start of a scroll.
    const auto moveTo = [&](int row) {
        viewModel->setScrollToSelection(true);
        viewModel->setSelectedIndex(row);
    };
    // Start, midway and end of one scroll.
    moveTo(200);
    // The scroll has begun but not moved: the first step comes with the timer, not with the call.
    EXPECT_EQ(scrollValue(), 0);
    EXPECT_TRUE(list->isScrollAnimating());
    timers->advance(176ms);
    const int midway = scrollValue();
    EXPECT_GT(midway, 0);
    // 176 + 200 = 376 ms in total, by which time the easing has finished.
    timers->advance(200ms);
    EXPECT_FALSE(list->isScrollAnimating());
    const int atRow200 = scrollValue();
    EXPECT_GT(atRow200, midway);
    ASSERT_TRUE(rowCentreY(200));

    // A new move mid-scroll starts from where the list stands, and ends where a move alone would.
    moveTo(300);
    // Stops partway between rows 200 and 300, so the next move interrupts a scroll that is still
    // running.
    timers->advance(96ms);
    const int stood = scrollValue();
    ASSERT_GT(stood, atRow200);
    moveTo(100);
    // The new scroll goes the other way, yet it must neither jump to row 300 first nor fall back
    // to row 200.
    EXPECT_EQ(scrollValue(), stood);
    timers->advance(400ms);
    EXPECT_TRUE(rowCentreY(100));
    EXPECT_EQ(model->sidebarSelectedIndex(), 100);

    // The user's own scroll wins at once.
    moveTo(400);
    timers->advance(48ms);
    // Qt emits actionTriggered for this call but not for a plain setValue, so it counts as the
    // user's own step and not as a step of the easing.
    list->list().verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FALSE(list->isScrollAnimating());
    const int userScrolled = scrollValue();
    timers->advance(400ms);
    // Nothing moves in the 400 ms after the user's step, so the old scroll is dropped and not
    // merely paused.
    EXPECT_EQ(scrollValue(), userScrolled);

    // Destroyed mid-scroll: no timer left.
    moveTo(0);
    timers->advance(32ms);
    // Makes sure that a timer really was running, or the count of zero below would prove nothing.
    ASSERT_TRUE(list->isScrollAnimating());
    list.reset();
    // A timer left behind would fire into a list that no longer exists.
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(SidebarResultsListTest, TheTopScrollOfANavigationResetWaitsForRows) {
    scripted.rows = textRows(200);
    make();
    // Moves away from the top first, so the return to 0 below can be seen.
    list->list().scrollToRow(150, true);
    settle();
    ASSERT_GT(scrollValue(), 0);
    NotificationCenter::shared().post(sidebarCommand::sidebarResetToNavigationMode);
    // The scroll is owed from the moment the notification arrives and carried out after the delay.
    EXPECT_TRUE(list->pendingScrollToTop());
    timers->advance(150ms);
    settle();
    EXPECT_EQ(scrollValue(), 0);
    EXPECT_FALSE(list->pendingScrollToTop());

    // No rows when the delay ends: still owed, until a search brings rows.
    scripted.query = QStringLiteral("abcd");
    // With a query, an idle search and no rows, the list page stays on screen but has nothing to
    // scroll.
    scripted.rows.clear();
    refresh();
    ASSERT_EQ(list->content(), Content::list);
    NotificationCenter::shared().post(sidebarCommand::sidebarResetToNavigationMode);
    timers->advance(150ms);
    EXPECT_TRUE(list->pendingScrollToTop());
    // A reset of the results does not settle the debt while there are still no rows.
    list->resultsResetTokenChanged();
    EXPECT_TRUE(list->pendingScrollToTop());

    scripted.rows = textRows(200, 5000);
    refresh();
    list->list().scrollToRow(150, true);
    settle();
    list->searchSessionTokenChanged();
    // The debt is cleared as soon as the scroll is scheduled, while the position changes 50 ms
    // later. The list is therefore still scrolled down on the next line.
    EXPECT_FALSE(list->pendingScrollToTop());
    EXPECT_GT(scrollValue(), 0);
    timers->advance(50ms);
    settle();
    EXPECT_EQ(scrollValue(), 0);
}

TEST_F(SidebarResultsListTest, AContextTargetIsSelectedCentredAndArmsPagingLater) {
    scripted.rows = textRows(100);
    make();
    scripted.context = true;
    scripted.session = 7;
    // The target is given by id: row 60 has 1000 + 60 = 1060.
    scripted.target = scripted.rows[60].id;
    refresh();
    list->showingContextChanged();
    EXPECT_EQ(list->listIdentity(), QStringLiteral("sidebar-context-7"));
    // Drops the ids reported while the first rows were laid out, so the check below covers only
    // the scroll to the target.
    scripted.loadMore.clear();
    list->contextScrollTargetChanged();
    settle();
    EXPECT_EQ(viewModel->selectedIndex(), 60);
    EXPECT_EQ(viewModel->selectedIds(), QSet<std::int64_t>{scripted.rows[60].id});
    // The list centres the target itself and leaves no scroll request behind for the next change
    // of index.
    EXPECT_FALSE(viewModel->scrollToSelection());
    EXPECT_EQ(model->sidebarSelectedIndex(), 60);
    ASSERT_TRUE(rowCentreY(60));
    EXPECT_NEAR(*rowCentreY(60), list->list().viewport()->height() / 2, list->list().rowLayout(60).frame.height());
    EXPECT_EQ(scripted.clears, 1);
    EXPECT_TRUE(scripted.loadMore.empty()) << "rows laid out before arming do not page";
    // Tests the boundary from both sides: unarmed after 199 ms, armed after 199 + 1 = 200 ms.
    timers->advance(199ms);
    EXPECT_FALSE(list->contextEdgeLoadArmed());
    timers->advance(1ms);
    EXPECT_TRUE(list->contextEdgeLoadArmed());
    // Brings rows into view that were not there around row 60, which is what makes the list report
    // them.
    list->list().scrollToRow(90, true);
    settle();
    EXPECT_FALSE(scripted.loadMore.empty()) << "armed: rows coming into view page";
}

TEST_F(SidebarResultsListTest, LeavingContextBeforeTheDelayLeavesItUnarmed) {
    scripted.rows = textRows(100);
    make();
    scripted.context = true;
    scripted.session = 3;
    scripted.target = scripted.rows[10].id;
    refresh();
    list->showingContextChanged();
    list->contextScrollTargetChanged();
    // Left before any time has passed, while the arming is still pending.
    scripted.context = false;
    refresh();
    list->showingContextChanged();
    // Past the 200 ms after which a context that was still open would have been armed.
    timers->advance(300ms);
    EXPECT_FALSE(list->contextEdgeLoadArmed());
}

TEST_F(SidebarResultsListTest, AMissingContextTargetIsStillClearedAndStillArms) {
    scripted.rows = textRows(100);
    make();
    viewModel->selectItem(4, SelectionModifier::none);
    scripted.context = true;
    scripted.session = 5;
    // The rows have ids 1000 to 1099, so this one matches none of them.
    scripted.target = 99'999;
    refresh();
    list->contextScrollTargetChanged();
    // Without a matching row, the earlier selection of row 4 stays as it was.
    EXPECT_EQ(viewModel->selectedIndex(), 4);
    // Cleared although it was not found, so the same target is not tried again.
    EXPECT_EQ(scripted.clears, 1);
    EXPECT_FALSE(scripted.target);
    timers->advance(200ms);
    // Paging does not depend on the target being found; otherwise this context could never load
    // more rows.
    EXPECT_TRUE(list->contextEdgeLoadArmed());
}

TEST_F(SidebarResultsListTest, APlainClickSelectsAndPreviewsModifiedClicksOnlySelect) {
    scripted.rows = textRows(5);
    // The last row alone is sensitive, so the clicks before the final step are not affected.
    scripted.rows[4].isSensitive = true;
    make();
    FakePreviewPresenter preview;
    const int presented = 0;
    list->list().clickRow(1, bodyPoint(1), Qt::NoModifier);
    EXPECT_EQ(viewModel->selectedIndex(), 1);
    EXPECT_EQ(preview.presentCount, presented + 1);
    ASSERT_TRUE(preview.lastPresentation);
    EXPECT_EQ(preview.lastPresentation->itemId, scripted.rows[1].id);
    EXPECT_EQ(preview.lastPresentation->origin, PreviewPresentationOrigin::sidebar);

    // Extends the selection from row 1 to row 3, and the Control click below adds row 0, which
    // gives rows 0 to 3 and moves the index to 0.
    list->list().clickRow(3, bodyPoint(3), Qt::ShiftModifier);
    list->list().clickRow(0, bodyPoint(0), Qt::ControlModifier);
    EXPECT_EQ(viewModel->selectedIds(),
              (QSet<std::int64_t>{scripted.rows[0].id, scripted.rows[1].id, scripted.rows[2].id, scripted.rows[3].id}));
    EXPECT_EQ(preview.presentCount, presented + 1);

    model->setSensitiveRevealRequiresAuth(true);
    list->refresh();
    list->list().clickRow(4, bodyPoint(4), Qt::NoModifier);
    // The index is still 0 from the Control click: a plain click on a sensitive row that needs
    // authentication neither selects nor previews it.
    EXPECT_EQ(viewModel->selectedIndex(), 0);
    EXPECT_EQ(preview.presentCount, presented + 1);
}

TEST_F(SidebarResultsListTest, DeleteIsOfferedOnlyWhileUnlocked) {
    scripted.rows = textRows(3);
    make();
    // Delete is off by default, so a row without the unlock offers no button at all.
    EXPECT_FALSE(list->list().rowConfiguration(0).showDelete);
    viewModel->setDeleteUnlocked(true);
    settle();
    ASSERT_TRUE(list->list().rowConfiguration(0).showDelete);
    list->list().rowStates().setHovering(scripted.rows[0].id, true);  // the row's buttons show on hover
    // Held in a local because find returns a pointer to an element of this layout.
    const ClipRowLayout layout = list->list().rowLayout(0);
    const ClipRowElement* button = layout.find(QStringLiteral("DeleteClipButton"));
    ASSERT_TRUE(button);
    // A click within the button's rectangle goes to deleteClip; the check below expects exactly
    // one request, for this row.
    list->list().clickRow(0, button->rect.center(), Qt::NoModifier);
    EXPECT_EQ(deleted, std::vector<qint64>{scripted.rows[0].id});
}

TEST_F(SidebarResultsListTest, ScrollingReportsEachRowComingIntoViewOnce) {
    scripted.rows = textRows(5000);
    make(2000);  // a tall list: fewer turns, each row still comes into view once
    QScrollBar* bar = list->list().verticalScrollBar();
    // A step of one viewport leaves no gap between two stops. The lower limit of 1 keeps the loop
    // moving should the viewport have no height.
    const int step = std::max(1, list->list().viewport()->height());
    for (int value = 0; value <= bar->maximum(); value += step) {
        bar->setValue(value);
        QCoreApplication::processEvents();  // the list tracks its rows on the next turn
    }
    // The loop can stop short of the end: with a maximum of 2,500 and a step of 1,000 it visits 0,
    // 1,000 and 2,000. This brings in the last rows.
    bar->setValue(bar->maximum());
    settle();
    std::set<qint64> seen;
    // insert returns false in second for an id that is already in the set, which is how a repeat
    // is found.
    for (qint64 id : scripted.loadMore) EXPECT_TRUE(seen.insert(id).second) << "reported twice: " << id;
    // With no repeats, 5,000 different ids mean that each row was reported exactly once.
    EXPECT_EQ(seen.size(), 5000u);
}

}  // namespace
}  // namespace kavra::test

namespace kavra::test {
namespace {

// The list's states in both schemes; saved when KAVRA_SCREENSHOT_DIR is set
// (scripts/screenshots).
class SidebarResultsListScreenshot : public SidebarResultsListTest {
protected:
    // Refreshes first, so the caller only has to set the scripted fields before each picture.
    void shoot(const QString& name) {
        list->refresh();
        settle();
        const QPixmap picture = list->grab();
        ASSERT_FALSE(picture.isNull());
        // Runs on each call, whether or not the picture is then saved.
        expectDrawnRight(list.get(), name);
        saveScreenshot(picture, name);
    }
};

TEST_F(SidebarResultsListScreenshot, States) {
    scripted.rows = textRows(12);
    make(520);
    for (const auto& [scheme, theme] : {std::pair{"light", Theme::light()}, std::pair{"dark", Theme::dark()}}) {
        applyTheme(list.get(), theme);
        const QString suffix = QStringLiteral("-") + QLatin1String(scheme);
        // Each scheme starts from the same state; the dark pass would otherwise begin with the
        // empty rows left by the last light picture.
        scripted.query.clear();
        scripted.state = SearchLoadState::idle;
        scripted.footer = false;
        scripted.rows = textRows(12);
        viewModel->selectItem(1, SelectionModifier::none);
        viewModel->selectItem(4, SelectionModifier::command);
        // Leaves rows 1, 4 and 2 selected with the cursor on 2, so the picture shows the cursor
        // row, a selected neighbour and a selected row apart from them.
        viewModel->selectItem(2, SelectionModifier::command);
        shoot(QStringLiteral("sidebar-list-selection") + suffix);

        scripted.footer = true;
        scripted.query = QStringLiteral("clip");
        scripted.state = SearchLoadState::showingPartialResults;
        shoot(QStringLiteral("sidebar-list-searching-more") + suffix);

        scripted.footer = false;
        // The rows and the partial state are still in place, but a query of two characters takes
        // precedence and shows the hint.
        scripted.query = QStringLiteral("ab");
        shoot(QStringLiteral("sidebar-list-short-query") + suffix);

        scripted.query.clear();
        scripted.state = SearchLoadState::idle;
        // No query, no rows and the default filter together lead to the empty history page.
        scripted.rows.clear();
        shoot(QStringLiteral("sidebar-list-no-clips") + suffix);
    }
}

}  // namespace
}  // namespace kavra::test
