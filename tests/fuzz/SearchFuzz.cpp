// Drives the query tokenizer, the rich lexer, the plan builder, the query
// colouring and the snippet builder with arbitrary text. Beyond crashes and
// sanitizer reports it checks that every range lies inside its text, that
// plans are consistent, and that application tokens read back as the name.
#include "Services/Search/ClipSearchSnippet.h"
#include "Services/Search/CollatedSearch.h"
#include "Services/Search/RichSearchLexer.h"
#include "Services/Search/RichSearchSyntax.h"
#include "Services/Search/SearchQuery.h"

#include <unicode/uchar.h>

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kavra;

namespace {

// Aborts rather than returning a result, so the fuzzer records the input as a crash; the message
// names the property that broke, which the stack alone may not show.
void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "search fuzz: %s\n", what);
    std::abort();
}

// In order, non-empty, inside [0, size), disjoint (merged ranges do not even touch).
void checkRanges(const QList<SearchTextRange>& ranges, qsizetype size, const char* what, bool mayTouch = false) {
    // Starting at -1 lets a first range at 0 pass the strict test. After [0, 3), a range at 3
    // fails because 3 > 3 is false, unless mayTouch is set; a range at 2 fails either way.
    qsizetype previousEnd = -1;
    for (const SearchTextRange& range : ranges) {
        check(range.length >= 1 && range.location >= 0 && range.end() <= size, what);
        check(range.location > previousEnd || (mayTouch && range.location == previousEnd), what);
        previousEnd = range.end();
    }
}

// Offsets count UTF-16 units, so a cut can fall between the halves of one character. The two ends
// of the text never count as a split, and testing them first keeps both at() calls in bounds.
bool splitsSurrogatePair(const QString& text, qsizetype at) {
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

// D83D DE00 is a proper pair and gives false; the same units swapped are both lone, as neither has
// its partner on the right side.
bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())) return true;
        if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return true;
    }
    return false;
}

// Code points that join the character before them; with one of these next to
// an inserted quote or backslash no written form can read back the same.
bool joinsNeighbours(const QString& name) {
    // toUcs4 combines surrogate pairs first, so the break property is looked up for whole code
    // points and not for halves.
    for (const char32_t cp : name.toUcs4()) {
        switch (u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
            case U_GCB_EXTEND:
            case U_GCB_ZWJ:
            case U_GCB_SPACING_MARK:
            case U_GCB_PREPEND: return true;
            default: break;
        }
    }
    return false;
}

// True for empty text as well. Tabs and line breaks lie below 0x20, so text holding them does not
// count.
bool isPrintableAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

// Raw mode takes the bytes as UTF-16 units in host order and drops an odd last byte: 5 bytes give
// 2 units. It copies with memcpy because data may not be aligned for 16-bit reads. Only this mode
// can yield lone surrogates, since fromUtf8 puts U+FFFD in place of invalid input.
QString decode(const std::uint8_t* data, std::size_t size, bool rawUtf16) {
    if (!rawUtf16) return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);
    return text;
}

