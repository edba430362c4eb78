#include "Services/Search/ClipSearchSnippet.h"

#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchQuery.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <QHash>

#include <algorithm>
#include <climits>
#include <list>
#include <mutex>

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
    for (auto source : {ClipSearchSnippetSource::text, ClipSearchSnippetSource::ocr, ClipSearchSnippetSource::file,
                        ClipSearchSnippetSource::title})
        if (rawValue(source) == raw) return source;
    return std::nullopt;
}

namespace {

constexpr qsizetype kSnippetCacheLimit = 5000;
constexpr qsizetype kMinimumWindowLength = 80;
const QString kEllipsis = QStringLiteral("...");

// Least recently used snippets, shared by all threads.
class SnippetCache {
public:
    std::optional<ClipSearchSnippet> find(const QString& key) {
        std::lock_guard lock(mutex_);
        const auto it = index_.constFind(key);
        if (it == index_.constEnd()) return std::nullopt;
        entries_.splice(entries_.begin(), entries_, it.value());
        return it.value()->second;
    }

    void insert(const QString& key, const ClipSearchSnippet& snippet) {
        std::lock_guard lock(mutex_);
        if (const auto it = index_.constFind(key); it != index_.constEnd()) {
            it.value()->second = snippet;
            entries_.splice(entries_.begin(), entries_, it.value());
            return;
        }
        entries_.emplace_front(key, snippet);
        index_.insert(key, entries_.begin());
        if (index_.size() > kSnippetCacheLimit) {
            index_.remove(entries_.back().first);
            entries_.pop_back();
        }
    }

    void clear() {
        std::lock_guard lock(mutex_);
        index_.clear();
        entries_.clear();
    }

    qsizetype size() {
        std::lock_guard lock(mutex_);
        return index_.size();
    }

private:
    using Entries = std::list<std::pair<QString, ClipSearchSnippet>>;
    std::mutex mutex_;
    Entries entries_;
    QHash<QString, Entries::iterator> index_;
};

SnippetCache& snippetCache() {
    static SnippetCache cache;
    return cache;
}

// Collation-based search ignoring case and diacritics. ICU searchers are not
// thread-safe, so each thread keeps its own.
class CollatedSearcher {
public:
    CollatedSearcher() {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
        if (U_FAILURE(status)) return;
        ucol_setStrength(collator_, UCOL_PRIMARY);
        static const UChar placeholder[] = {u'a'};
        search_ = usearch_openFromCollator(placeholder, 1, placeholder, 1, collator_, nullptr, &status);
        if (U_FAILURE(status)) search_ = nullptr;
    }
    ~CollatedSearcher() {
        if (search_) usearch_close(search_);
        if (collator_) ucol_close(collator_);
    }
    CollatedSearcher(const CollatedSearcher&) = delete;
    CollatedSearcher& operator=(const CollatedSearcher&) = delete;

