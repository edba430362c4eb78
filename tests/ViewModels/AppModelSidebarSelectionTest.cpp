// The model's copy of the sidebar's selection and the event it derives.
#include "ViewModels/CopyBackFixture.h"

#include "ViewModels/ResultsController.h"

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

using SidebarSelectionSyncTest = CopyBackTest;

// The model keeps the index and the ids as they are given but works out the event itself, from the
// row at the index, provided there is an explicit choice or at least one selected id.
TEST_F(SidebarSelectionSyncTest, TheEventUnderTheCursorIsDerivedFromTheDisplayedRows) {
    AppModel& model = makeCopyBackModel();
    for (const char* text : {"one", "two", "three"}) seedText(QString::fromLatin1(text));
    model.sidebarResults().refreshRecentResults();
    ASSERT_TRUE(runUntil([&] { return model.sidebarResults().searchResults().size() == 3; }));
    const QList<ClipListItem> rows = model.sidebarResults().searchResults();

    model.setSidebarHasExplicitSelection(false);
    model.syncSidebarSelection(1, {});
    EXPECT_EQ(model.sidebarSelectedIndex(), 1);
    EXPECT_FALSE(model.sidebarSelectedEventId()) << "no explicit choice and no selected ids";

    // The selected id belongs to row 0 while the cursor is on row 2. The event is that of row 2:
    // the ids let an event be named but do not decide which.
    model.syncSidebarSelection(2, {rows[0].id});
    EXPECT_EQ(model.sidebarSelectedEventId(), rows[2].id) << "a multiple selection names the cursor row";
    EXPECT_EQ(model.sidebarSelectedIds(), QSet<std::int64_t>{rows[0].id});

    model.setSidebarHasExplicitSelection(true);
    model.syncSidebarSelection(0, {});
    EXPECT_EQ(model.sidebarSelectedEventId(), rows[0].id);
    EXPECT_TRUE(model.sidebarSelectedIds().isEmpty());

    // One before the first of three rows and one past the last. The index is kept as given, yet no
    // event follows.
    for (qint64 outside : {qint64(-1), qint64(3)}) {
        model.syncSidebarSelection(outside, {});
        EXPECT_EQ(model.sidebarSelectedIndex(), outside);
        EXPECT_FALSE(model.sidebarSelectedEventId());
    }
}

}  // namespace
}  // namespace kavra::test
