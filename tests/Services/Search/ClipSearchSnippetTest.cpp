/*
 * Turns a found item into a short highlighted excerpt and checks each stage as well as the whole.
 * A source text is picked from the item, its whitespace is collapsed, the query's matches are
 * located and merged, and a window is cut around a match, with highlights given as positions in
 * the final text. Finished snippets go into a static cache shared by all callers, so the tests
 * that build snippets use a fixture that empties it first. The tests of matching and windows call
 * the helpers directly and need no such reset.
 */
#include "Services/Search/ClipSearchSnippet.h"
#include "Services/Search/CollatedSearch.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kavra;

namespace {

using Builder = ClipSearchSnippetBuilder;
using Ranges = QList<SearchTextRange>;
constexpr auto kRich = SearchExperienceMode::rich;
constexpr auto kPlain = SearchExperienceMode::plain;

QString fromUtf16(const char16_t* text) { return QString::fromUtf16(text); }

ClipListItem textItem(qint64 id, const QString& text) {
    // Different ids also give different content ids, so such items never share a cache entry.
    // Using one id again with another text is how the tests below provoke a stale hit.
    ClipListItem item;
    item.id = id;
    item.contentId = id * 10;
    item.displayTitle = text.left(40);
    item.textContent = text;
    return item;
}

std::optional<ClipSearchSnippet> snippetOf(const ClipListItem& item, const QString& query,
                                           SearchExperienceMode mode = kPlain, std::uint64_t generation = 1) {
    return Builder::snippet(item, query, mode, Builder::kMaxLength, Builder::kContextLeading, Builder::kContextTrailing,
                            generation);
}

// 1000 units of filler with "needle" placed at `at`.
QString longText(qsizetype at) {
    // Six units replace six, so the length stays 1000 as long as `at` is at most 994. The spaces
    // are single and none is at either end, so collapsing whitespace moves nothing and positions
    // in this text can be used directly in the expectations.
    QString text(1000, u'x');
    for (qsizetype i = 10; i < text.size(); i += 11) text[i] = u' ';
    text.replace(at, 6, QStringLiteral("needle"));
    return text;
}

}  // namespace

class SnippetTest : public ::testing::Test {
protected:
    // The cache outlives a test, so entries left by an earlier one would change the counts below
    // or answer for an item with the same id.
    void SetUp() override { Builder::invalidateAll(); }
};