    // Appends the non-overlapping matches of keyword in text, left to right.
    void findAll(const QString& text, const QString& keyword, QList<SearchTextRange>& out) {
        if (text.isEmpty() || keyword.isEmpty()) return;
        if (!search_ || text.size() > INT32_MAX || keyword.size() > INT32_MAX) {
            findAllWithoutCollation(text, keyword, out);
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        usearch_setText(search_, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
                        &status);
        usearch_setPattern(search_, reinterpret_cast<const UChar*>(keyword.utf16()),
                           static_cast<int32_t>(keyword.size()), &status);
        if (U_FAILURE(status)) return;
        for (int32_t at = usearch_first(search_, &status); U_SUCCESS(status) && at != USEARCH_DONE;
             at = usearch_next(search_, &status)) {
            const int32_t length = usearch_getMatchedLength(search_);
            // A keyword made only of ignorable characters "matches" everywhere with no length.
            if (length <= 0) break;
            out.append({at, length});
        }
    }

private:
    static void findAllWithoutCollation(const QString& text, const QString& keyword, QList<SearchTextRange>& out) {
        qsizetype from = 0;
        while (from < text.size()) {
            const qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
            if (at < 0) return;
            out.append({at, keyword.size()});
            from = at + std::max<qsizetype>(keyword.size(), 1);
        }
    }

    UCollator* collator_ = nullptr;
    UStringSearch* search_ = nullptr;
};

CollatedSearcher& threadSearcher() {
    thread_local CollatedSearcher searcher;
    return searcher;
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

bool splitsSurrogatePair(const QString& text, qsizetype cut) {
    return cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate();
}

}  // namespace

std::optional<ClipSearchSnippet> ClipSearchSnippetBuilder::snippet(const ClipListItem& item, const QString& query,
                                                                   SearchExperienceMode mode, int maxLength,
                                                                   int contextLeading, int contextTrailing,
                                                                   std::uint64_t storeGeneration) {
    const QString trimmedQuery = trimForSearch(query);
    if (trimmedQuery.isEmpty()) return std::nullopt;
    const SourceText source = selectSource(item);
    const QString key =
        snippetCacheKey(item.contentId, item.id, item.isFullyHydrated, normalizeForSearch(trimmedQuery), mode,
                        source.source, maxLength, contextLeading, contextTrailing, storeGeneration);
    if (auto cached = snippetCache().find(key)) return cached;

    const QString collapsed = collapseWhitespace(source.text);
    if (collapsed.isEmpty()) return std::nullopt;
    const QList<SearchTextRange> matches = ranges(collapsed, highlightKeywords(trimmedQuery, mode));
    if (matches.isEmpty()) return std::nullopt;

    const SnippetWindow window =
        makeWindow(collapsed, matches.first().location, maxLength, contextLeading, contextTrailing);
    ClipSearchSnippet result;
    result.source = source.source;
    result.totalMatchCount = matches.size();
    const qsizetype shift = window.cutAtStart ? kEllipsis.size() : 0;
    for (const SearchTextRange& match : matches) {
        const qsizetype start = std::max(match.location, window.range.location);
        const qsizetype end = std::min(match.end(), window.range.end());
        if (end - start >= 1) result.highlightedRanges.append({start - window.range.location + shift, end - start});
    }
    result.text = (window.cutAtStart ? kEllipsis : QString()) + window.text + (window.cutAtEnd ? kEllipsis : QString());
    snippetCache().insert(key, result);
    return result;
}

void ClipSearchSnippetBuilder::invalidateAll() { snippetCache().clear(); }

qsizetype ClipSearchSnippetBuilder::cachedSnippetCount() { return snippetCache().size(); }

QStringList ClipSearchSnippetBuilder::highlightKeywords(const QString& query, SearchExperienceMode mode) {
    if (mode == SearchExperienceMode::plain) return parseKeywords(query);
    return buildSearchQueryPlan(query, SearchExperienceMode::rich).highlightKeywords;
}

QList<SearchTextRange> ClipSearchSnippetBuilder::ranges(const QString& text, const QStringList& keywords) {
    if (text.isEmpty()) return {};
    QList<SearchTextRange> matches;
    CollatedSearcher& searcher = threadSearcher();
    for (const QString& keyword : keywords) {
        const QString trimmed = trimForSearch(keyword);
        if (!trimmed.isEmpty()) searcher.findAll(text, trimmed, matches);
    }
    return mergeOverlappingRanges(std::move(matches));
}

QList<SearchTextRange> ClipSearchSnippetBuilder::ranges(const QString& text, const QString& query,
                                                        SearchExperienceMode mode) {
    return ranges(text, highlightKeywords(query, mode));
}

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

ClipSearchSnippetBuilder::SnippetWindow ClipSearchSnippetBuilder::makeWindow(const QString& text,
                                                                             std::optional<qsizetype> anchor,
                                                                             int maxLength, int contextLeading,
                                                                             int contextTrailing) {
    const qsizetype length = text.size();
    if (length == 0) return {};
    const qsizetype limit = std::max<qsizetype>(maxLength, kMinimumWindowLength);
    if (length <= limit) return {text, {0, length}, false, false};

    const qsizetype at = std::clamp<qsizetype>(anchor.value_or(0), 0, length - 1);
    const qsizetype leading = std::max(contextLeading, 0);
    const qsizetype trailing = std::max(contextTrailing, 0);
    qsizetype start = std::max<qsizetype>(at - leading, 0);
    qsizetype end = std::min(at + trailing, length);
    if (start >= end) end = std::min(start + limit, length);
    if (end - start < limit) {
        qsizetype rest = limit - (end - start);
        qsizetype back = std::min(rest / 2, start);
        qsizetype forward = std::min(rest - back, length - end);
        start -= back;
        end += forward;
        if (end - start < limit) {
            rest = limit - (end - start);
            back = std::min(rest, start);
            forward = std::min(rest - back, length - end);
            start -= back;
            end += forward;
        }
    }
    if (end - start > limit) {
        end = start + limit;
        if (end > length) {
            end = length;
            start = std::max<qsizetype>(length - limit, 0);
        }
    }
    // Half a surrogate pair would show as a broken glyph; leave the whole character out.
    if (splitsSurrogatePair(text, start)) ++start;
    if (splitsSurrogatePair(text, end)) --end;
    return {text.mid(start, end - start), {start, end - start}, start > 0, end < length};
}

QList<SearchTextRange> ClipSearchSnippetBuilder::mergeOverlappingRanges(QList<SearchTextRange> ranges) {
    ranges.removeIf([](const SearchTextRange& r) { return r.length < 1 || r.location < 0; });
    std::stable_sort(ranges.begin(), ranges.end(), [](const SearchTextRange& a, const SearchTextRange& b) {
        return a.location != b.location ? a.location < b.location : a.length < b.length;
    });
    QList<SearchTextRange> merged;
    for (const SearchTextRange& range : ranges) {
        if (merged.isEmpty() || range.location > merged.last().end()) {
            merged.append(range);
        } else {
            SearchTextRange& last = merged.last();
            last.length = std::max(last.end(), range.end()) - last.location;
        }
    }
    return merged;
}

}  // namespace kavra
