// The text preview's text view, offscreen: scroll requests, wrapping, clicks,
// the map between the clip's text and the document, and long lines.
#include "Views/Components/HighlightedTextView.h"

#include "support/PumpEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace kavra;

namespace {

class HighlightedTextViewTest : public ::testing::Test {
protected:
    HighlightedTextViewTest() {
        view.resize(300, 200);
        view.show();
    }
    void show(const QString& text) {
        view.setContent(text, {});
        ASSERT_TRUE(test::pumpUntil([&] { return view.isContentShown(); }));
    }
    HighlightedTextView view;
};

TEST_F(HighlightedTextViewTest, AScrollRequestIsServedOnceAndClearedOnTheNextTurn) {
    show(QStringLiteral("line\n").repeated(500) + QStringLiteral("target"));
    QSignalSpy served(&view, &HighlightedTextView::scrollRequestServed);
    const qsizetype at = view.text().indexOf(QStringLiteral("target"));
    view.setScrollRequest(TextRange{at, 6});
    EXPECT_EQ(view.selectedText(), QStringLiteral("target"));
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(served.count(), 0);  // not during the update
    QCoreApplication::processEvents();
    EXPECT_EQ(served.count(), 1);

    // Length 0, or no location: nothing is selected and nothing is served.
    view.setTextCursor(QTextCursor(view.document()));
    for (const std::optional<TextRange>& request :
         {std::optional<TextRange>(TextRange{3, 0}), std::optional<TextRange>(TextRange{-1, 4}),
          std::optional<TextRange>()}) {
        view.setScrollRequest(request);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.selectedText(), QString());
        EXPECT_EQ(served.count(), 1);
    }
}

TEST_F(HighlightedTextViewTest, WrappingFollowsTheViewportWidth) {
    show(QString(2000, u'w') + QStringLiteral("\nshort"));
    view.setWordWrap(WordWrap::on);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_GT(view.document()->firstBlock().layout()->lineCount(), 1);

    view.setWordWrap(WordWrap::off);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);

    view.setWordWrap(WordWrap::on);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

TEST_F(HighlightedTextViewTest, AClickEmitsOnceADragNot) {
    show(QStringLiteral("some words to click on\nand more"));
    QSignalSpy clicked(&view, &HighlightedTextView::contentClicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 20), view.viewport()->mapToGlobal(QPointF(120, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(120, 20));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(HighlightedTextViewTest, BreaksAndTabsMapToTheClipsOwnCharacters) {
    const QString text = QStringLiteral("a\rb\r\nc\u2028d\te\r\nneedle\tx\r\n");
    show(text);
    EXPECT_EQ(view.document()->blockCount(), 6);  // five breaks
    for (const QString& piece : {QStringLiteral("needle"), QStringLiteral("b\r\nc"), QStringLiteral("d\te\r\nne"),
                                 QStringLiteral("\tx\r\n")}) {
        SCOPED_TRACE(piece.toStdString());
        const qsizetype at = text.indexOf(piece);
        view.setScrollRequest(TextRange{at, piece.size()});
        EXPECT_EQ(view.selectedText(), piece);
        view.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), piece);
        std::unique_ptr<QMimeData> dragged(view.createMimeDataFromSelectionForTest());
        EXPECT_EQ(dragged->text(), piece);
    }
    for (qsizetype offset = 0; offset <= text.size(); ++offset) {
        if (offset > 0 && text[offset - 1] == u'\r' && offset < text.size() && text[offset] == u'\n') continue;
        EXPECT_EQ(view.textOffset(view.documentPosition(offset)), offset);
    }
}

TEST_F(HighlightedTextViewTest, ALongLineShowsBrokenAndCopiesWhole) {
    QString line;
    for (int i = 0; line.size() < 100'000; ++i) line += QStringLiteral("%1,").arg(i);
    line += QStringLiteral("\U0001F600").repeated(3000);
    show(line);
    EXPECT_GT(view.document()->blockCount(), static_cast<int>(line.size() / HighlightedTextView::kLongLineUnits));
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_LE(block.length() - 1, HighlightedTextView::kLongLineUnits + 1);
        EXPECT_FALSE(block.text().isEmpty() || block.text().front().isLowSurrogate());
    }
    view.selectAll();
    EXPECT_EQ(view.selectedText(), line);
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), line);
    const qsizetype at = line.indexOf(QStringLiteral(",9000,"));
    view.setScrollRequest(TextRange{at, 6});
    EXPECT_EQ(view.selectedText(), QStringLiteral(",9000,"));
}

