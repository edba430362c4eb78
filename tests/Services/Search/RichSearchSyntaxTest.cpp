/*
 * Reads rich queries in three ways and checks that they agree on what an application token is. One
 * function finds the pieces to colour, one finds the application token still being typed at the
 * end of the query, and one writes a token for a given name. The last test feeds written tokens to
 * the lexer and to the active-token check, so quoting and reading must change together. The
 * functions work on their arguments alone, and ranges are location and length in the query.
 */
#include "Services/Search/RichSearchLexer.h"
#include "Services/Search/RichSearchSyntax.h"

#include <gtest/gtest.h>

using namespace kavra;

namespace {

QString utf16(const char16_t* text) { return QString::fromUtf16(text); }

constexpr auto kAnd = RichSearchSyntaxTokenKind::logicalAnd;
constexpr auto kOr = RichSearchSyntaxTokenKind::logicalOr;
constexpr auto kAppToken = RichSearchSyntaxTokenKind::appToken;
constexpr auto kQuoted = RichSearchSyntaxTokenKind::quotedText;

}  // namespace

TEST(RichSearchSyntax, ColouredTokens) {
    // A token's range includes its @ and quotes, so @"Daily Notes" has 14 units, and an unclosed
    // one runs to the end of the query. An escaped quote does not close the text. A quote inside a
    // word opens nothing: a"or" yields no token, only the "and" after it. U+00A0 separates words,
    // U+200B does not.
    struct Case {
        const char16_t* query;
        QList<RichSearchSyntaxToken> tokens;
    };
    const Case cases[] = {
        {u"", {}},
        {u"  \u3000", {}},
        {u"foo and bar or baz", {{kAnd, {4, 3}}, {kOr, {12, 2}}}},
        {u"AND Or", {{kAnd, {0, 3}}, {kOr, {4, 2}}}},
        {u"@notes today", {{kAppToken, {0, 6}}}},
        {u"@", {{kAppToken, {0, 1}}}},
        {u"@ x", {{kAppToken, {0, 1}}}},
        {u"foo @", {{kAppToken, {4, 1}}}},
        {u"@\"Daily Notes\" x", {{kAppToken, {0, 14}}}},
        {u"@\"Daily Notes", {{kAppToken, {0, 13}}}},
        {u"\"a b\" or", {{kQuoted, {0, 5}}, {kOr, {6, 2}}}},
        {u"\"or\"", {{kQuoted, {0, 4}}}},
        {u"x \"abc", {{kQuoted, {2, 4}}}},
        {u"\"a\\\"b\" c", {{kQuoted, {0, 6}}}},
        {u"\"\"", {{kQuoted, {0, 2}}}},
        {u"a\"or\" and", {{kAnd, {6, 3}}}},
        // Positions are UTF-16 units: the emoji takes two, the accented e two.
        {u"\U0001F600 and e\u0301 or", {{kAnd, {3, 3}}, {kOr, {10, 2}}}},
        {u"a\u00A0or", {{kOr, {2, 2}}}},
        {u"a\u200Bor", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(richSearchSyntaxTokens(utf16(c.query)), c.tokens) << QString(utf16(c.query)).toStdString();
}

TEST(RichSearchSyntax, ActiveApplicationToken) {
    // A token is active while the query's end still belongs to it. A space ends a bare name but
    // not an open quote; a closing quote does. The range covers everything typed, whereas the text
    // is unescaped, trimmed and lower-cased: in the row with padding, 13 units give "daily no".
    struct Case {
        const char16_t* query;
        std::optional<RichSearchActiveAppToken> token;
    };
    const Case cases[] = {
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"@", RichSearchActiveAppToken{{0, 1}, {}}},
        {u"foo @", RichSearchActiveAppToken{{4, 1}, {}}},
        {u"@No", RichSearchActiveAppToken{{0, 3}, utf16(u"no")}},
        {u"@No ", std::nullopt},
        {u"@ ", std::nullopt},
        {u"@notes today", std::nullopt},
        {u"@\"Daily No", RichSearchActiveAppToken{{0, 10}, utf16(u"daily no")}},
        {u"x @\"  Daily No ", RichSearchActiveAppToken{{2, 13}, utf16(u"daily no")}},
        {u"@\"A\\\"B", RichSearchActiveAppToken{{0, 6}, utf16(u"a\"b")}},
        {u"@\"Daily No\"", std::nullopt},
        {u"foo \"bar", std::nullopt},
        {u"@x foo", std::nullopt},
        {u"foo @\U0001F600", RichSearchActiveAppToken{{4, 3}, utf16(u"\U0001F600")}},
    };
    for (const Case& c : cases) EXPECT_EQ(activeRichAppToken(utf16(c.query)), c.token) << QString(utf16(c.query)).toStdString();
}

TEST(RichSearchSyntax, MakeApplicationToken) {
    // Quotes are needed for a name with whitespace, a quote or a backslash, and for "or" and "and"
    // in any case. Inside them a backslash is doubled and a quote gets one in front. Names are
    // trimmed first, and a blank one leaves a bare @.
    struct Case {
        const char16_t* name;
        const char16_t* token;
    };
    const Case cases[] = {
        {u"Notes", u"@Notes"},
        {u"Daily Notes", u"@\"Daily Notes\""},
        {u"Or", u"@\"Or\""},
        {u"AND", u"@\"AND\""},
        {u"  Notes \t", u"@Notes"},
        {u"", u"@"},
        {u"  ", u"@"},
        {u"My \"App\"", u"@\"My \\\"App\\\"\""},
        {u"C:\\x", u"@\"C:\\\\x\""},
        {u"a\\\"b", u"@\"a\\\\\\\"b\""},
        {u"A\u00A0B", u"@\"A\u00A0B\""},
        {u"A\u200BB", u"@A\u200BB"},
        {u"Café", u"@Café"},
    };
    for (const Case& c : cases) EXPECT_EQ(makeRichAppToken(utf16(c.name)), utf16(c.token));
}

// Read back by the lexer, the token is exactly one application term, even
// between other words.
TEST(RichSearchSyntax, ApplicationTokenRoundTrips) {
    using search_detail::parseRichSearchLexemes;
    using search_detail::RichSearchLexeme;
    using Kind = RichSearchLexeme::Kind;
    const char16_t* names[] = {
        u"Notes",    u"Daily Notes",   u"Or",       u"AND",       u"and or",           u"My \"App\"",
        u"\"quoted", u"C:\\Tools\\",   u"\\",       u"\\\"",      u"a\\\"b\\\\\"c",    u"  Padded Name  ",
        u"Café Olé", u"İstanbul Maps", u"A\u00A0B", u"Tab\tName", u"\U0001F600 Emoji", u"@weird",
    };
    for (const char16_t* raw : names) {
        const QString name = utf16(raw);
        const QString token = makeRichAppToken(name);
        SCOPED_TRACE(token.toStdString());
        // The lexer returns normalized terms, so the expected name goes through the same
        // normalization, which covers the padding and letters such as İ.
        const RichSearchLexeme app{Kind::app, search_detail::normalizedTerm(name), {}};
        EXPECT_EQ(parseRichSearchLexemes(token), std::vector<RichSearchLexeme>{app});
        // The words around the token show a badly escaped name: a quote left open would swallow
        // "bar", and one closed too early would add a term.
        const std::vector<RichSearchLexeme> between{{Kind::text, utf16(u"foo"), {}}, app, {Kind::text, utf16(u"bar"), {}}};
        EXPECT_EQ(parseRichSearchLexemes(QStringLiteral("foo ") + token + QStringLiteral(" bar")), between);
        // A quote in a name forces quoting, so a token ends with one only when it is quoted and
        // closed. A bare token at the end could still be continued and stays active.
        EXPECT_EQ(activeRichAppToken(token).has_value(), !token.endsWith(u'"'));
    }
}
