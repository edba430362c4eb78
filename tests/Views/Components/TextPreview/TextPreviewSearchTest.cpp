/*
 * Checks how a query becomes match ranges and how those ranges become background runs.
 * S::highlights takes a text, a query and a wished index and gives the ranges in text order plus
 * the selected one; S::applyHighlights takes such ranges and gives runs with a role and an alpha.
 * Positions and lengths count UTF-16 units.
 */
#include "Views/Components/TextPreview/TextPreviewSearch.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

namespace S = TextPreviewSearch;

// One row of the table: the three arguments of S::highlights, then the two parts of its result.
struct SearchCase {
    const char* name;
    const char16_t* text;
    const char16_t* query;
    // May lie outside the matches: with five of them, -3 gives the first and 99 the last.
    qsizetype selectedIndex;
    std::vector<TextRange> ranges;
    // Empty when nothing matches, whatever index was asked for.
    std::optional<TextRange> selected;
};

// Matches do not overlap, because the search goes on after the end of the last one: in "aaa" the
// match at 0 takes two units and the one left is too short for "aa". The emoji fills two units and
// the blank one, so "key" starts at 3.
TEST(TextPreviewSearch, FindsEveryMatchIgnoringCase) {
    const SearchCase cases[] = {
        {"two equal letters in four", u"aaaa", u"aa", 0, {{0, 2}, {2, 2}}, TextRange{0, 2}},
        {"two equal letters in three", u"aaa", u"aa", 0, {{0, 2}}, TextRange{0, 2}},
        {"index -3 selects the first",
         u"x.x.x.x.x",
         u"x",
         -3,
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}},
         TextRange{0, 1}},
        {"index 99 selects the fifth",
         u"x.x.x.x.x",
         u"x",
         99,
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}},
         TextRange{8, 1}},
        {"a padded query is trimmed", u"one Two two", u" \n two\t", 1, {{4, 3}, {8, 3}}, TextRange{8, 3}},
        {"upper and mixed case", u"WORD Word word", u"word", 0, {{0, 4}, {5, 4}, {10, 4}}, TextRange{0, 4}},
        {"accented letters", u"École école", u"é", 0, {{0, 1}, {6, 1}}, TextRange{0, 1}},
        {"greek", u"ΣΟΦΙΑ σοφια", u"σοφ", 1, {{0, 3}, {6, 3}}, TextRange{6, 3}},
        {"cyrillic", u"Привет привет", u"ПРИВЕТ", 0, {{0, 6}, {7, 6}}, TextRange{0, 6}},
        {"after an emoji", u"\U0001F600 key", u"KEY", 0, {{3, 3}}, TextRange{3, 3}},
        {"an empty text", u"", u"a", 0, {}, std::nullopt},
        {"an empty query", u"abc", u"", 0, {}, std::nullopt},
        {"a query of spaces and line breaks", u"a b", u" \n ", 0, {}, std::nullopt},
        {"no match", u"abc", u"z", 0, {}, std::nullopt},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TextPreviewSearchResult result =
            S::highlights(QString::fromUtf16(c.text), QString::fromUtf16(c.query), c.selectedIndex);
        EXPECT_EQ(result.ranges, c.ranges);
        EXPECT_EQ(result.selectedRange, c.selected);
    }
}

TEST(TextPreviewSearch, ManyMatchesComeInTextOrder) {
    // More matches than one gathering block holds, and a last block part full.
    const QString text = QStringLiteral("ab").repeated(40'000);
    // The "b" of pair i stands at 2 * i + 1, so index 30'000 selects position 60'001.
    const TextPreviewSearchResult result = S::highlights(text, u"B", 30'000);
    // Must stop the test on a wrong count, since the loop below relies on the size.
    ASSERT_EQ(result.ranges.size(), 40'000u);
    for (std::size_t i = 0; i < result.ranges.size(); ++i)
        ASSERT_EQ(result.ranges[i], (TextRange{static_cast<qsizetype>(2 * i + 1), 1})) << i;
    EXPECT_EQ(result.selectedRange, (TextRange{60'001, 1}));
}

TEST(TextPreviewSearch, BackgroundsAreEveryMatchThenTheSelectedOne) {
    const std::vector<TextRange> ranges{{0, 2}, {5, 2}};
    const std::vector<TextBackgroundRun> expected{
        {.range = {0, 2}, .role = TextPreviewColourRole::accent, .alpha = 0.22},
        {.range = {5, 2}, .role = TextPreviewColourRole::accent, .alpha = 0.22},
        {.range = {5, 2}, .role = TextPreviewColourRole::accent, .alpha = 0.55},
    };
    // The selected range stays among the plain matches and is added once more at the end, so {5,
    // 2} appears with 0.22 and again with 0.55.
    EXPECT_EQ(S::applyHighlights(ranges, TextRange{5, 2}), expected);
    EXPECT_TRUE(S::applyHighlights({}, std::nullopt).empty());
}

}  // namespace
}  // namespace kavra
