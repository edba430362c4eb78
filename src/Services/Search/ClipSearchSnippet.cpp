/*
 * Builds the short excerpt shown for a search hit, with the ranges to highlight in it. A clip's
 * best text is chosen, its whitespace collapsed, and the query's keywords matched against the
 * result; a window is then cut around the first match and the ranges are moved into the window's
 * coordinates. Finished snippets go into one process-wide cache whose key carries the store
 * generation, so a new generation misses the older entries. All positions count UTF-16 units of
 * the collapsed text, never of the clip's original text.
 */
#include "Services/Search/ClipSearchSnippet.h"

#include "Platform/CostCache.h"

#include "Services/Search/CollatedSearch.h"
#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchQuery.h"

#include <algorithm>

namespace kavra {

QString rawValue(ClipSearchSnippetSource source) {
    switch (source) {
        case ClipSearchSnippetSource::text: return QStringLiteral("text");
        case ClipSearchSnippetSource::ocr: return QStringLiteral("ocr");
        case ClipSearchSnippetSource::file: return QStringLiteral("file");
        case ClipSearchSnippetSource::title: return QStringLiteral("title");
    }
    return {};
}

std::optional<ClipSearchSnippetSource> clipSearchSnippetSourceFromRaw(const QString& raw) {
    // Compares against rawValue(), so the strings are spelled in one place; a new source has to be
    // added to this list as well.
    for (auto source : {ClipSearchSnippetSource::text, ClipSearchSnippetSource::ocr, ClipSearchSnippetSource::file,
                        ClipSearchSnippetSource::title})
        if (rawValue(source) == raw) return source;
    return std::nullopt;
}

namespace {

constexpr std::size_t kSnippetCacheLimit = 5000;
// A smaller maxLength, zero and negative ones included, is raised to this.
constexpr qsizetype kMinimumWindowLength = 80;
const QString kEllipsis = QStringLiteral("...");

// Least recently used snippets, shared by all threads; every entry costs 1,
// so the limit is a count.
using SnippetCache = CostCache<QString, ClipSearchSnippet>;

SnippetCache& snippetCache() {
    // Created on first use; the language makes that initialisation safe when several threads
    // arrive together.
    static SnippetCache cache(kSnippetCacheLimit);
    return cache;
}

// Tab, line feed, form feed, carriage return and the Z categories: ICU's "\s".
bool isCollapsibleBlank(QChar c) {
    switch (c.unicode()) {
        case u'\t':
        case u'\n':
        case u'\f':
        case u'\r': return true;
        default: break;
    }
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// True when a cut before index `cut` would part a high surrogate from its low one. A cut at 0 or
// at the text's end parts nothing, and the bounds tests also keep both at() calls in range.
bool splitsSurrogatePair(const QString& text, qsizetype cut) {
    return cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate();
}

}  // namespace

// None when the query is blank, the chosen text is blank or nothing matches. Those outcomes are
// not cached, so they are worked out again at the next call.
std::optional<ClipSearchSnippet> ClipSearchSnippetBuilder::snippet(const ClipListItem& item, const QString& query,
                                                                   SearchExperienceMode mode, int maxLength,
                                                                   int contextLeading, int contextTrailing,
                                                                   std::uint64_t storeGeneration) {
    const QString trimmedQuery = trimForSearch(query);
    if (trimmedQuery.isEmpty()) return std::nullopt;
    // Chosen before the cache lookup because the source is part of the key. The text itself is
    // not, so a hit skips the collapsing and the matching.
    const SourceText source = selectSource(item);
    const QString key =
        snippetCacheKey(item.contentId, item.id, item.isFullyHydrated, normalizeForSearch(trimmedQuery), mode,
                        source.source, maxLength, contextLeading, contextTrailing, storeGeneration);
    if (auto cached = snippetCache().value(key)) return cached;

    const QString collapsed = collapseWhitespace(source.text);
    if (collapsed.isEmpty()) return std::nullopt;
    const QList<SearchTextRange> matches = ranges(collapsed, highlightKeywords(trimmedQuery, mode));
    if (matches.isEmpty()) return std::nullopt;

    // The matches are sorted by position, so the first is the earliest in the text, whichever
    // keyword found it.
    const SnippetWindow window =
        makeWindow(collapsed, matches.first().location, maxLength, contextLeading, contextTrailing);
    ClipSearchSnippet result;
    result.source = source.source;
    // Counts the whole text, including matches outside the window; overlapping or touching hits
    // were merged and count as one.
    result.totalMatchCount = matches.size();
    // The ellipsis in front pushes the window's text right by three. With a window starting at
    // 150, a match at 200 is highlighted at 200 - 150 + 3 = 53.
    const qsizetype shift = window.cutAtStart ? kEllipsis.size() : 0;
    for (const SearchTextRange& match : matches) {
        const qsizetype start = std::max(match.location, window.range.location);
        const qsizetype end = std::min(match.end(), window.range.end());
        // A match that straddles the window's edge keeps its visible part; one wholly outside
        // gives zero or less and is dropped.
        if (end - start >= 1) result.highlightedRanges.append({start - window.range.location + shift, end - start});
    }
    // The ellipses come on top of the window's limit, so the text can be up to six units longer
    // than it.
    result.text = (window.cutAtStart ? kEllipsis : QString()) + window.text + (window.cutAtEnd ? kEllipsis : QString());
    snippetCache().insert(key, result, 1);
    return result;
}

void ClipSearchSnippetBuilder::invalidateAll() { snippetCache().clear(); }

qsizetype ClipSearchSnippetBuilder::cachedSnippetCount() { return static_cast<qsizetype>(snippetCache().count()); }

QStringList ClipSearchSnippetBuilder::highlightKeywords(const QString& query, SearchExperienceMode mode) {
    // Any mode other than plain is planned as rich.
    if (mode == SearchExperienceMode::plain) return parseKeywords(query);
    return buildSearchQueryPlan(query, SearchExperienceMode::rich).highlightKeywords;
}

QList<SearchTextRange> ClipSearchSnippetBuilder::ranges(const QString& text, const QStringList& keywords) {
    if (text.isEmpty()) return {};
    QList<SearchTextRange> matches;
    for (const QString& keyword : keywords) {
        const QString trimmed = trimForSearch(keyword);
        // Matches are appended keyword by keyword, so the list is neither sorted nor free of
        // overlaps until the merge below.
        if (!trimmed.isEmpty()) search_detail::appendCollatedMatches(text, trimmed, matches);
    }
    return mergeOverlappingRanges(std::move(matches));
}

QList<SearchTextRange> ClipSearchSnippetBuilder::ranges(const QString& text, const QString& query,
                                                        SearchExperienceMode mode) {
    return ranges(text, highlightKeywords(query, mode));
}

// The first source with something left after trimming wins: a file's title and subtitle, then text
// content, then OCR text. A file whose title and subtitle are both blank falls through to the
// later sources. The last resort is the untrimmed title, which may be blank; snippet() then finds
// nothing after collapsing and returns none.
ClipSearchSnippetBuilder::SourceText ClipSearchSnippetBuilder::selectSource(const ClipListItem& item) {
    if (item.isFile) {
        QStringList parts;
        const QString title = trimForSearch(item.displayTitle);
        if (!title.isEmpty()) parts.append(title);
        if (item.displaySubtitle) {
            const QString subtitle = trimForSearch(*item.displaySubtitle);
            if (!subtitle.isEmpty()) parts.append(subtitle);
        }
        if (!parts.isEmpty()) return {parts.join(u' '), ClipSearchSnippetSource::file};
    }
    if (item.textContent) {
        QString text = trimForSearch(*item.textContent);
        if (!text.isEmpty()) return {std::move(text), ClipSearchSnippetSource::text};
    }
    if (item.ocrText) {
        QString text = trimForSearch(*item.ocrText);
        if (!text.isEmpty()) return {std::move(text), ClipSearchSnippetSource::ocr};
    }
    return {item.displayTitle, ClipSearchSnippetSource::title};
}

QString ClipSearchSnippetBuilder::collapseWhitespace(const QString& text) {
    QString collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isCollapsibleBlank(c)) {
            // Only the first blank of a run writes a space, so "a", tab, line feed, "b" becomes "a
            // b". A run at either end still leaves one space, which the final trim removes.
            if (!inRun) collapsed.append(u' ');
            inRun = true;
        } else {
            collapsed.append(c);
            inRun = false;
        }
    }
    return trimForSearch(collapsed);
}