// The document is made a slice a turn: a CR LF across a slice's end is one
// break, and a request for a part not yet made waits for it.
TEST_F(HighlightedTextViewTest, ACrLfAcrossASliceEndIsOneBreakAndAFarRequestWaitsForItsSlice) {
    constexpr qsizetype slice = HighlightedTextView::kSliceUnits;
    const QString line = QStringLiteral("x").repeated(79) + QStringLiteral("\r\n");
    QString text;
    while (text.size() + line.size() < slice - 1) text += line;
    text += QString(slice - 1 - text.size(), u'a');
    text += QStringLiteral("\r\n");  // the CR ends the first slice
    while (text.size() < 3 * slice) text += line;
    text += QStringLiteral("the far end");
    view.setContent(text, {});
    ASSERT_FALSE(view.isContentShown());
    const qsizetype far = text.indexOf(QStringLiteral("far"));
    view.setScrollRequest(TextRange{far, 3});
    EXPECT_EQ(view.selectedText(), QString());  // not yet in the document
    ASSERT_TRUE(test::pumpUntil([&] { return view.isContentShown(); }));
    EXPECT_EQ(view.selectedText(), QStringLiteral("far"));
    EXPECT_EQ(view.document()->blockCount(), static_cast<int>(text.count(u'\n')) + 1);
    for (qsizetype offset = slice - 4; offset <= slice + 4; ++offset) {
        if (text[offset - 1] == u'\r' && text[offset] == u'\n') continue;
        EXPECT_EQ(view.textOffset(view.documentPosition(offset)), offset) << offset;
    }
    view.setScrollRequest(TextRange{slice - 2, 4});
    EXPECT_EQ(view.selectedText(), text.mid(slice - 2, 4));
}

TEST_F(HighlightedTextViewTest, TheTopLineStaysWhileTheWrapChangesAndTheTextLoads) {
    QString text;
    for (int i = 0; text.size() < 3 * HighlightedTextView::kSliceUnits; ++i)
        text += QStringLiteral("line %1 of a log, long enough to wrap in a narrow view and a bit more\n").arg(i);
    const auto top = [&] { return view.cursorForPosition(QPoint(20, 2)).blockNumber(); };

    // Wrapped before the whole text is in: the first line stays on top at every turn.
    view.setContent(text, {});
    ASSERT_FALSE(view.isContentShown());
    view.setWordWrap(WordWrap::on);
    EXPECT_EQ(top(), 0);
    ASSERT_TRUE(test::pumpUntil([&] {
        EXPECT_EQ(top(), 0);
        return view.isContentShown();
    }));

    // Scrolled while it loads: the load's end leaves the reader there, and so does a wrap change.
    view.setContent(text + QStringLiteral("the end"), {});
    ASSERT_FALSE(view.isContentShown());
    view.verticalScrollBar()->setValue(40);
    const int reading = top();
    ASSERT_GT(reading, 0);
    ASSERT_TRUE(test::pumpUntil([&] { return view.isContentShown(); }));
    EXPECT_EQ(top(), reading);
    view.setWordWrap(WordWrap::off);
    EXPECT_EQ(top(), reading);
    view.setWordWrap(WordWrap::on);
    EXPECT_EQ(top(), reading);
}

// The reader may select and scroll while the slices come in: the rest of the
// text leaves both where they were. Only lines of a slice that starts on
// screen keep their shapes, so a long text does not hold the shapes of
// every line it was scrolled through.
TEST_F(HighlightedTextViewTest, ASelectionMadeWhileLoadingStaysAndOnlyTheFirstScreenKeepsShapes) {
    QString text;
    while (text.size() < 4 * HighlightedTextView::kSliceUnits) text += QString(5000, u'x') + u'\n';
    view.setContent(text, {});
    ASSERT_FALSE(view.isContentShown());
    QTextCursor selection(view.document());
    selection.setPosition(10);
    selection.setPosition(20, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    view.horizontalScrollBar()->setValue(200);
    ASSERT_TRUE(test::pumpUntil([&] { return view.isContentShown(); }));
    EXPECT_EQ(view.selectedText(), text.mid(10, 10));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 200);
    EXPECT_TRUE(view.document()->firstBlock().layout()->cacheEnabled());
    EXPECT_FALSE(view.document()->lastBlock().layout()->cacheEnabled());
}

}  // namespace
