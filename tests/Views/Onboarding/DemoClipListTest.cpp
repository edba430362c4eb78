/*
 * Tests the walkthrough's sample clip list and its key caps as bare widgets, with no model behind
 * them. The list cases set a selection and a paste flag and read back which rows are highlighted
 * or marked, then measure a row through static functions that need font metrics and a text alone.
 * The key cap cases hold the static font and size functions against what a built widget lays out.
 */
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/DemoClipList.h"
#include "Views/Onboarding/KeyCapView.h"

#include <gtest/gtest.h>

using namespace kavra;

namespace {

TEST(DemoClipListTest, HighlightsAndMarksOnlyTheSelectedRowOfTheThree) {
    struct Row {
        int selected;
        bool paste;
        int highlighted;  // -1: none
        int marked;       // -1: none
    };
    // One list takes these in order, so each entry also checks that the last one left nothing
    // behind: after {2, true} the mark must leave row 2 for row 1. The highlight follows the
    // selection alone, the mark needs the paste flag too, and -1 and 3 lie outside the rows and
    // select none.
    const Row rows[] = {{0, false, 0, -1}, {1, false, 1, -1},  {2, true, 2, 2},
                        {1, true, 1, 1},   {-1, true, -1, -1}, {3, true, -1, -1}};
    DemoClipList list;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.selected << " " << row.paste);
        list.setSelectedIndex(row.selected);
        list.setShowPasteAnimation(row.paste);
        for (int index = 0; index < DemoClipList::clipCount; ++index) {
            EXPECT_EQ(list.isRowHighlighted(index), index == row.highlighted) << index;
            EXPECT_EQ(list.isMarkShown(index), index == row.marked) << index;
        }
    }
}

TEST(DemoClipListTest, SampleClipsArePlainPlaceholders) {
    const auto& clips = DemoClipList::demoClips();
    EXPECT_EQ(clips[0].text, "Meeting notes from Monday");
    EXPECT_EQ(clips[1].text, "https://example.com/project");
    EXPECT_TRUE(clips[2].text.startsWith("API_KEY="));
    // The start and the ending take eight characters each, which leaves two between them.
    EXPECT_EQ(clips[2].text.size(), 18);
    EXPECT_TRUE(clips[2].text.endsWith("-xxxx..."));
}

TEST(DemoClipListTest, ALongTextStaysOnOneLineWithTheMarkAtTheTrailingEdge) {
    const QFontMetrics metrics(textFont(TextStyle::callout));
    const QRect row(0, 0, 350, DemoClipRow::height(metrics));
    // Far too long for a row 350 wide, so the layout has to shorten it.
    const QString text(200, QLatin1Char('w'));
    const DemoClipRowLayout parts = DemoClipRow::layout(row, metrics, text);
    EXPECT_LT(parts.shownText.size(), text.size());
    EXPECT_LE(metrics.horizontalAdvance(parts.shownText), parts.text.width());
    EXPECT_EQ(parts.text.height(), metrics.height());
    // QRect::right() is the last column inside the rectangle, on both sides of this comparison, so
    // the padding comes out exact.
    EXPECT_EQ(parts.mark.right(), row.right() - DemoClipRow::horizontalPadding);
    EXPECT_LT(parts.text.right(), parts.mark.left());
    // A short text leaves the mark where it is.
    EXPECT_EQ(DemoClipRow::layout(row, metrics, "ab").mark, parts.mark);
}

TEST(DemoClipListTest, OfferedMoreThan350TheListIs350Wide) {
    QWidget host;
    auto* list = new DemoClipList(&host);
    // Qt keeps a resize within the widget's maximum size, so asking for 600 has to end at the
    // limit.
    list->resize(600, list->sizeHint().height());
    EXPECT_EQ(list->width(), DemoClipList::maximumListWidth);
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    // bottom() is the last line inside the row, hence the 1: the third row ends exactly where the
    // hinted height does.
    EXPECT_EQ(list->rowRect(2).bottom(), list->sizeHint().height() - 1);
}

TEST(KeyCapViewTest, TextSizeAndCapFollowTheCharacterCount) {
    struct Row {
        const char* key;
        int pixels;
        int minimumWidth;
    };
    // Up to two characters get the large text, three or more the small text on a wider cap. The
    // last key is four code points but two visible characters, an accented e twice, and must count
    // as two.
    for (const Row& row : {Row{"↑", 18, 36}, Row{"ab", 18, 36}, Row{"⏎", 18, 36}, Row{"abc", 12, 60},
                           Row{"Space", 12, 60}, Row{"e\u0301e\u0301", 18, 36}}) {
        const QString key = QString::fromUtf8(row.key);
        SCOPED_TRACE(row.key);
        EXPECT_EQ(KeyCapView::keyFont(key).pixelSize(), row.pixels);
        EXPECT_EQ(KeyCapView::keyFont(key).weight(), QFont::Medium);
        const QSize cap = KeyCapView::capSize(key);
        EXPECT_GE(cap.width(), row.minimumWidth);
        EXPECT_GE(cap.height(), 36);
        KeyCapView view(key);
        view.resize(view.sizeHint());
        EXPECT_EQ(view.capRect().size(), cap);
    }
    const QString wide = QStringLiteral("Command Option Shift");
    EXPECT_GT(KeyCapView::capSize(wide).width(), QFontMetrics(KeyCapView::keyFont(wide)).horizontalAdvance(wide));
    EXPECT_GT(KeyCapView::capSize(wide).width(), 60);
}

TEST(KeyCapViewTest, InstructionStacksOrRowsItsCapsFourApartAboveTheCaption) {
    KeyInstructionView vertical({"↑", "↓"}, "Move selection", KeyInstructionView::Arrangement::vertical);
    vertical.resize(vertical.sizeHint());
    const auto stacked = vertical.capRects();
    ASSERT_EQ(stacked.size(), 2u);
    // The 1 makes up for bottom() lying inside the cap: with a bottom of 35 and a top of 40, four
    // lines are free between them.
    EXPECT_EQ(stacked[1].top() - stacked[0].bottom() - 1, 4);
    EXPECT_EQ(stacked[0].left(), stacked[1].left());
    EXPECT_EQ(vertical.labelRect().top() - stacked[1].bottom() - 1, 12);
    EXPECT_LE(vertical.labelRect().bottom(), vertical.height() - 1);

    KeyInstructionView row({"A", "B"}, "Both", KeyInstructionView::Arrangement::horizontal);
    row.resize(row.sizeHint());
    const auto side = row.capRects();
    ASSERT_EQ(side.size(), 2u);
    EXPECT_EQ(side[1].left() - side[0].right() - 1, 4);
    EXPECT_EQ(side[0].top(), side[1].top());
    EXPECT_EQ(row.focusPolicy(), Qt::NoFocus);
}

}  // namespace