QString ClipSearchSnippetBuilder::snippetCacheKey(qint64 contentId, qint64 eventId, bool isFullyHydrated,
                                                  const QString& normalizedQuery, SearchExperienceMode mode,
                                                  ClipSearchSnippetSource source, int maxLength, int contextLeading,
                                                  int contextTrailing, std::uint64_t storeGeneration) {
    // The query is the only free-form field and every field after it is fixed
    // vocabulary, so the key cannot be read two ways.
    const QChar bar(u'|');
    return QString::number(storeGeneration) + bar + QString::number(contentId) + bar + QString::number(eventId) + bar +
           (isFullyHydrated ? u'1' : u'0') + bar + QString::number(maxLength) + u',' + QString::number(contextLeading) +
           u',' + QString::number(contextTrailing) + bar + normalizedQuery + bar + rawValue(mode) + bar +
           rawValue(source);
}

// Picks at most `limit` units around the anchor. With 1000 units, limit 160, leading 40 and
// trailing 80, an anchor at 500 first gives 460 to 580; the 40 units to spare are split evenly,
// giving 440 to 600.
ClipSearchSnippetBuilder::SnippetWindow ClipSearchSnippetBuilder::makeWindow(const QString& text,
                                                                             std::optional<qsizetype> anchor,
                                                                             int maxLength, int contextLeading,
                                                                             int contextTrailing) {
    const qsizetype length = text.size();
    if (length == 0) return {};
    const qsizetype limit = std::max<qsizetype>(maxLength, kMinimumWindowLength);
    if (length <= limit) return {text, {0, length}, false, false};

    // Keeps the anchor on an existing unit; without an anchor the window starts from the beginning
    // of the text.
    const qsizetype at = std::clamp<qsizetype>(anchor.value_or(0), 0, length - 1);
    const qsizetype leading = std::max(contextLeading, 0);
    const qsizetype trailing = std::max(contextTrailing, 0);
    qsizetype start = std::max<qsizetype>(at - leading, 0);
    qsizetype end = std::min(at + trailing, length);
    // With no leading and no trailing context the range is empty, so it is filled forward from the
    // anchor.
    if (start >= end) end = std::min(start + limit, length);
    if (end - start < limit) {
        qsizetype rest = limit - (end - start);
        qsizetype back = std::min(rest / 2, start);
        qsizetype forward = std::min(rest - back, length - end);
        start -= back;
        end += forward;
        // One side ran out of text, so the other takes what is left. In the example above an
        // anchor at 990 gives 950 to 1000, then 895 to 1000, and this pass moves the start to 840
        // for the full 160.
        if (end - start < limit) {
            rest = limit - (end - start);
            back = std::min(rest, start);
            forward = std::min(rest - back, length - end);
            start -= back;
            end += forward;
        }
    }
    // Contexts that add up to more than the limit lose their tail: leading 100 and trailing 200
    // around 500 give 400 to 700, cut to 400 to 560.
    if (end - start > limit) {
        end = start + limit;
        if (end > length) {
            end = length;
            start = std::max<qsizetype>(length - limit, 0);
        }
    }
    // Half a surrogate pair would show as a broken glyph; leave the whole character out.
    if (splitsSurrogatePair(text, start)) ++start;
    // Both corrections move inward, so the window never grows past the limit. They come before the
    // return because the cut flags and the range must describe the final borders.
    if (splitsSurrogatePair(text, end)) --end;
    return {text.mid(start, end - start), {start, end - start}, start > 0, end < length};
}

QList<SearchTextRange> ClipSearchSnippetBuilder::mergeOverlappingRanges(QList<SearchTextRange> ranges) {
    ranges.removeIf([](const SearchTextRange& r) { return r.length < 1 || r.location < 0; });
    // The loop below compares each range only with the last merged one, which is enough only when
    // the ranges come in order of location.
    std::stable_sort(ranges.begin(), ranges.end(), [](const SearchTextRange& a, const SearchTextRange& b) {
        return a.location != b.location ? a.location < b.location : a.length < b.length;
    });
    QList<SearchTextRange> merged;
    for (const SearchTextRange& range : ranges) {
        // A range that starts exactly where the last one ends is joined too: location 0 length 3
        // and location 3 length 2 become location 0 length 5.
        if (merged.isEmpty() || range.location > merged.last().end()) {
            merged.append(range);
        } else {
            SearchTextRange& last = merged.last();
            // The larger end is kept because a range may lie wholly inside the last one: 2 to 5
            // must not shorten 0 to 10.
            last.length = std::max(last.end(), range.end()) - last.location;
        }
    }
    return merged;
}

}  // namespace kavra
