/*
 * Checks how search text is classified, split and planned, from single characters up to whole
 * queries. Tables of UTF-16 literals are turned into Qt strings by small helpers and compared with
 * what the search functions return. The plan tables go through one shared checker, once under
 * plain mode and once under rich mode, so the same query can be followed through both sets of
 * rules. The lexer is also tested on its own, below the plans built in rich mode. The tests share
 * no mutable state and can run in any order.
 */
#include "Services/Search/RichSearchLexer.h"
#include "Services/Search/SearchQuery.h"
#include "Services/Search/SearchText.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace kavra;

namespace {

// Reads up to the terminating zero, so a literal with an embedded U+0000 would be cut short there.
QString q(const char16_t* text) { return QString::fromUtf16(text); }

QStringList list(const std::vector<const char16_t*>& items) {
    QStringList result;
    for (const char16_t* item : items) result.append(q(item));
    return result;
}

// One bit per boolean of the plan, so a table row can state all five at once. A bit left out is an
// expectation too: the checker then requires that field to be false.
enum Flags : unsigned {
    kNone = 0,
    kApp = 1,    // hasAppFilters
    kText = 2,   // hasTextTerms
    kFts = 4,    // hasFTSTextTerms
    kMeets = 8,  // meetsExecutionRequirement
    kHint = 16,  // shouldShowShortQueryHint
};

struct ExpectedClause {
    std::vector<const char16_t*> text;
    std::vector<const char16_t*> apps;
};

// In a row, `{}` for the clauses means an empty plan, while `{{{}, {u"x"}}}` is one clause with no
// text and one app filter. Highlights are listed apart from the clauses because they join the text
// terms of all clauses and leave app names out.
struct PlanCase {
    const char16_t* query;
    std::vector<ExpectedClause> clauses;
    std::vector<const char16_t*> highlights;
    unsigned flags;
};

// Builds the plan for one row and compares it field by field. The EXPECT checks do not stop at the
// first mismatch, so a failing row shows everything that differs, and the trace names its query
// and mode.
void expectPlan(const PlanCase& c, SearchExperienceMode mode) {
    const QString query = q(c.query);
    SCOPED_TRACE(("query [" + query + "] mode " + rawValue(mode)).toStdString());
    const SearchQueryPlan plan = buildSearchQueryPlan(query, mode);
    QList<SearchQueryClause> clauses;
    for (const ExpectedClause& expected : c.clauses) clauses.append({list(expected.text), list(expected.apps)});
    EXPECT_EQ(plan.rawQuery, query);
    EXPECT_EQ(plan.mode, mode);
    EXPECT_EQ(plan.clauses, clauses);
    // Emptiness depends on clauses alone, not on the flags: a blank query has no clauses and still
    // meets the execution requirement.
    EXPECT_EQ(plan.isEmpty(), clauses.isEmpty());
    EXPECT_EQ(plan.highlightKeywords, list(c.highlights));
    EXPECT_EQ(plan.hasAppFilters, (c.flags & kApp) != 0);
    EXPECT_EQ(plan.hasTextTerms, (c.flags & kText) != 0);
    EXPECT_EQ(plan.hasFTSTextTerms, (c.flags & kFts) != 0);
    EXPECT_EQ(plan.meetsExecutionRequirement, (c.flags & kMeets) != 0);
    EXPECT_EQ(plan.shouldShowShortQueryHint, (c.flags & kHint) != 0);
}

}  // namespace

