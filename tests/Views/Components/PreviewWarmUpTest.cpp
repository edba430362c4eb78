// The preview's warm-up at idle: it runs over later turns, ends with its
// callback and leaves no window behind.
#include "Views/Components/PreviewWarmUp.h"

#include "ViewModels/Theme.h"
#include "support/PumpEvents.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>

namespace kavra::test {
namespace {

TEST(PreviewWarmUp, RunsLaterAndLeavesNoWindowBehind) {
    const QWidgetList before = QApplication::topLevelWidgets();
    int done = 0;
    warmUpPreview(Theme::dark(), [&] { ++done; });
    EXPECT_EQ(done, 0);  // nothing runs in the caller's turn
    ASSERT_TRUE(pumpUntil([&] { return done > 0; }));
    EXPECT_EQ(done, 1);
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_TRUE(before.contains(window));
}

}  // namespace
}  // namespace kavra::test
