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
    const qsizetype windows = QApplication::topLevelWidgets().size();
    int done = 0;
    warmUpPreview(Theme::dark(), [&] { ++done; });
    EXPECT_EQ(done, 0);  // nothing runs in the caller's turn
    ASSERT_TRUE(pumpUntil([&] { return done > 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

}  // namespace
}  // namespace kavra::test