TEST(SnippetMatching, IgnoresCaseAndDiacriticsWithRangesInTheText) {
    // Ranges are location and length in UTF-16 units of the text, not of the keyword: "cafe" marks
    // five units when the accent is a separate code point, and an emoji in front moves the match
    // to 2. Touching or overlapping hits become one range, as "abc" and "bcd" in "abcd" give {0,
    // 4}. Keywords are trimmed, and those left empty match nothing.
    struct Case {
        const char16_t* text;
        QStringList keywords;
        Ranges ranges;
    };
    const Case cases[] = {
        {u"Café", {"cafe"}, {{0, 4}}},
        {u"CAFE", {"cafe"}, {{0, 4}}},
        {u"Cafe\u0301", {"cafe"}, {{0, 5}}},
        {u"x Cafe\u0301 caf\u00E9!", {"CAFÉ"}, {{2, 5}, {8, 4}}},
        {u"\U0001F600cafe", {"cafe"}, {{2, 4}}},
        {u"aaaa", {"aa"}, {{0, 4}}},
        {u"abcd", {"abc", "bcd"}, {{0, 4}}},
        {u"ab ab", {"ab", "ab"}, {{0, 2}, {3, 2}}},
        {u"word or", {"or"}, {{1, 2}, {5, 2}}},
        {u"abc", {" ", "", " b "}, {{1, 1}}},
        {u"", {"a"}, {}},
        {u"abc", {}, {}},
        {u"abc", {"\u200B"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Builder::ranges(fromUtf16(c.text), c.keywords), c.ranges) << fromUtf16(c.text).toStdString();
    // Operator words are syntax: the "or" inside "word" or "for" is never marked.
    struct RichCase {
        const char16_t* text;
        const char16_t* query;
        Ranges ranges;
    };
    // A query made of an operator alone marks nothing, but in quotes the same word is ordinary
    // text: "or" in "for or" is then found at 1, inside "for", and at 4.
    const RichCase richCases[] = {
        {u"foo word bar", u"foo or bar", {{0, 3}, {9, 3}}},
        {u"brown fox for budget", u"brown OR budget", {{0, 5}, {14, 6}}},
        {u"band and more", u"band AND more", {{0, 4}, {9, 4}}},
        {u"or and", u"or", {}},
        {u"for or", u"\"or\"", {{1, 2}, {4, 2}}},
    };
    for (const RichCase& c : richCases)
        EXPECT_EQ(Builder::ranges(fromUtf16(c.text), fromUtf16(c.query), kRich), c.ranges) << fromUtf16(c.query).toStdString();
    // A one-letter plain query marks nothing, although the keyword list above accepts " b ". The
    // limit belongs to reading the query, not to the matching.
    EXPECT_EQ(Builder::ranges(fromUtf16(u"a ab"), fromUtf16(u"a"), kPlain), Ranges{});
}

// Printable ASCII takes a literal case-insensitive search; it must find what
// the collation search finds.
TEST(SnippetMatching, AsciiShortcutAgreesWithCollation) {
    const QString texts[] = {
        "Hello, World! hello-world HELLO_world",
        "aAaAa a-a a_a a'a a\"a [a] {A} ~a~ `a` 0a0 a.a.a",
        "The Quick brown fox; the quick BROWN fox?",
        "  !\"#$%&'()*+,-./0123456789:;<=>?@ABCXYZ[\\]^_`abcxyz{|}~",
    };
    // The signs next to the letters in ASCII matter here: [ and { differ by the same bit as a and
    // A, so a careless case fold would let "[A]" match "{A}" in the second text. Keywords such as
    // "a-a" and "a_a" would reveal a search that skips punctuation.
    const QString keywords[] = {"hello", "o, w", "aa", "a-a", "a_a",  "A'A",   "[A]", "the quick",
                                "~",     "`",    "?",  "0a",  "\\]^", "z{|}~", "@abc"};
    for (const QString& text : texts) {
        for (const QString& keyword : keywords) {
            Ranges shortcut;
            Ranges collated;
            // Both functions append to the list they are given, so each pair starts with two empty
            // ones. The results are compared unmerged, which means order and the handling of
            // repeated hits must agree too.
            search_detail::appendCollatedMatches(text, keyword, shortcut);
            search_detail::appendCollatedMatchesWithIcu(text, keyword, collated);
            EXPECT_EQ(shortcut, collated) << text.toStdString() << " / " << keyword.toStdString();
        }
    }
}

TEST(SnippetMatching, MergeOverlappingRanges) {
    // Input may be unsorted. {0, 3} and {3, 1} touch and become {0, 4}; {5, 2} and {6, 4} overlap
    // and become {5, 5}; the free unit at 4 keeps the two apart. The empty range and the one with
    // a negative start add nothing to the result.
    EXPECT_EQ(Builder::mergeOverlappingRanges({{5, 2}, {0, 3}, {3, 1}, {9, 0}, {-1, 4}, {6, 4}}),
              (Ranges{{0, 4}, {5, 5}}));
    EXPECT_EQ(Builder::mergeOverlappingRanges({{2, 1}, {2, 5}, {0, 1}}), (Ranges{{0, 1}, {2, 5}}));
    EXPECT_EQ(Builder::mergeOverlappingRanges({}), Ranges{});
}

TEST(SnippetMatching, CollapseWhitespace) {
    EXPECT_EQ(Builder::collapseWhitespace(fromUtf16(u"  Hello \t\r\n World\u00A0\u3000!\u2028")), fromUtf16(u"Hello World !"));
    // The zero width space and the vertical tab are kept. QString::simplified() would turn the
    // vertical tab into a space, so it cannot stand in for this function.
    EXPECT_EQ(Builder::collapseWhitespace(fromUtf16(u"a\u200Bb\u000Bc")), fromUtf16(u"a\u200Bb\u000Bc"));
    EXPECT_EQ(Builder::collapseWhitespace(fromUtf16(u" \n\t ")), QString());
}

TEST(SnippetWindow, Bounds) {
    // With a limit of 220, an anchor at 500 starts the window at 420, which is the 70 units of
    // leading context plus half of the 20 left over from 220 - 70 - 130. Near the end the window
    // slides back to keep its full length, so 990 and even 5000 give 1000 - 220 = 780. No anchor
    // means the start of the text. A limit of 10 still yields 80 units.
    struct Case {
        qsizetype length;
        std::optional<qsizetype> anchor;
        int maxLength;
        SearchTextRange range;
        bool cutAtStart;
        bool cutAtEnd;
    };
    const Case cases[] = {
        {0, 0, 220, {0, 0}, false, false},
        {1000, 0, 220, {0, 220}, false, true},
        {1000, std::nullopt, 220, {0, 220}, false, true},
        {1000, 500, 220, {420, 220}, true, true},
        {1000, 990, 220, {780, 220}, true, false},
        {1000, 5000, 220, {780, 220}, true, false},
        {1000, 30, 220, {0, 220}, false, true},
        {220, 200, 220, {0, 220}, false, false},
        {221, 0, 220, {0, 220}, false, true},
        {80, 70, 10, {0, 80}, false, false},
        {200, 100, 10, {30, 80}, true, true},
    };
    for (const Case& c : cases) {
        const QString text(c.length, u'a');
        const auto window = Builder::makeWindow(text, c.anchor, c.maxLength, 70, 130);
        SCOPED_TRACE(c.length);
        EXPECT_EQ(window.range, c.range);
        EXPECT_EQ(window.text, text.mid(c.range.location, c.range.length));
        EXPECT_EQ(window.cutAtStart, c.cutAtStart);
        EXPECT_EQ(window.cutAtEnd, c.cutAtEnd);
    }
}

TEST(SnippetWindow, NeverSplitsASurrogatePair) {
    QString text(1000, u'a');
    const QString emoji = fromUtf16(u"\U0001F600");
    text.replace(419, 2, emoji);  // the start cut (420) falls between its halves
    text.replace(639, 2, emoji);  // so does the end cut (640)
    const auto window = Builder::makeWindow(text, 500, 220, 70, 130);
    // Both cuts move inwards, the start from 420 to 421 and the end from 640 to 639, leaving 639 -
    // 421 = 218 units. A window may thus be shorter than the limit but does not exceed it.
    EXPECT_EQ(window.range, (SearchTextRange{421, 218}));
    EXPECT_FALSE(window.text.front().isLowSurrogate());
    EXPECT_FALSE(window.text.back().isHighSurrogate());
}

TEST_F(SnippetTest, CollapsedTextWithHighlights) {
    const auto snippet = snippetOf(textItem(1, fromUtf16(u"Hello  World")), fromUtf16(u" world "));
    ASSERT_TRUE(snippet);
    // Highlights refer to the collapsed text: "World" is at 6 here, while in the item's text, with
    // two spaces, it is at 7.
    EXPECT_EQ(*snippet, (ClipSearchSnippet{fromUtf16(u"Hello World"), {{6, 5}}, ClipSearchSnippetSource::text, 1}));

    const auto rich = snippetOf(textItem(2, fromUtf16(u"foo word\nbar")), fromUtf16(u"foo or bar"), kRich);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->highlightedRanges, (Ranges{{0, 3}, {9, 3}}));
    EXPECT_EQ(rich->totalMatchCount, 2);

    // A keyword written twice in the query must not count its matches twice.
    const auto twice = snippetOf(textItem(3, fromUtf16(u"foo bar foo")), fromUtf16(u"foo foo"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->totalMatchCount, 2);

    // No snippet at all is the answer for a blank query, a query too short to mark anything, and a
    // text without a match.
    EXPECT_FALSE(snippetOf(textItem(4, fromUtf16(u"abc")), fromUtf16(u" \u3000")));
    EXPECT_FALSE(snippetOf(textItem(5, fromUtf16(u"a ab")), fromUtf16(u"a")));
    EXPECT_FALSE(snippetOf(textItem(6, fromUtf16(u"abc")), fromUtf16(u"xyz")));
}

TEST_F(SnippetTest, WindowsOfALongText) {
    struct Case {
        qsizetype at;
        QString prefix;
        QString suffix;
        qsizetype highlight;
    };
    // The dots are part of the snippet and push the highlight by 3. A match at 500 lies 80 units
    // into a window that starts at 420; one at 984 lies 204 units into the last window, which
    // starts at 780, hence 220 - 16.
    const Case cases[] = {
        {0, "", "...", 0},
        {500, "...", "...", 3 + 80},
        {990 - 6, "...", "", 3 + 220 - 16},
    };
    for (const Case& c : cases) {
        const QString text = longText(c.at);
        const auto snippet = snippetOf(textItem(10 + c.at, text), "NEEDLE");
        ASSERT_TRUE(snippet);
        SCOPED_TRACE(c.at);
        // The dots come on top of the 220 units, so a snippet cut at both ends has 226.
        EXPECT_EQ(snippet->text.size(), 220 + c.prefix.size() + c.suffix.size());
        EXPECT_TRUE(snippet->text.startsWith(c.prefix));
        EXPECT_TRUE(snippet->text.endsWith(c.suffix));
        EXPECT_EQ(snippet->highlightedRanges, (Ranges{{c.highlight, 6}}));
        EXPECT_EQ(snippet->text.mid(c.highlight, 6), QStringLiteral("needle"));
    }
}

TEST_F(SnippetTest, PartlyVisibleAndHiddenMatchesAreCountedOnly) {
    QString text = longText(0);
    text.replace(217, 6, QStringLiteral("needle"));  // straddles the window's end at 220
    text.replace(900, 6, QStringLiteral("needle"));  // outside the window
    const auto snippet = snippetOf(textItem(20, text), "needle");
    ASSERT_TRUE(snippet);
    // The second match covers 217 to 223 and is clipped at 220, leaving three units to mark. The
    // total still counts it, and the one at 900 as well.
    EXPECT_EQ(snippet->highlightedRanges, (Ranges{{0, 6}, {217, 3}}));
    EXPECT_EQ(snippet->totalMatchCount, 3);
}

TEST_F(SnippetTest, EmojiAtTheCutIsNotSplit) {
    QString text = longText(500);
    text.replace(419, 2, fromUtf16(u"\U0001F600"));  // the window of a match at 500 starts at 420
    const auto snippet = snippetOf(textItem(21, text), "needle");
    ASSERT_TRUE(snippet);
    EXPECT_TRUE(snippet->text.startsWith(QStringLiteral("...")));
    // Index 3 is the first unit after the dots. The start moves to 421 here, so the match is found
    // through its reported range and not at a fixed position.
    EXPECT_FALSE(snippet->text.at(3).isLowSurrogate());
    EXPECT_EQ(snippet->text.mid(snippet->highlightedRanges.first().location, 6), QStringLiteral("needle"));
}

TEST_F(SnippetTest, SourceChoice) {
    // For a file, the trimmed title and subtitle are joined and win over the text content.
    // "report" is then counted twice, once in the name and once in the folder.
    ClipListItem file;
    file.isFile = true;
    file.displayTitle = " report.pdf ";
    file.displaySubtitle = "  /home/me/Report Drafts ";
    file.textContent = "report inside the text";
    EXPECT_EQ(Builder::selectSource(file).text, QStringLiteral("report.pdf /home/me/Report Drafts"));
    EXPECT_EQ(Builder::selectSource(file).source, ClipSearchSnippetSource::file);
    const auto fileSnippet = snippetOf(file, "report");
    ASSERT_TRUE(fileSnippet);
    EXPECT_EQ(fileSnippet->source, ClipSearchSnippetSource::file);
    EXPECT_EQ(fileSnippet->totalMatchCount, 2);

    // With a blank title and no subtitle there is nothing to join, so the choice falls through to
    // the text content.
    file.displayTitle = " ";
    file.displaySubtitle = std::nullopt;
    EXPECT_EQ(Builder::selectSource(file).source, ClipSearchSnippetSource::text);

    // Blank text is passed over for the trimmed OCR text, and without that the title is the last
    // resort.
    ClipListItem image;
    image.hasImage = true;
    image.displayTitle = "Image 800x600";
    image.textContent = " \n";
    image.ocrText = " Total due ";
    EXPECT_EQ(Builder::selectSource(image).text, QStringLiteral("Total due"));
    EXPECT_EQ(Builder::selectSource(image).source, ClipSearchSnippetSource::ocr);
    image.ocrText = std::nullopt;
    EXPECT_EQ(Builder::selectSource(image).text, QStringLiteral("Image 800x600"));
    EXPECT_EQ(Builder::selectSource(image).source, ClipSearchSnippetSource::title);

    // Raw values must survive the round trip, and reading them is case-sensitive: "Text" is not
    // "text".
    for (auto source : {ClipSearchSnippetSource::text, ClipSearchSnippetSource::ocr, ClipSearchSnippetSource::file,
                        ClipSearchSnippetSource::title})
        EXPECT_EQ(clipSearchSnippetSourceFromRaw(rawValue(source)), source);
    EXPECT_FALSE(clipSearchSnippetSourceFromRaw("Text"));
}

TEST_F(SnippetTest, CacheKeysSeparateHydrationModeAndStore) {
    // The key starts with the generation and holds everything that can alter a snippet except the
    // item's text itself. A changed text under the same ids therefore needs a new generation,
    // another hydration state or a cleared cache.
    EXPECT_EQ(Builder::snippetCacheKey(12, 345, true, "foo", kRich, ClipSearchSnippetSource::text, 220, 70, 130, 7),
              QStringLiteral("7|12|345|1|220,70,130|foo|rich|text"));

    ClipListItem item = textItem(30, "alpha beta");
    ASSERT_TRUE(snippetOf(item, "alpha"));
    EXPECT_EQ(Builder::cachedSnippetCount(), 1);
    ASSERT_TRUE(snippetOf(item, "ALPHA"));  // same normalized query
    EXPECT_EQ(Builder::cachedSnippetCount(), 1);
    // The text of an item may differ once it is fully loaded, so the flag gets an entry of its
    // own. Rich mode adds another, which makes three.
    item.isFullyHydrated = true;
    ASSERT_TRUE(snippetOf(item, "alpha"));
    ASSERT_TRUE(snippetOf(item, "alpha", kRich));
    EXPECT_EQ(Builder::cachedSnippetCount(), 3);

    // Nothing to show costs no entry.
    EXPECT_FALSE(snippetOf(textItem(31, " \t "), "alpha"));
    EXPECT_FALSE(snippetOf(item, "gamma"));
    EXPECT_EQ(Builder::cachedSnippetCount(), 3);
}

// A new store reuses ids: a row of the new store must not get the snippet of
// the erased row that had the same ids.
TEST_F(SnippetTest, NewStoreDoesNotSeeTheOldStoresSnippets) {
    const auto before = snippetOf(textItem(40, "secret password here"), "here", kPlain, 1);
    ASSERT_TRUE(before);
    const auto afterReset = snippetOf(textItem(40, "shopping list here"), "here", kPlain, 2);
    ASSERT_TRUE(afterReset);
    EXPECT_EQ(afterReset->text, QStringLiteral("shopping list here"));

    // Ids, query and generation are repeated on purpose: without the clearing, the last call would
    // get "shopping list here" back.
    Builder::invalidateAll();
    EXPECT_EQ(Builder::cachedSnippetCount(), 0);
    const auto sameGeneration = snippetOf(textItem(40, "other words here"), "here", kPlain, 2);
    ASSERT_TRUE(sameGeneration);
    EXPECT_EQ(sameGeneration->text, QStringLiteral("other words here"));
}

TEST_F(SnippetTest, CacheKeepsAtMost5000Entries) {
    // All 5100 ids are distinct, so the cache has to drop 100 entries on the way. Which ones go is
    // not fixed here.
    for (qint64 id = 0; id < 5100; ++id) ASSERT_TRUE(snippetOf(textItem(id, "cached text"), "cached"));
    EXPECT_EQ(Builder::cachedSnippetCount(), 5000);
}

TEST_F(SnippetTest, ConcurrentCallersAgree) {
    std::vector<ClipListItem> items;
    for (qint64 id = 0; id < 200; ++id) items.push_back(textItem(id, longText(id * 4)));
    std::vector<std::optional<ClipSearchSnippet>> expected;
    for (const auto& item : items) expected.push_back(snippetOf(item, "needle", kPlain, 99));
    // The expected snippets were built on one thread and are now cached; clearing makes the
    // threads build them again instead of just reading them.
    Builder::invalidateAll();

    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop variable is captured by value because it changes while the threads start. The
        // rest is shared by reference, so the threads must be joined before this function returns.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Steps of two put threads 0 and 2 on the even items and 1 and 3 on the odd ones,
                // so two threads at a time ask for the same keys.
                for (size_t i = t; i < items.size(); i += 2) {
                    if (snippetOf(items[i], "needle", kPlain, 99) != expected[i]) ++mismatches;
                    // One thread empties the cache four times a round, at items 0, 50, 100 and
                    // 150, while the others read and fill it.
                    if (t == 0 && i % 50 == 0) Builder::invalidateAll();
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
}
