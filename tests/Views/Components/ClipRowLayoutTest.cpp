/*
 * Checks what ClipRowLayout::make computes for a history row, its elements, texts and rectangles,
 * without painting one. Small builders supply a text, an image and a file clip; most tests lay
 * them out at one fixed width, then look elements up by identifier or walk the button cluster.
 * Others cover the cutting of highlight ranges, the line breaking that measuring shares with
 * drawing, and the timestamp. Fonts come from the application, so a QApplication has to exist
 * before the tests run. The display language is shared by the whole process, and the test that
 * changes it sets it back.
 */
#include "Views/Components/ClipRowLayout.h"

#include "Models/LanguageManager.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QTextLayout>

namespace kavra {
namespace {

// The base of the other builders, which take over its ids, app and time and replace only what
// their kind needs.
ClipListItem textItem(const QString& text) {
    ClipListItem item;
    item.id = 4711;
    item.contentId = 11;
    item.displayTitle = text.left(40);
    item.textContent = text;
    item.appBundle = QStringLiteral("org.example.Editor");
    item.appName = QStringLiteral("Editor");
    item.displaySubtitle = QStringLiteral("12 characters");
    item.eventTime = 1'700'000'000'000;
    return item;
}

ClipListItem imageItem() {
    ClipListItem item = textItem(QString());
    // Clears the optional altogether: a clip without text is not the same as one whose text is
    // empty.
    item.textContent.reset();
    item.displayTitle = QStringLiteral("Image 640 × 480");
    item.hasImage = true;
    item.imageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/content_1.png"));
    return item;
}

ClipListItem fileItem() {
    ClipListItem item = textItem(QString());
    item.textContent.reset();
    item.isFile = true;
    item.displayTitle = QStringLiteral("report-invoice.pdf");
    item.displaySubtitle = QStringLiteral("/home/me/invoice/report-invoice.pdf");
    // Made from the subtitle, so the path shown and the file meant cannot drift apart.
    item.fileURL = QUrl::fromLocalFile(*item.displaySubtitle);
    return item;
}

// Lays a row out 640 wide, so that tests which do not care about width can be compared with one
// another.
ClipRowLayout layoutOf(const ClipRowConfiguration& configuration, const ClipRowState& state = {}) {
    return ClipRowLayout::make(configuration, state, 640, ClipRowFonts::fromBase(QApplication::font()));
}

// Keeps the layout's order and leaves out elements that have no identifier.
QStringList identifiers(const ClipRowLayout& layout) {
    QStringList ids;
    for (const ClipRowElement& element : layout.elements) {
        if (!element.identifier.isEmpty()) ids.append(element.identifier);
    }
    return ids;
}

TEST(ClipRowLayout, ElementsByKind) {
    ClipListItem duplicated = textItem(QStringLiteral("hello world"));
    duplicated.duplicateCount = 2;
    ClipListItem ocr = imageItem();
    // The image clip has no text and its title lacks the word, so a hit for "invoice" can come
    // only from the recognised text, which is what the badge marks.
    ocr.ocrText = QStringLiteral("scanned invoice total");
    struct Case {
        const char* name;
        ClipListItem item;
        QString query;
        bool locked;
        QStringList present;
        QStringList absent;
    };
    // Both lists are partial: an element named in neither is not judged. The locked text case
    // carries a query that would match, to show that the lock suppresses the snippet as well.
    const Case cases[] = {
        {"text",
         textItem(QStringLiteral("hello")),
         QString(),
         false,
         {"ClipRowAppIcon", "ClipRowTitle", "ClipRowTimestamp", "ClipRowText", "ClipRowSubtitle"},
         {"ClipRowThumbnail", "ClipRowFileIcon", "ClipRowDuplicateCountBadge", "ClipRowSearchSnippet"}},
        {"duplicate", duplicated, QString(), false, {"ClipRowDuplicateCountBadge"}, {}},
        {"image", imageItem(), QString(), false, {"ClipRowThumbnail", "ClipRowText"}, {"ClipRowFileIcon"}},
        {"file", fileItem(), QString(), false, {"ClipRowFileIcon", "ClipRowTitle", "ClipRowSubtitle"}, {"ClipRowText"}},
        {"text snippet",
         textItem(QStringLiteral("the invoice is due")),
         QStringLiteral("invoice"),
         false,
         {"ClipRowSearchSnippet", "ClipRowSearchOriginalLine", "ClipRowSearchMatchLine"},
         {"ClipRowText", "ClipRowSearchOCRBadge"}},
        {"ocr snippet", ocr, QStringLiteral("invoice"), false, {"ClipRowSearchOCRBadge", "ClipRowThumbnail"}, {}},
        {"locked text",
         textItem(QStringLiteral("the invoice")),
         QStringLiteral("invoice"),
         true,
         {"ClipRowSensitiveNotice", "ClipRowTitle"},
         {"ClipRowSearchSnippet", "ClipRowText", "ClipRowSubtitle"}},
        {"locked image keeps its picture", imageItem(), QString(), true, {"ClipRowThumbnail"}, {"ClipRowSubtitle"}},
        {"locked file", fileItem(), QString(), true, {"ClipRowFileIcon", "ClipRowTitle"}, {"ClipRowSubtitle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipRowLayout layout = layoutOf({.item = c.item,
                                               .searchQuery = c.query,
                                               .searchMode = SearchExperienceMode::plain,
                                               .isSensitiveLocked = c.locked});
        const QStringList ids = identifiers(layout);
        for (const QString& id : c.present) EXPECT_TRUE(ids.contains(id)) << id.toStdString();
        for (const QString& id : c.absent) EXPECT_FALSE(ids.contains(id)) << id.toStdString();
        for (const ClipRowElement& element : layout.elements) {
            // Every element has to lie inside the row's frame, except one with an empty rectangle,
            // which covers nothing.
            EXPECT_TRUE(layout.frame.contains(element.rect) || element.rect.isEmpty())
                << element.identifier.toStdString();
        }
    }
    // A locked file keeps its title element but not its name, so the text is checked besides the
    // element's presence.
    const ClipRowLayout lockedFile = layoutOf({.item = fileItem(), .isSensitiveLocked = true});
    EXPECT_EQ(lockedFile.find(QStringLiteral("ClipRowTitle"))->text, QStringLiteral("Sensitive Clip"));
    const ClipRowLayout file = layoutOf(
        {.item = fileItem(), .searchQuery = QStringLiteral("invoice"), .searchMode = SearchExperienceMode::plain});
    // The file name and the path both contain "invoice", so a single query has to mark both lines.
    EXPECT_FALSE(file.find(QStringLiteral("ClipRowTitle"))->highlights.isEmpty());
    EXPECT_FALSE(file.find(QStringLiteral("ClipRowSubtitle"))->highlights.isEmpty());
}

TEST(ClipRowLayout, AFileListRowShowsTheClipsCountInTheDisplayLanguage) {
    // A light row of 10,000 files lists the preview's paths only.
    ClipListItem files = fileItem();
    files.fileURL.reset();
    // Two paths against a count of 10,000: a title that counted the list would say 2.
    files.fileURLs = QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a")), QUrl::fromLocalFile(QStringLiteral("/b"))};
    files.fileCount = 10000;
    files.displayTitle = QStringLiteral("10000 files");
    EXPECT_EQ(layoutOf({.item = files}).find(QStringLiteral("ClipRowTitle"))->text, QStringLiteral("10000 files"));
    // The clip's own title is English, so the Japanese text has to be built from the count. The
    // language is set back before the comparison, so a failure here does not leave other tests in
    // Japanese.
    LanguageManager::shared().setLanguage(AppLanguage::japanese);
    // The string is copied out within this statement, because find returns a pointer into a layout
    // that ends with it.
    const QString japanese = layoutOf({.item = files}).find(QStringLiteral("ClipRowTitle"))->text;
    LanguageManager::shared().setLanguage(AppLanguage::english);
    EXPECT_EQ(japanese, QStringLiteral("10000 個のファイル"));
    // A single file keeps its name.
    EXPECT_EQ(layoutOf({.item = fileItem()}).find(QStringLiteral("ClipRowTitle"))->text,
              QStringLiteral("report-invoice.pdf"));
}

TEST(ClipRowLayout, ButtonsByStateAndConfiguration) {
    struct Case {
        const char* name;
        ClipRowConfiguration configuration;
        bool hovering;
        QStringList expected;  // in cluster order
    };
    // Each variant below changes one setting of a base, so a difference in the buttons can be put
    // down to that setting.
    ClipRowConfiguration plain{.item = textItem(QStringLiteral("a"))};
    ClipRowConfiguration deletable = plain;
    deletable.showDelete = true;
    ClipRowConfiguration file{.item = fileItem(), .showDelete = true};
    ClipRowConfiguration context = plain;
    context.hasShowHistory = false;
    ClipRowConfiguration noQueue = plain;
    noQueue.hasAddToQueue = false;
    ClipRowConfiguration automated = file;
    // An automated run shows the hover-only buttons of a file row without any pointer over it.
    automated.isUITestMode = true;
    ClipRowConfiguration preview = plain;
    preview.alwaysShowPreview = true;
    const QString queue = QStringLiteral("AddToPasteQueueButton");
    const QString copy = QStringLiteral("CopyClipButton");
    const QString history = QStringLiteral("ShowHistoryAroundClipButton");
    const QString remove = QStringLiteral("DeleteClipButton");
    const QString reveal = QStringLiteral("RevealInFinderButton");
    // The lists are compared as a whole, so they fix the order too: delete, reveal, queue, copy,
    // history, preview. A button that is not shown leaves no gap in the list.
    const Case cases[] = {
        {"at rest", plain, false, {queue, copy, history}},
        {"hovered", plain, true, {queue, copy, history}},
        {"delete at rest", deletable, false, {queue, copy, history}},
        {"delete hovered", deletable, true, {remove, queue, copy, history}},
        {"file hovered", file, true, {remove, reveal, queue, copy, history}},
        {"file at rest", file, false, {queue, copy, history}},
        {"context", context, true, {queue, copy}},
        {"no queue", noQueue, false, {copy, history}},
        {"automated run", automated, false, {remove, reveal, queue, copy, history}},
        {"preview", preview, false, {queue, copy, history, QStringLiteral("PreviewClipButton")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipRowLayout layout = layoutOf(c.configuration, ClipRowState{.isHovering = c.hovering});
        QStringList ids;
        for (const ClipRowElement* button : layout.buttons()) ids.append(button->identifier);
        EXPECT_EQ(ids, c.expected);
        // Only rows with a reveal button are checked: it has to stand wholly above the queue
        // button, in a row of its own and not beside it.
        if (const ClipRowElement* reveal = layout.find(QStringLiteral("RevealInFinderButton")); reveal) {
            const ClipRowElement* below = layout.find(QStringLiteral("AddToPasteQueueButton"));
            EXPECT_LT(reveal->rect.bottom(), below->rect.top());
        }
    }
    // The queue number stands in for the symbol; tooltip and action stay.
    ClipRowConfiguration queued = plain;
    // The number is drawn as the button's text, while the identifier stays the same and still
    // finds the button.
    queued.queuePosition = 3;
    const ClipRowLayout queuedLayout = layoutOf(queued);
    const ClipRowElement* button = queuedLayout.find(queue);
    EXPECT_EQ(button->text, QStringLiteral("3"));
    EXPECT_EQ(button->tooltip, QStringLiteral("Add to Paste Queue"));
    // Hovering never changes the row's height.
    EXPECT_EQ(layoutOf(file, {.isHovering = true}).height, layoutOf(file).height);
}

// The pointer over a row moves none of its buttons: a button shown only on
// hover keeps its place while hidden, so a click aimed at "+" still lands on
// it. The row is as tall as its two layers make it, the content and the
// cluster as the pointer shows it, hovered or not.
TEST(ClipRowLayout, HoveringMovesNoButtonAndKeepsTheHeight) {
    ClipListItem oneLine = textItem(QStringLiteral("one line"));
    // Without a subtitle the content is as low as a text row gets here, which gives the button
    // cluster a chance to decide the row's height.
    oneLine.displaySubtitle.reset();
    ClipRowConfiguration plain{.item = oneLine};
    ClipRowConfiguration deletable = plain;
    deletable.showDelete = true;
    ClipRowConfiguration file{.item = fileItem(), .showDelete = true};
    ClipRowConfiguration fileWithoutDelete = file;
    fileWithoutDelete.showDelete = false;
    // With copy and history shown on hover only, few buttons are left at rest, and those must not
    // move when the others appear.
    ClipRowConfiguration hoverOnly = deletable;
    hoverOnly.alwaysShowCopy = false;
    hoverOnly.alwaysShowHistory = false;
    const struct {
        const char* name;
        ClipRowConfiguration configuration;
    } cases[] = {{"plain", plain},
                 {"delete actions on", deletable},
                 {"file", file},
                 {"file without delete", fileWithoutDelete},
                 {"copy and history on hover", hoverOnly}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipRowLayout rest = layoutOf(c.configuration);
        const ClipRowLayout hovered = layoutOf(c.configuration, {.isHovering = true});
        // Goes from the buttons at rest to the hovered ones: hovering may add buttons, but may not
        // take one away or shift it.
        for (const ClipRowElement* button : rest.buttons()) {
            const ClipRowElement* same = hovered.find(button->identifier);
            ASSERT_NE(same, nullptr) << button->identifier.toStdString();
            EXPECT_EQ(same->rect, button->rect) << button->identifier.toStdString();
        }
        EXPECT_EQ(rest.height, hovered.height);
        EXPECT_EQ(rest.frame, hovered.frame);
        // Works out the height afresh from the hovered row's elements: the lowest edge of the
        // content on one side, the rectangle around all buttons on the other.
        int contentBottom = 0;
        QRect cluster;
        for (const ClipRowElement& element : hovered.elements) {
            // QRect::bottom() is one less than y plus height, so the edge is summed instead: y 10
            // and height 20 give 30, where bottom() gives 29.
            if (element.button) cluster |= element.rect;
            else contentBottom = std::max(contentBottom, element.rect.y() + element.rect.height());
        }
        const int contentTop = hovered.frame.y() + ClipRowLayout::padding;
        // The taller layer counts, with padding above and below. Content 60 high beside a cluster
        // of 48 gives 60 plus twice the padding.
        EXPECT_EQ(hovered.frame.height(),
                  std::max(contentBottom - contentTop, cluster.height()) + 2 * ClipRowLayout::padding);
        // The cluster also has to keep clear of the padding on all four sides.
        EXPECT_TRUE(hovered.frame.adjusted(ClipRowLayout::padding, ClipRowLayout::padding, -ClipRowLayout::padding,
                                           -ClipRowLayout::padding)
                        .contains(cluster));
    }
}

// At every width the sidebar offers, the title line's pieces stand apart:
// a long title gives way to the duplicate badge and the timestamp.
TEST(ClipRowLayout, TheTitleLineFitsAtEverySidebarWidth) {
    ClipListItem item = textItem(QStringLiteral("hello"));
    // Too long for the narrow widths, so the title has to be shortened there instead of pushing
    // into the badge.
    item.appName = QStringLiteral("An Application With A Rather Long Name For A Title");
    item.duplicateCount = 12;
    const ClipRowFonts fonts = ClipRowFonts::fromBase(QApplication::font());
    for (const int width : {360, 520, 720, 1024}) {
        SCOPED_TRACE(width);
        // Calls make directly, as layoutOf would always use 640.
        const ClipRowLayout row = ClipRowLayout::make({.item = item}, {}, width, fonts);
        const ClipRowElement* title = row.find(QStringLiteral("ClipRowTitle"));
        const ClipRowElement* badge = row.find(QStringLiteral("ClipRowDuplicateCountBadge"));
        const ClipRowElement* time = row.find(QStringLiteral("ClipRowTimestamp"));
        // The pointers are followed below, so a missing element has to end the test here.
        ASSERT_TRUE(title && badge && time);
        // QRect::right() is the last column inside the rectangle, so a title ending at 99 beside a
        // badge starting at 100 passes, and one shared column fails.
        EXPECT_LT(title->rect.right(), badge->rect.left());
        EXPECT_LT(badge->rect.right(), time->rect.left());
        for (const ClipRowElement* button : row.buttons()) EXPECT_LT(time->rect.right(), button->rect.left());
        EXPECT_TRUE(row.frame.contains(badge->rect));
    }
}

// The segments have to cover the text from start to end without gap or overlap, whatever ranges
// come in. Take length 6 with the ranges {4, 10} and {0, 1}: sorted, they give 1 marked character,
// 3 plain ones from 1, and 2 marked from 4, where the range is cut from 10 to what is left.
TEST(HighlightedSegments, CutsAndOrdersRanges) {
    using S = HighlightSegment;
    struct Case {
        const char* name;
        qsizetype length;
        QList<SearchTextRange> ranges;
        QList<HighlightSegment> expected;
    };
    // The largest start there is: adding a length to it would overflow, so such a range has to be
    // dropped before its end is worked out.
    const qsizetype notFound = std::numeric_limits<qsizetype>::max();
    const Case cases[] = {
        {"middle", 6, {{2, 2}}, {S{0, 2, false}, S{2, 2, true}, S{4, 2, false}}},
        {"unsorted and cut at the end", 6, {{4, 10}, {0, 1}}, {S{0, 1, true}, S{1, 3, false}, S{4, 2, true}}},
        {"past the end or empty", 6, {{6, 2}, {9, 1}, {2, 0}}, {S{0, 6, false}}},
        {"not found", 6, {{notFound, 3}}, {S{0, 6, false}}},
        {"no ranges", 6, {}, {S{0, 6, false}}},
        {"empty text", 0, {{0, 3}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(highlightedSegments(c.length, c.ranges), c.expected);
    }
}

TEST(ClipRowLayout, TextIsPlainAndBounded) {
    const QString markup = QStringLiteral("<b>x</b><img src=\"file:a.png\">");
    const ClipRowLayout layout = layoutOf({.item = textItem(markup)});
    // The tags have to arrive as typed; a layout that read them as rich text would lose them.
    EXPECT_EQ(layout.find(QStringLiteral("ClipRowText"))->text, markup);

    // An 8 MiB clip is measured from its prefix: it lays out like a short one.
    QString huge(8 * 1024 * 1024 / 2, u'w');
    huge.insert(ClipRowLayout::textPrefixLength - 1, QChar(0xD83D));  // a surrogate pair across the cut
    huge.insert(ClipRowLayout::textPrefixLength, QChar(0xDE00));
    const ClipRowLayout big = layoutOf({.item = textItem(huge)});
    const ClipRowElement* text = big.find(QStringLiteral("ClipRowText"));
    // The pair sits at the last place inside the limit and the first one outside. A plain cut
    // would leave half a character, so the text may end one short of the limit, hence "at most"
    // and not "equal".
    EXPECT_LE(text->text.size(), ClipRowLayout::textPrefixLength);
    EXPECT_FALSE(text->text.back().isHighSurrogate());
    // Both texts fill all the lines allowed, so the heights agree although the lengths are far
    // apart.
    EXPECT_EQ(big.height, layoutOf({.item = textItem(QString(4000, u'w'))}).height);
}

// The row's height holds the lines its text is drawn in: line ends break a
// line, and a long line fills the lines allowed and no more (a line laid out
// past them was drawn over the first).
TEST(ClipRowLayout, TextIsMeasuredInTheLinesItIsDrawnIn) {
    const ClipRowFonts fonts = ClipRowFonts::fromBase(QApplication::font());
    // Taken from the same body font as the row, so the expected heights hold on any machine's
    // font.
    const int line = QFontMetrics(fonts.body).height();
    // The last column tells whether text remains after the lines allowed. Three lines fit exactly
    // and are not truncated, while five leave two over. A tab does not start a new line.
    const struct {
        const char* name;
        QString text;
        int lines;
        bool truncated;
    } cases[] = {
        {"line ends", QStringLiteral("first line\nsecond line\tafter tab\nthird line"), 3, false},
        {"a CR LF is one line end", QStringLiteral("first\r\nsecond"), 2, false},
        {"more line ends than lines", QStringLiteral("1\n2\n3\n4\n5"), 3, true},
        {"one long line", QString(4000, u'w'), 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipRowLayout row = layoutOf({.item = textItem(c.text)});
        const ClipRowElement* text = row.find(QStringLiteral("ClipRowText"));
        ASSERT_NE(text, nullptr);
        // The height is a whole number of lines, so a line counted twice, such as CR and LF taken
        // apart, shows here.
        EXPECT_EQ(text->rect.height(), c.lines * line);
        // Painting breaks the same text the same way, into no more lines.
        QTextLayout drawn(clipRowLineText(text->text), fonts.body);
        QTextOption option;
        // The long case has no space to break at, so a line must be allowed to break inside a
        // word, or all 4000 letters would stay on one line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        drawn.setTextOption(option);
        // Lays the text out under the element's own width and line limit. The result says whether
        // text was left over, and the count on the next line shows that no line was laid out
        // beyond the limit.
        EXPECT_EQ(layOutClipRowLines(drawn, text->rect.width(), text->maxLines), c.truncated);
        EXPECT_EQ(drawn.lineCount(), c.lines);
    }
}

TEST(ClipRowLayout, TimestampUsesTheSystemLocaleAndDropsTheFraction) {
    // The two instants are 1.5 seconds apart within one minute, so equal texts mean that neither
    // seconds nor fractions are shown.
    EXPECT_EQ(formattedTimestamp(0), formattedTimestamp(1500));
    EXPECT_FALSE(formattedTimestamp(0).isEmpty());
}

}  // namespace
}  // namespace kavra
