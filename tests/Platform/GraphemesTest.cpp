/*
 * Checks counting, cutting and measuring text by grapheme cluster, the character a reader sees,
 * while positions and lengths stay in UTF-16 units.
 */
#include "Platform/Graphemes.h"

#include <gtest/gtest.h>

using namespace kavra;

TEST(Graphemes, CountsUserPerceivedCharacters) {
    struct Case { const char16_t* text; qsizetype count; };
    const Case cases[] = {
        {u"", 0},
        {u"abc", 3},
        {u"e\u0301e\u0301", 2},                        // combining accents
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // ZWJ family
        {u"\U0001F1EF\U0001F1F5", 1},                   // flag
        {u"\r\n", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(graphemeCount(QString::fromUtf16(c.text)), c.count);
}

TEST(Graphemes, BoundariesAndPrefixNeverSplitACluster) {
    const QString text = QString::fromUtf16(u"a\U0001F600e\u0301b");
    // The emoji is a surrogate pair, units 1 and 2, and the e with its accent takes 3 and 4. The
    // end of the text is a boundary too, so empty text still has one, 0.
    EXPECT_EQ(graphemeBoundaries(text), (std::vector<qsizetype>{0, 1, 3, 5, 6}));
    EXPECT_EQ(graphemePrefix(text, 2), QString::fromUtf16(u"a\U0001F600"));
    EXPECT_EQ(graphemePrefix(text, 3), QString::fromUtf16(u"a\U0001F600e\u0301"));
    EXPECT_EQ(graphemePrefix(text, 10), text);
    EXPECT_EQ(graphemePrefix(text, 0), QString());
    EXPECT_EQ(graphemeBoundaries(QString()), (std::vector<qsizetype>{0}));
}

TEST(Graphemes, SpanCountsClustersFromAClusterStart) {
    const QString text = QString::fromUtf16(u"a\U0001F600e\u0301b");
    EXPECT_EQ(graphemeSpan(text, 1, 2), 4);   // the emoji and e + accent
    // Ten clusters are asked for but two remain: 2 units and 1 make 3.
    EXPECT_EQ(graphemeSpan(text, 3, 10), 3);  // up to the end
    EXPECT_EQ(graphemeSpan(text, 0, 0), 0);
    EXPECT_EQ(graphemeSpan(text, 6, 1), 0);
}