// Uses one string in three ways: as a query to plan in each mode, as text to colour, and as an
// application name to write as a token and parse again.
void fuzzQuery(const QString& query) {
    for (const QString& keyword : parseKeywords(query)) check(!keyword.isEmpty(), "empty keyword");

    for (const SearchExperienceMode mode : allSearchExperienceModes) {
        const SearchQueryPlan plan = buildSearchQueryPlan(query, mode);
        check(plan.rawQuery == query, "raw query changed");
        check(plan.isEmpty() == plan.clauses.isEmpty(), "isEmpty");
        // The hint and a met requirement exclude each other, but both may be false.
        check(!(plan.shouldShowShortQueryHint && plan.meetsExecutionRequirement), "hint with requirement met");
        check(!plan.hasFTSTextTerms || plan.hasTextTerms, "full-text terms without text terms");
        // Blank queries and plain mode are left out, as the equality is only claimed for a rich
        // query with content. There, text terms that do not qualify for full-text search are not
        // enough on their own: an application filter or a full-text term has to be present.
        if (mode == SearchExperienceMode::rich && !trimForSearch(query).isEmpty())
            check(plan.meetsExecutionRequirement == (plan.hasAppFilters || plan.hasFTSTextTerms), "rich requirement");
        for (const SearchQueryClause& clause : plan.clauses) {
            check(!clause.textTerms.isEmpty() || !clause.appTerms.isEmpty(), "empty clause");
            for (const QString& term : clause.textTerms + clause.appTerms) check(!term.isEmpty(), "empty term");
        }
    }

    // Tokens may touch, hence the last argument, and gaps between them are allowed, but they may
    // not overlap or be empty.
    QList<SearchTextRange> tokenRanges;
    for (const RichSearchSyntaxToken& token : richSearchSyntaxTokens(query)) tokenRanges.append(token.range);
    checkRanges(tokenRanges, query.size(), "token range", true);
    for (const SearchTextRange& range : tokenRanges)
        check(!splitsSurrogatePair(query, range.location) && !splitsSurrogatePair(query, range.end()),
              "token splits a surrogate pair");

    // An active token has to reach the very end of the query, so one followed by further text must
    // not be reported here.
    if (const auto active = activeRichAppToken(query)) {
        check(active->range.location >= 0 && active->range.end() == query.size(), "active token range");
        check(query.at(active->range.location) == u'@', "active token start");
    }

    // The token is made from the untrimmed query but compared with the normalized trimmed name, so
    // makeRichAppToken has to deal with outer white space itself.
    const QString name = trimForSearch(query);
    const QString token = makeRichAppToken(query);
    const QString expected = search_detail::normalizedTerm(name);
    // Names that normalize to nothing, contain joining characters or hold lone surrogates are
    // exempt from the round trip.
    if (!expected.isEmpty() && !joinsNeighbours(name) && !hasLoneSurrogate(name)) {
        const auto lexemes = search_detail::parseRichSearchLexemes(token);
        // Exactly one lexeme must come back: a space or quote in the name that broke the token in
        // two would fail here. The size test comes first so that front() is not called on an empty
        // list.
        check(lexemes.size() == 1 && lexemes.front().kind == search_detail::RichSearchLexeme::Kind::app &&
                  lexemes.front().value == expected,
              "application token does not read back");
    }
}

