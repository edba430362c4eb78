/*
 * Checks a regex wrapper that answers found, notFound or abandoned, so that a search given up is
 * not mistaken for one without a match. regexFound gives a single answer, regexMatches collects
 * ranges, and RegexPass steps through a text or searches one slice of it. Ranges are half-open
 * pairs of start and end offsets.
 */
#include "Platform/BoundedRegex.h"

#include <QString>

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(BoundedRegex, FindsWithTheEnginesMeaningAndCase) {
    const RegexPattern word(uR"(\bselect\b)", RegexCase::insensitive);
    EXPECT_EQ(regexFound(word, u"a SELECT b"), RegexResult::found);
    EXPECT_EQ(regexFound(word, u"selected"), RegexResult::notFound);
    const RegexPattern lineStart(uR"((?m)^\s*>\s+\S+)");
    EXPECT_EQ(regexFound(lineStart, u"a\u2028  > quoted"), RegexResult::found);  // U+2028 ends a line
    EXPECT_EQ(regexFound(lineStart, u"a  > quoted"), RegexResult::notFound);
}

TEST(BoundedRegex, EveryMatchInOrderMovesOnAfterAnEmptyMatch) {
    const RegexPattern digits(uR"(\d*)");
    const auto matches = regexMatches(digits, u"12a3");
    ASSERT_TRUE(matches);
    // The digits 12 give {0, 2}, the empty match before the letter {2, 2}, the digit 3 {3, 4} and
    // the end of the text {4, 4}.
    const std::vector<RegexRange> expected{{0, 2}, {2, 2}, {3, 4}, {4, 4}};
    EXPECT_EQ(*matches, expected);
}

TEST(BoundedRegex, ASliceIsSearchedAsAWholeText) {
    const QString text = QStringLiteral("xa = 1y");
    const RegexPattern keyValue(uR"(^\s*[a-z]+\s*=\s*.+$)");
    RegexPass pass(keyValue, text);
    // Offsets 1 to 6 hold "a = 1", so ^ and $ must match at the edges of the slice.
    EXPECT_EQ(pass.findIn(1, 6), RegexResult::found);
    EXPECT_EQ(pass.range(), (RegexRange{1, 6}));
    const RegexPattern boundary(uR"(\ba\b)");
    RegexPass second(boundary, text);
    EXPECT_EQ(second.findIn(1, 2), RegexResult::found);  // nothing outside the slice is seen
}

TEST(BoundedRegex, AnEngineThatGoesAstrayIsAbandonedNotTakenForAnAnswer) {
    // Quadratic: every line start tries \s* to the end.
    const QString text = QStringLiteral("a") + QString(200'000, u'\n') + QStringLiteral("b");
    const RegexPattern listItem(uR"((?m)^\s*(?:[-*+]|[0-9]+\.)\s+\S+)");
    RegexPass pass(listItem, text, 1);
    EXPECT_EQ(pass.next(), RegexResult::abandoned);
    EXPECT_EQ(pass.next(), RegexResult::abandoned);  // and stays so
    // A search that finishes without a match gives an engaged optional holding an empty vector.
    EXPECT_EQ(regexMatches(listItem, text.first(50)), std::vector<RegexRange>{});

    const RegexPattern broken(u"(unclosed");
    EXPECT_FALSE(broken.isValid());
    EXPECT_EQ(regexFound(broken, u"unclosed"), RegexResult::abandoned);
}

}  // namespace
}  // namespace kavra
