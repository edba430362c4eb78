/*
 * Checks that a text and a language become colour runs that cover the text without gaps. H::rules
 * gives a language's patterns in order, H::highlight applies them, and a later rule paints over an
 * earlier one. The helpers at the top read a role back from the runs, while engineRoles applies
 * the same rules through the regex engine alone and so serves as the reference for the rules that
 * are found by a scan. Other tests fix the number of rules, keywords and compiled patterns, and
 * try threads and very long unclosed input.
 */
#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include "Platform/BoundedRegex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

namespace kavra {
namespace {

using L = TextPreviewLanguage;
using R = TextPreviewColourRole;
namespace H = TextPreviewSyntaxHighlighter;

// The role of each unit of [from, from + length), or none when they differ.
std::optional<R> roleOf(const std::vector<TextColourRun>& runs, qsizetype from, qsizetype length) {
    // Stays empty for a length of 0, so an empty piece has no role.
    std::optional<R> role;
    for (qsizetype i = from; i < from + length; ++i) {
        // The first run that holds unit i, with the end excluded: a run with start 5 and length 3
        // holds 5, 6 and 7.
        const auto run = std::find_if(runs.begin(), runs.end(),
                                      [&](const TextColourRun& r) { return i >= r.start && i < r.start + r.length; });
        // A unit that no run covers gives the same empty result as two differing roles, so a gap
        // fails the comparison in the caller.
        if (run == runs.end() || (role && *role != run->role)) return std::nullopt;
        role = run->role;
    }
    return role;
}

// The role of the first occurrence of `piece` (after `after`, when given).
std::optional<R> roleOf(const QString& text, const std::vector<TextColourRun>& runs, const QString& piece,
                        qsizetype after = 0) {
    const qsizetype at = text.indexOf(piece, after);
    // A piece that is not in the text gives no role, so a typing error in a table row fails
    // instead of passing unnoticed.
    if (at < 0) return std::nullopt;
    return roleOf(runs, at, piece.size());
}

// Proves that the runs start at 0, follow each other without gap or overlap, are never empty and
// end with the text. An empty text passes with no runs. A failed ASSERT leaves this helper but not
// the test that called it.
void expectCoverage(const QString& text, const std::vector<TextColourRun>& runs) {
    qsizetype next = 0;
    for (const TextColourRun& run : runs) {
        ASSERT_EQ(run.start, next);
        ASSERT_GT(run.length, 0);
        next = run.start + run.length;
    }
    EXPECT_EQ(next, text.size());
}

// One check within a case: the whole piece must have this single role, so a piece that spans two
// colours fails.
struct Expectation {
    const char16_t* piece;
    R role;
    // Needed when the piece occurs earlier in another colour or on another line: in the swift case
    // 16 is the start of the second line, just after the 15 units of the comment and its line
    // break.
    qsizetype after = 0;  // look for piece from this offset
};

struct HighlightCase {
    const char* name;
    L language;
    const char16_t* text;
    std::vector<Expectation> expected;
};

// The rows show the effect of rule order. In the JSON string "x 12 y34" the number 12 is
// recoloured although it lies in the string, while 34 follows a letter and keeps the string's
// accent. In the swift comment the keyword and the capitalised word likewise stand out from the
// comment's colour.
TEST(TextPreviewSyntaxHighlighter, RulesColourAsTheLastMatchingRuleSays) {
    const HighlightCase cases[] = {
        {"json keys end as strings, numbers and TRUE",
         L::json,
         u"{\"alpha\": 1, \"beta\": TRUE}",
         {{u"\"alpha\"", R::accent},
          {u"\"beta\"", R::accent},
          {u"1", R::textTertiary},
          {u"TRUE", R::textSecondary},
          {u"{", R::textPrimary},
          {u":", R::textPrimary},
          {u",", R::textPrimary}}},
        {"json digits in a string after a space, not after a letter",
         L::json,
         u"{\"k\": \"x 12 y34\"}",
         {{u"12", R::textTertiary}, {u"34", R::accent}, {u" y", R::accent}}},
        {"swift keyword inside a comment, capitalised words",
         L::swift,
         u"// let Foo here\nlet x = \"Bar\"",
         {{u"// ", R::textTertiary},
          {u"let", R::accent},
          {u"Foo", R::textSecondary},
          {u"here", R::textTertiary},
          {u"Bar", R::textSecondary},
          {u"\"", R::textSecondary, 16}}},
        {"xml tag, attribute and value",
         L::xml,
         u"<item href=\"x\">",
         {{u"<item", R::accent}, {u" href", R::textSecondary}, {u"=\"x\"", R::textTertiary}, {u">", R::textPrimary}}},
        {"sql keywords in any case",
         L::sql,
         u"select a FROM b WhErE c",
         {{u"select", R::accent}, {u"FROM", R::accent}, {u"WhErE", R::accent}, {u" a ", R::textPrimary}}},
        {"c keywords in capitals stay plain", L::c, u"INT a; int b;", {{u"INT", R::textPrimary}, {u"int", R::accent}}},
        {"typescript keywords",
         L::typescript,
         u"interface A implements B",
         {{u"interface", R::accent}, {u"implements", R::accent}}},
        {"javascript leaves them",
         L::javascript,
         u"interface A implements B",
         {{u"interface", R::textPrimary}, {u"implements", R::textPrimary}}},
        {"markdown fence over a heading",
         L::markdown,
         u"# Title\n```\n# Inside\n```\n",
         {{u"# Title", R::accent}, {u"# Inside", R::textSecondary}}},
        {"c preprocessor line in any case, its number recoloured",
         L::c,
         u"#DEFINE SIZE 42\n",
         {{u"#DEFINE SIZE ", R::accent}, {u"42", R::textTertiary}}},
        {"exact ranges after an emoji and a CRLF",
         L::json,
         u"\U0001F600\r\n{\"k\": 7}",
         {{u"\"k\"", R::accent}, {u"7", R::textTertiary}, {u"\r\n{", R::textPrimary}}},
    };
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf16(c.text);
        const std::vector<TextColourRun> runs = H::highlight(text, c.language);
        // Coverage comes first, because the role checks below look at single pieces and would miss
        // a gap between them.
        expectCoverage(text, runs);
        for (const Expectation& e : c.expected) {
            SCOPED_TRACE(QString::fromUtf16(e.piece).toStdString());
            EXPECT_EQ(roleOf(text, runs, QString::fromUtf16(e.piece), e.after), e.role);
        }
    }
}

// Compares whole runs and not just roles, which also shows that neighbouring units of one role are
// joined: emoji, CR, LF and the brace make one run of 2 + 1 + 1 + 1 = 5 units.
TEST(TextPreviewSyntaxHighlighter, ExactRangesAfterAnEmojiAndCrlf) {
    const QString text = QString::fromUtf16(u"\U0001F600\r\n{\"k\": 7}");
    const std::vector<TextColourRun> expected{
        {.start = 0, .length = 5, .role = R::textPrimary},    // emoji (2), CR LF, "{"
        {.start = 5, .length = 3, .role = R::accent},         // "k"
        {.start = 8, .length = 2, .role = R::textPrimary},    // ": "
        {.start = 10, .length = 1, .role = R::textTertiary},  // 7
        {.start = 11, .length = 1, .role = R::textPrimary},   // }
    };
    EXPECT_EQ(H::highlight(text, L::json), expected);
}

// Text without rules still gets a run, so that it is covered like any other. An empty text gets no
// run at all, not one of length 0.
TEST(TextPreviewSyntaxHighlighter, AutoAndPlainTextGiveOnePrimaryRun) {
    const QString text = QStringLiteral("let x = \"y\" // 42");
    const std::vector<TextColourRun> one{{.start = 0, .length = text.size(), .role = R::textPrimary}};
    EXPECT_EQ(H::highlight(text, L::automatic), one);
    EXPECT_EQ(H::highlight(text, L::plainText), one);
    EXPECT_EQ(H::plain(text), one);
    EXPECT_TRUE(H::highlight(QString(), L::swift).empty());
}

TEST(TextPreviewSyntaxHighlighter, EveryPatternCompilesAndTheCacheStaysSmall) {
    // Keyed by pattern and case flag together: a pattern shared by several languages counts once,
    // but the same pattern with another flag needs its own compiled form and counts again.
    std::set<std::pair<QString, bool>> keys;
    for (const L language : allTextPreviewLanguages) {
        for (const TextHighlightRule& rule : H::rules(language)) {
            SCOPED_TRACE(rule.pattern.toStdString());
            EXPECT_TRUE(RegexPattern(rule.pattern, rule.caseInsensitive ? RegexCase::insensitive : RegexCase::sensitive)
                            .isValid());
            keys.insert({rule.pattern, rule.caseInsensitive});
        }
    }
    // Changes whenever a rule adds or drops a distinct pair; the bound on the cache below has to
    // move with it.
    EXPECT_EQ(keys.size(), 62u);
    const QString sample = QStringLiteral("def f(x): return \"a\" + 'b' // 1 /* 2 */ # 3\n<a b=\"c\">");
    for (const L language : allTextPreviewLanguages) H::highlight(sample, language);
    // An upper bound and not an equality, since rules found by a scan need no compiled pattern.
    EXPECT_LE(H::regexCacheSize(), 62u);

    // Taken after each language has run once. The second pass calls H::highlight twice per
    // language and must find what it needs in the cache, so the count may not grow.
    const std::size_t compiled = H::regexCompileCount();
    for (const L language : allTextPreviewLanguages) {
        EXPECT_EQ(H::highlight(sample, language), H::highlight(sample, language));
    }
    EXPECT_EQ(H::regexCompileCount(), compiled);
}

// Guards the lists against lost or doubled words. The number of words is read from the pattern
// itself, so adding a keyword or a rule means changing the matching figure here.
TEST(TextPreviewSyntaxHighlighter, KeywordListsHaveTheirLengths) {
    const std::pair<L, int> counts[] = {{L::shell, 10},  {L::sql, 30},  {L::javascript, 24}, {L::typescript, 32},
                                        {L::python, 19}, {L::ruby, 29}, {L::php, 32},        {L::swift, 36},
                                        {L::c, 37},      {L::cpp, 86},  {L::csharp, 41},     {L::java, 54},
                                        {L::kotlin, 44}, {L::go, 26},   {L::rust, 37}};
    // Counts all rules of a language, not only its keyword rule.
    const std::pair<L, int> ruleCounts[] = {
        {L::json, 4},   {L::xml, 4},        {L::yaml, 8},       {L::toml, 9},   {L::markdown, 4}, {L::shell, 5},
        {L::sql, 5},    {L::javascript, 7}, {L::typescript, 7}, {L::python, 7}, {L::ruby, 6},     {L::php, 9},
        {L::swift, 6},  {L::objectiveC, 9}, {L::c, 7},          {L::cpp, 8},    {L::csharp, 8},   {L::java, 7},
        {L::kotlin, 8}, {L::go, 7},         {L::rust, 9}};
    for (const auto& [language, count] : ruleCounts) EXPECT_EQ(H::rules(language).size(), std::size_t(count));
    for (const auto& [language, count] : counts) {
        SCOPED_TRACE(rawValue(language).toStdString());
        // Stays 0 when no rule looks like a keyword list, which then fails the comparison.
        int found = 0;
        for (const TextHighlightRule& rule : H::rules(language)) {
            // A keyword rule is known by its form alone: it starts with \b( and ends with )\b.
            if (!rule.pattern.startsWith(QStringLiteral(R"(\b()")) || !rule.pattern.endsWith(QStringLiteral(R"()\b)")))
                continue;
            // Words are one more than the bars between them, so nine bars make the 10 of shell.
            // Shorter alternatives are passed over, and if several rules qualify the last one
            // counts.
            if (rule.pattern.count(u'|') + 1 >= 10) found = int(rule.pattern.count(u'|')) + 1;
        }
        EXPECT_EQ(found, count);
    }
}

// Eight threads highlight the same text at once, and each result must equal the one made
// beforehand on the test's own thread.
TEST(TextPreviewSyntaxHighlighter, ThreadsGiveIdenticalRuns) {
    const QString text = QStringLiteral("fn main() { let s = \"x\"; // 1\n println!(\"{}\", 0x1F); }\n").repeated(200);
    const std::vector<TextColourRun> expected = H::highlight(text, L::rust);
    // Sized before the threads start, so each writes to its own element and the vector never moves
    // under them.
    std::vector<std::vector<TextColourRun>> results(8);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop changes it while threads already run; the
    // rest is captured by reference and outlives them thanks to the joins below.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = H::highlight(text, i % 2 ? L::rust : L::rust); });
    // The results may be read only after these joins.
    for (std::thread& t : threads) t.join();
    for (const auto& runs : results) EXPECT_EQ(runs, expected);
}

// Every rule of language applied by the regex engine alone, in order; none
// when a search was abandoned.
std::optional<std::vector<R>> engineRoles(const QString& text, L language) {
    // One role per UTF-16 unit, starting as primary, the colour of units that no rule touches.
    std::vector<R> roles(static_cast<std::size_t>(text.size()), R::textPrimary);
    for (const TextHighlightRule& rule : H::rules(language)) {
        const RegexPattern pattern(rule.pattern, rule.caseInsensitive ? RegexCase::insensitive : RegexCase::sensitive);
        const auto matches = regexMatches(pattern, text);
        // Kept apart from a search without matches, which is an empty list: the reference would be
        // incomplete, so the test stops on it.
        if (!matches) return std::nullopt;
        // Overwrites what earlier rules left, which is what makes the last matching rule win. The
        // end of a match is excluded.
        for (const RegexRange& m : *matches) std::fill(roles.begin() + m.start, roles.begin() + m.end, rule.role);
    }
    return roles;
}

// Spreads runs out to one role per unit, so that two results compare equal however their runs are
// cut. A unit without a run reads as primary here, so gaps are left to expectCoverage.
std::vector<R> rolesOf(const QString& text, const std::vector<TextColourRun>& runs) {
    std::vector<R> roles(static_cast<std::size_t>(text.size()), R::textPrimary);
    for (const TextColourRun& run : runs)
        std::fill(roles.begin() + run.start, roles.begin() + run.start + run.length, run.role);
    return roles;
}

// Comments, triple quotes and fences are found by a scan, not by the engine:
// the same colours on their edge cases.
TEST(TextPreviewSyntaxHighlighter, DelimitedRulesColourAsTheEngineWould) {
    const std::pair<L, const char16_t*> cases[] = {
        {L::c, u"/**/ a /*/ b */ c"},
        {L::c, u"x /* one */ y /* two"},
        {L::c, u"/* /* nested */ */ int k = 1;"},
        {L::c, u"/*\r\n\U0001F600 */ 7 /**/*/"},
        {L::javascript, u"\"a /* b\" /* \"c\" */ 'd'"},
        {L::python, u"\"\"\"\"\"\"\" x ''' y '''' z \"\"\""},
        {L::toml, u"a = \"\"\"\n1\n\"\"\" # c\nb = '''' '''"},
        {L::kotlin, u"val s = \"\"\"\"\"\"\"\"\" /* */"},
        {L::xml, u"<!--><a/><!---->-->< !-- <!-- x --->"},
        {L::markdown, u"```a``` b ```\n# h\n````"},
        {L::sql, u"select /* a */ 1 /* b"},
    };
    for (const auto& [language, raw] : cases) {
        const QString text = QString::fromUtf16(raw);
        SCOPED_TRACE(text.toStdString());
        const auto expected = engineRoles(text, language);
        // Without a reference there is nothing to compare, and reading the empty optional below
        // would be undefined.
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(rolesOf(text, H::highlight(text, language)), *expected);
    }
}

// Each text starts with a short piece of ordinary code and goes on with about 256K units that open
// something and never close it, or with blanks alone. The runs must still cover everything, and
// the keyword and the number in front must keep their colours.
TEST(TextPreviewSyntaxHighlighter, HostileTextsLeaveTheOtherRulesColours) {
    constexpr qsizetype k256K = 256 * 1024;
    // Stands first, so that roleOf, which takes the first occurrence, finds "int" and "42" here
    // and not in the long tail.
    const QString head = QStringLiteral("int x = 42; ");
    const QString cases[] = {
        QStringLiteral("/* ").repeated(k256K / 3),
        QStringLiteral("[") + QString(k256K, u'a'),
        QStringLiteral("\"") + QString(k256K, u'x'),
        QString(k256K, u' '),
    };
    for (const QString& hostile : cases) {
        const QString text = head + hostile;
        const std::vector<TextColourRun> runs = H::highlight(text, L::c);
        expectCoverage(text, runs);
        EXPECT_EQ(roleOf(text, runs, QStringLiteral("int")), R::accent);
        EXPECT_EQ(roleOf(text, runs, QStringLiteral("42")), R::textTertiary);
    }
}

}  // namespace
}  // namespace kavra