// Bits of flags used here: 1 rich mode, 4 file, 8 subtitle, 16 text content, 32 OCR text. The
// entry point uses 2, 64 and 128, so a new option has no free bit left.
void fuzzSnippet(const QString& query, const QString& text, std::uint8_t flags, int maxLength, int leading,
                 int trailing) {
    const SearchExperienceMode mode = (flags & 1) ? SearchExperienceMode::rich : SearchExperienceMode::plain;
    // snippet() below receives the untrimmed query, so the later match count only agrees if it
    // arrives at these same keywords.
    const QStringList keywords = ClipSearchSnippetBuilder::highlightKeywords(trimForSearch(query), mode);
    checkRanges(ClipSearchSnippetBuilder::ranges(text, keywords), text.size(), "match range");
    // The literal shortcut for printable ASCII must find what collation finds.
    if (isPrintableAscii(text)) {
        // Both the text and the trimmed keyword must be printable ASCII for the comparison; the
        // ICU search is the reference result.
        for (const QString& keyword : keywords) {
            const QString trimmed = trimForSearch(keyword);
            if (!isPrintableAscii(trimmed)) continue;
            QList<SearchTextRange> shortcut;
            QList<SearchTextRange> collated;
            search_detail::appendCollatedMatches(text, trimmed, shortcut);
            search_detail::appendCollatedMatchesWithIcu(text, trimmed, collated);
            check(shortcut == collated, "ASCII shortcut differs from collation");
        }
    }

    // The match location is made up from leading. A header byte gives -896 to 889, so it may be
    // negative or past the end of the text, and the window must still lie inside.
    const auto window = ClipSearchSnippetBuilder::makeWindow(text, leading * 7, maxLength, leading, trailing);
    check(window.range.location >= 0 && window.range.end() <= text.size(), "window range");
    // maxLength can be as low as -512, so windows of up to 80 units are accepted whatever was
    // asked; 508 allows 508.
    check(window.range.length <= std::max(maxLength, 80), "window too long");
    check(window.text == text.mid(window.range.location, window.range.length), "window text");
    check(!splitsSurrogatePair(text, window.range.location) && !splitsSurrogatePair(text, window.range.end()),
          "window splits a surrogate pair");

    ClipListItem item;
    // Item ids are just the flags and contentId is constant, so they repeat between inputs. A new
    // generation for each call tells the inputs apart.
    static std::uint64_t generation = 0;
    ++generation;
    item.id = static_cast<qint64>(flags);
    item.contentId = 1;
    item.isFile = (flags & 4) != 0;
    // These cuts count UTF-16 units and can halve a surrogate pair themselves, which is why the
    // last check first looks at the collapsed source.
    item.displayTitle = text.left(30);
    if (flags & 8) item.displaySubtitle = text.mid(30, 40);
    if (flags & 16) item.textContent = text;
    if (flags & 32) item.ocrText = text;
    // No snippet is a valid outcome, and nothing more is checked then.
    const auto snippet = ClipSearchSnippetBuilder::snippet(item, query, mode, maxLength, leading, trailing, generation);
    if (!snippet) return;
    check(ClipSearchSnippetBuilder::snippet(item, query, mode, maxLength, leading, trailing, generation) == snippet,
          "cached snippet differs");
    // Keeps memory flat between inputs, so that the leak checker stays quiet.
    ClipSearchSnippetBuilder::invalidateAll();
    // Rebuild the window: the highlights must lie inside it, never over the "..." marks.
    const QString collapsed =
        ClipSearchSnippetBuilder::collapseWhitespace(ClipSearchSnippetBuilder::selectSource(item).text);
    // totalMatchCount covers the whole collapsed source, not just the part shown. The first match
    // places the window.
    const auto matches = ClipSearchSnippetBuilder::ranges(collapsed, keywords);
    check(!matches.isEmpty() && snippet->totalMatchCount == matches.size(), "match count");
    const auto shown =
        ClipSearchSnippetBuilder::makeWindow(collapsed, matches.front().location, maxLength, leading, trailing);
    // Highlights are offsets into the finished snippet, so leading dots shift them: a match 10
    // units into the window is expected at 13.
    const qsizetype prefix = shown.cutAtStart ? 3 : 0;
    check(snippet->text == (shown.cutAtStart ? QStringLiteral("...") : QString()) + shown.text +
                               (shown.cutAtEnd ? QStringLiteral("...") : QString()),
          "snippet text");
    checkRanges(snippet->highlightedRanges, snippet->text.size(), "highlight range");
    for (const SearchTextRange& range : snippet->highlightedRanges)
        check(range.location >= prefix && range.end() <= prefix + shown.text.size(), "highlight over the marks");
    if (!hasLoneSurrogate(collapsed)) check(!hasLoneSurrogate(snippet->text), "snippet splits a surrogate pair");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Header: flags, then maximum length and the two contexts as signed bytes so that both tiny and ordinary windows
    // occur.
    const std::uint8_t flags = data[0];
    // scaled so that both tiny and ordinary windows occur; the top flag bit
    // picks the sizes every row uses.
    const bool rowSizes = (flags & 128) != 0;
    // The casts make bytes signed: 30 gives a maximum of 120, while 0xFF gives -4.
    const int maxLength = rowSizes ? ClipSearchSnippetBuilder::kMaxLength : static_cast<std::int8_t>(data[1]) * 4;
    const int leading = rowSizes ? ClipSearchSnippetBuilder::kContextLeading : static_cast<std::int8_t>(data[2]);
    const int trailing = rowSizes ? ClipSearchSnippetBuilder::kContextTrailing : static_cast<std::int8_t>(data[3]) * 2;
    data += 4;
    size -= 4;
    // The query runs to the first zero byte, the clip text follows it.
    const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    // The split happens before decoding, so a raw UTF-16 query holds no zero byte and thus no
    // ASCII characters; the text after the split can.
    const std::size_t querySize = split ? static_cast<std::size_t>(split - data) : size;
    const QString query = decode(data, querySize, (flags & 2) != 0);
    // Without a zero byte the query doubles as the clip text.
    const QString text = split ? decode(split + 1, size - querySize - 1, (flags & 64) != 0) : query;

    fuzzQuery(query);
    fuzzSnippet(query, text, flags, maxLength, leading, trailing);
    return 0;
}
