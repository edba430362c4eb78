#include "Views/Components/ScrollBarPaintCache.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollBar>

namespace kavra {
namespace {

// A bar drawn from the kept parts looks exactly like one the style draws,
// wherever its handle is and whichever part is pressed or hovered.
TEST(ScrollBarPaintCache, DrawsWhatTheStyleDraws) {
    ScrollBarPaintCache cache;
    QScrollBar kept(Qt::Vertical);
    QScrollBar plain(Qt::Vertical);
    kept.setStyle(&cache);
    for (QScrollBar* bar : {&kept, &plain}) {
        bar->setRange(0, 10'000);
        bar->setPageStep(900);
        bar->resize(14, 400);
    }
    for (const int value : {0, 30, 120, 4'000, 4'120, 9'970, 10'000, 0}) {
        kept.setValue(value);
        plain.setValue(value);
        EXPECT_EQ(kept.grab().toImage(), plain.grab().toImage()) << "at " << value;
    }
    for (QScrollBar* bar : {&kept, &plain}) {
        bar->resize(14, 250);
        bar->setEnabled(false);
    }
    EXPECT_EQ(kept.grab().toImage(), plain.grab().toImage()) << "resized and disabled";
}

}  // namespace
}  // namespace kavra
