#pragma once

// The excerpt of a search result row: a window of the clip's text around the
// first match, with every match in it marked and all matches counted.

#include "Models/ClipModels.h"
#include "Services/Search/SearchText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kavra {

enum class ClipSearchSnippetSource { text, ocr, file, title };
QString rawValue(ClipSearchSnippetSource source);
std::optional<ClipSearchSnippetSource> clipSearchSnippetSourceFromRaw(const QString& raw);

struct ClipSearchSnippet {
    QString text;                              // "..." before / after it when cut at the start / end
    QList<SearchTextRange> highlightedRanges;  // in `text`: sorted, disjoint, never over a "..."
    ClipSearchSnippetSource source = ClipSearchSnippetSource::text;
    qint64 totalMatchCount = 0;  // merged matches in the whole source text

    friend bool operator==(const ClipSearchSnippet&, const ClipSearchSnippet&) = default;
};

// Static functions only. Every function is thread-safe and may be called from
// any thread; the snippet cache (5000 entries, least recently used evicted) is
// shared by all threads. Matching ignores letter case and diacritics (ICU
// collation, root locale, primary strength): "cafe" finds "Café", "CAFE" and
// "Cafe\u0301". All ranges are UTF-16 code units of the text they were found in.
class ClipSearchSnippetBuilder {
public:
    // The window sizes every row uses.
    static constexpr int kMaxLength = 220;
    static constexpr int kContextLeading = 70;
    static constexpr int kContextTrailing = 130;

    ClipSearchSnippetBuilder() = delete;

    // The row's excerpt for the query, or none when the query is blank, the
    // row has no usable text or nothing matches. `storeGeneration` identifies
    // the store the row was read from; pass a new value whenever the store is
    // replaced, reset or locked, since a new store reuses content and event
    // ids. Results are cached per row, hydration state, query, mode, source,
    // window sizes and store generation.
    static std::optional<ClipSearchSnippet> snippet(const ClipListItem& item, const QString& query,
                                                    SearchExperienceMode mode, int maxLength, int contextLeading,
                                                    int contextTrailing, std::uint64_t storeGeneration);

    // Empties the snippet cache (store replaced, reset, or vault locked).
    static void invalidateAll();

    // The words to mark: parseKeywords in plain mode, the plan's highlight
    // keywords in rich mode. Pass the trimmed query.
    static QStringList highlightKeywords(const QString& query, SearchExperienceMode mode);

    // Every match of the keywords in the text, merged (see mergeOverlappingRanges).
    static QList<SearchTextRange> ranges(const QString& text, const QStringList& keywords);
    static QList<SearchTextRange> ranges(const QString& text, const QString& query, SearchExperienceMode mode);

    // ---- The steps of snippet(), public for tests.

    struct SourceText {
        QString text;
        ClipSearchSnippetSource source = ClipSearchSnippetSource::text;
    };
    // A file's title and subtitle, else the text, else the recognized text, else the title.
    static SourceText selectSource(const ClipListItem& item);

    // Each run of tab, line feed, form feed, carriage return or Unicode
    // separator becomes one space; then the text is trimmed.
    static QString collapseWhitespace(const QString& text);

    static QString snippetCacheKey(qint64 contentId, qint64 eventId, bool isFullyHydrated,
                                   const QString& normalizedQuery, SearchExperienceMode mode,
                                   ClipSearchSnippetSource source, int maxLength, int contextLeading,
                                   int contextTrailing, std::uint64_t storeGeneration);

    struct SnippetWindow {
        QString text;
        SearchTextRange range;  // within the collapsed text
        bool cutAtStart = false;
        bool cutAtEnd = false;
    };
    // At most max(maxLength, 80) units around the anchor. A cut never falls
    // inside a surrogate pair: it moves one unit inwards instead.
    static SnippetWindow makeWindow(const QString& text, std::optional<qsizetype> anchor, int maxLength,
                                    int contextLeading, int contextTrailing);

    // Drops empty ranges, sorts, and merges ranges that overlap or touch.
    static QList<SearchTextRange> mergeOverlappingRanges(QList<SearchTextRange> ranges);

    // The number of snippets held in the cache.
    static qsizetype cachedSnippetCount();
};

}  // namespace kavra