TEST(SearchText, WhitespaceAndTrimmingFollowUnicodeWhiteSpace) {
    EXPECT_TRUE(isSearchWhitespace(u" "));
    EXPECT_TRUE(isSearchWhitespace(u"\u00A0"));
    EXPECT_TRUE(isSearchWhitespace(u"\u3000"));
    // CR LF is passed as one two-unit string and must count as whitespace as a whole.
    EXPECT_TRUE(isSearchWhitespace(u"\r\n"));
    EXPECT_TRUE(isSearchWhitespace(u"\u2029"));
    // The zero width space and U+FEFF look blank but lack the Unicode White_Space property, so
    // they neither separate words nor get trimmed.
    EXPECT_FALSE(isSearchWhitespace(u"\u200B"));
    EXPECT_FALSE(isSearchWhitespace(u"\uFEFF"));
    EXPECT_FALSE(isSearchWhitespace(u"a"));
    EXPECT_EQ(trimForSearch(q(u"\u3000\t a b\u00A0\u2028\u0085")), q(u"a b"));
    EXPECT_EQ(trimForSearch(q(u"\u200Bab\u200B")), q(u"\u200Bab\u200B"));
}

TEST(SearchText, ContainsAgreesWithQtAtEveryPositionAndLength) {
    // Terms at the start, the end and across the eight-unit steps, near
    // misses that share the first and last units, surrogates and units
    // whose low bytes equal a term's.
    struct Case {
        const char16_t* text;
        const char16_t* term;
        bool found;
    };
    const Case cases[] = {
        {u"", u"", true},
        {u"abc", u"", true},
        {u"", u"a", false},
        {u"ab", u"abc", false},
        {u"abc", u"abc", true},
        {u"xxxxxxxxxxxxxxxxabc", u"abc", true},
        {u"abcxxxxxxxxxxxxxxxx", u"abc", true},
        {u"axcxxxxxxxxabxcxxxxxx", u"abc", false},
        {u"xxxxxxxabxxxxxxxcxxxxxxxx", u"abxxxxxxxxc", false},
        {u"xxxxxxxabxxxxxxxxxcxxxxxxxx", u"abxxxxxxxxxc", true},
        {u"\u4161\u4162\u4163xxxxxxxxx", u"abc", false},
        {u"xxxxxxxxx\U0001F600\U0001F601", u"\U0001F601", true},
        {u"xxxxxxxxx\U0001F600\U0001F601", u"\U0001F602", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchTextContains(QStringView(c.text), QStringView(c.term)), c.found)
            << QString::fromUtf16(c.text).toStdString() << " / " << QString::fromUtf16(c.term).toStdString();

    // Every substring of a text over a small alphabet, and terms one unit off.
    const QString text = QStringLiteral("abacabadabacabaeabacabadabacabaf\u00e9abacab");
    // Lengths run to 20 units so that terms fall short of, match and exceed one and two eight-unit
    // steps, from each start offset that leaves room for them.
    for (qsizetype from = 0; from < text.size(); ++from) {
        for (qsizetype length = 1; from + length <= text.size() && length <= 20; ++length) {
            QString term = text.mid(from, length);
            EXPECT_TRUE(searchTextContains(text, term)) << from << "+" << length;
            // Raising the last unit usually gives a near miss, but not always: at offset 0 and
            // length 1, "a" becomes "b", which the text does contain. The expected value therefore
            // comes from QString::contains instead of a fixed false.
            term[length - 1] = QChar(term[length - 1].unicode() + 1);
            EXPECT_EQ(searchTextContains(text, term), text.contains(term)) << from << "+" << length;
        }
    }
}

// Length limits count grapheme clusters, not code units. An e with a combining accent is one
// character, and three emoji joined by U+200D are one, while U+200B between two letters stands as
// a character of its own and gives 3.
TEST(SearchText, CountsUserPerceivedCharacters) {
    EXPECT_EQ(searchCharacterCount(q(u"e\u0301e\u0301")), 2);
    EXPECT_EQ(searchCharacterCount(q(u"\U0001F468\u200D\U0001F469\u200D\U0001F467")), 1);
    EXPECT_EQ(searchCharacterCount(q(u"a\u200Bb")), 3);
}

// Unquoted words shorter than two characters are dropped, quoted ones are kept at any length, and
// duplicates stay. An unclosed quote runs to the end of the query. A backslash escapes only inside
// quotes, so `a\b` keeps its own.
TEST(SearchQuery, ParseKeywords) {
    struct Case {
        const char16_t* query;
        std::vector<const char16_t*> keywords;
    };
    // A quote inside a word ends that word: `ab"cd ef"` gives "ab" and "cd ef". After a closing
    // quote a new word starts without a space, so `"cd"xy` gives two keywords, but in `"cd"x` the
    // lone x is too short and disappears.
    const Case cases[] = {
        {u"", {}},
        {u"a", {}},
        {u"ab", {u"ab"}},
        {u"Foo  BAR", {u"foo", u"bar"}},
        {u"foo foo", {u"foo", u"foo"}},
        {u"\"a\"", {u"a"}},
        {u"say \"Hello World\"", {u"say", u"hello world"}},
        {u"say \"hello wor", {u"say", u"hello wor"}},
        {u"\"a \\\"b\\\" c\"", {u"a \"b\" c"}},
        {u"\"ab\\", {u"ab"}},
        {u"a\\b", {u"a\\b"}},
        {u"ab\"cd ef\"", {u"ab", u"cd ef"}},
        {u"\"cd\"x", {u"cd"}},
        {u"\"cd\"xy", {u"cd", u"xy"}},
        {u"\"  \" ab", {u"ab"}},
        {u"@notes or AND", {u"@notes", u"or", u"and"}},
        {u"e\u0301 e\u0301e\u0301", {u"e\u0301e\u0301"}},
        {u"ab\u00A0cd\u3000ef", {u"ab", u"cd", u"ef"}},
        {u"ab\u200Bcd", {u"ab\u200Bcd"}},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467 \"\U0001F600\"", {u"\U0001F600"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseKeywords(q(c.query)), list(c.keywords)) << q(c.query).toStdString();
}

// The lower-case mapping is ICU's full default mapping, locale independent.
TEST(SearchQuery, LowerCasingIsFullAndLocaleIndependent) {
    EXPECT_EQ(parseKeywords(q(u"İstanbul")), list({u"i\u0307stanbul"}));
    // A capital sigma at the end of a word maps to the final form, even with a full stop after it,
    // so the mapping has to see the neighbouring letters and cannot go character by character.
    EXPECT_EQ(parseKeywords(q(u"ΟΔΟΣ ΣΑΣ.")), list({u"οδος", u"σας."}));
    EXPECT_EQ(parseKeywords(q(u"Straße ＡＢ ÅBC")), list({u"straße", u"ａｂ", u"åbc"}));
}

TEST(SearchQuery, PlainPlans) {
    // Here `or`, `and` and `@` are ordinary text. The requirement follows the length of the
    // trimmed query, not of its keywords: "a b" has three characters and meets it with no keyword
    // left, while "ab" has two and only earns the hint. Full text needs a single term of three
    // characters, so "ab cd" runs without it.
    const PlanCase cases[] = {
        {u"", {}, {}, kMeets},
        {u"  \u3000 ", {}, {}, kMeets},
        {u"a", {}, {}, kHint},
        {u"ab", {{{u"ab"}, {}}}, {u"ab"}, kText | kHint},
        {u"a b", {}, {}, kMeets},
        {u"\"a\"", {{{u"a"}, {}}}, {u"a"}, kText | kMeets},
        {u" abc ", {{{u"abc"}, {}}}, {u"abc"}, kText | kFts | kMeets},
        {u"foo foo", {{{u"foo", u"foo"}, {}}}, {u"foo", u"foo"}, kText | kFts | kMeets},
        {u"ab cd", {{{u"ab", u"cd"}, {}}}, {u"ab", u"cd"}, kText | kMeets},
        {u"foo or bar", {{{u"foo", u"or", u"bar"}, {}}}, {u"foo", u"or", u"bar"}, kText | kFts | kMeets},
        {u"@notes", {{{u"@notes"}, {}}}, {u"@notes"}, kText | kFts | kMeets},
        {u"@", {}, {}, kHint},
        {u"e\u0301e\u0301", {{{u"e\u0301e\u0301"}, {}}}, {u"e\u0301e\u0301"}, kText | kHint},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", {}, {}, kHint},
    };
    for (const PlanCase& c : cases) expectPlan(c, SearchExperienceMode::plain);
}

TEST(SearchQuery, RichPlans) {
    // An unquoted `or` starts a new clause and `and` joins; of several operators in a row the last
    // one counts, so "foo or and bar" is one clause. Leading and trailing operators vanish. Unlike
    // plain mode, repeated terms collapse, one-letter words stay, and the requirement needs a
    // three-character term or an app filter: "ab cd" fails it, "ab @x" passes. A dangling `@` at
    // the end suppresses the hint.
    const PlanCase cases[] = {
        {u"", {}, {}, kMeets},
        {u" \t\u00A0", {}, {}, kMeets},
        {u"a", {{{u"a"}, {}}}, {u"a"}, kText | kHint},
        {u"ab", {{{u"ab"}, {}}}, {u"ab"}, kText | kHint},
        {u"ab cd", {{{u"ab", u"cd"}, {}}}, {u"ab", u"cd"}, kText | kHint},
        {u"abc", {{{u"abc"}, {}}}, {u"abc"}, kText | kFts | kMeets},
        {u"foo bar", {{{u"foo", u"bar"}, {}}}, {u"foo", u"bar"}, kText | kFts | kMeets},
        {u"foo foo", {{{u"foo"}, {}}}, {u"foo"}, kText | kFts | kMeets},
        {u"foo or bar", {{{u"foo"}, {}}, {{u"bar"}, {}}}, {u"foo", u"bar"}, kText | kFts | kMeets},
        {u"foo OR bar", {{{u"foo"}, {}}, {{u"bar"}, {}}}, {u"foo", u"bar"}, kText | kFts | kMeets},
        {u"foo and bar", {{{u"foo", u"bar"}, {}}}, {u"foo", u"bar"}, kText | kFts | kMeets},
        {u"or foo", {{{u"foo"}, {}}}, {u"foo"}, kText | kFts | kMeets},
        {u"foo or", {{{u"foo"}, {}}}, {u"foo"}, kText | kFts | kMeets},
        {u"foo or or bar", {{{u"foo"}, {}}, {{u"bar"}, {}}}, {u"foo", u"bar"}, kText | kFts | kMeets},
        {u"foo or and bar", {{{u"foo", u"bar"}, {}}}, {u"foo", u"bar"}, kText | kFts | kMeets},
        {u"or", {}, {}, kHint},
        {u"AND", {}, {}, kHint},
        {u"\"or\"", {{{u"or"}, {}}}, {u"or"}, kText | kHint},
        {u"\"a b\"", {{{u"a b"}, {}}}, {u"a b"}, kText | kFts | kMeets},
        {u"\"\" ab", {{{u"ab"}, {}}}, {u"ab"}, kText | kHint},
        {u"foo\"bar", {{{u"foo\"bar"}, {}}}, {u"foo\"bar"}, kText | kFts | kMeets},
        {u"@notes", {{{}, {u"notes"}}}, {}, kApp | kMeets},
        {u"@x", {{{}, {u"x"}}}, {}, kApp | kMeets},
        {u"@\"Daily Notes\"", {{{}, {u"daily notes"}}}, {}, kApp | kMeets},
        {u"@\"Daily Notes", {{{}, {u"daily notes"}}}, {}, kApp | kMeets},
        {u"@", {}, {}, kNone},
        {u"ab @", {{{u"ab"}, {}}}, {u"ab"}, kText},
        {u"@\"", {}, {}, kNone},
        {u"@\"\" ab", {{{u"ab"}, {}}}, {u"ab"}, kText | kHint},
        {u"@ notes", {{{u"notes"}, {}}}, {u"notes"}, kText | kFts | kMeets},
        {u"ab @x", {{{u"ab"}, {u"x"}}}, {u"ab"}, kApp | kText | kMeets},
        {u"ab or @x", {{{u"ab"}, {}}, {{}, {u"x"}}}, {u"ab"}, kApp | kText | kMeets},
        {u"@Safari report or \"Quarterly Plan\" @mail",
         {{{u"report"}, {u"safari"}}, {{u"quarterly plan"}, {u"mail"}}},
         {u"report", u"quarterly plan"},
         kApp | kText | kFts | kMeets},
        {u"e\u0301e\u0301", {{{u"e\u0301e\u0301"}, {}}}, {u"e\u0301e\u0301"}, kText | kHint},
        {u"e\u0301e\u0301e\u0301",
         {{{u"e\u0301e\u0301e\u0301"}, {}}},
         {u"e\u0301e\u0301e\u0301"},
         kText | kFts | kMeets},
        {u"foo\u00A0or\u3000bar", {{{u"foo"}, {}}, {{u"bar"}, {}}}, {u"foo", u"bar"}, kText | kFts | kMeets},
        {u"foo\u200Bor bar", {{{u"foo\u200Bor", u"bar"}, {}}}, {u"foo\u200Bor", u"bar"}, kText | kFts | kMeets},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
         {{{u"\U0001F468\u200D\U0001F469\u200D\U0001F467"}, {}}},
         {u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
         kText | kHint},
    };
    for (const PlanCase& c : cases) expectPlan(c, SearchExperienceMode::rich);
}

TEST(SearchQuery, ClauseFullTextTermsAndHash) {
    // The last term has six code units but three characters, which is just enough for full text;
    // "ab" is one short.
    const SearchQueryClause clause{list({u"ab", u"abc", u"e\u0301e\u0301e\u0301"}), list({u"x"})};
    EXPECT_EQ(clause.ftsTextTerms(), list({u"abc", u"e\u0301e\u0301e\u0301"}));
    // Both clauses hold "ab" and "abc" in the same order, but split differently between text and
    // apps. Equality must keep the two lists apart, and of the three clauses put in the set below
    // only the true duplicate may merge.
    const SearchQueryClause moved{list({u"ab"}), list({u"abc"})};
    const SearchQueryClause other{list({u"ab", u"abc"}), {}};
    EXPECT_NE(moved, other);
    QSet<SearchQueryClause> set{moved, other, SearchQueryClause{list({u"ab"}), list({u"abc"})}};
    EXPECT_EQ(set.size(), 2);
}

TEST(RichSearchLexer, LexemesAndQuotedSegments) {
    using search_detail::parseRichSearchLexemes;
    using search_detail::RichSearchLexeme;
    using Kind = RichSearchLexeme::Kind;
    using Op = search_detail::RichSearchLogicalOperator;
    // Quoted text is lower-cased and trimmed, and a quoted "and" stays text instead of becoming an
    // operator. In `@b"c` the quote is literal because it does not directly follow the `@`. The
    // lone `@` yields nothing, and the unclosed last quote gives "tail" without its leading spaces
    // and final backslash.
    const std::vector<RichSearchLexeme> expected{
        {Kind::text, q(u"a\"b c"), {}}, {Kind::op, {}, Op::logicalOr}, {Kind::app, q(u"x y"), {}},
        {Kind::op, {}, Op::logicalAnd}, {Kind::text, q(u"and"), {}},   {Kind::app, q(u"b\"c"), {}},
        {Kind::app, q(u"tail"), {}},
    };
    EXPECT_EQ(parseRichSearchLexemes(q(u" \"A\\\"b c \" Or @\"X Y\" AND \"and\" @b\"c @ @\"  tail\\")), expected);
    EXPECT_TRUE(parseRichSearchLexemes(QString()).empty());
    // The first occurrence fixes the order, empty strings are dropped, and the comparison is
    // case-sensitive, so "a" and "A" both remain.
    EXPECT_EQ(search_detail::orderedUnique(list({u"a", u"", u"b", u"a", u"A"})), list({u"a", u"b", u"A"}));
}
