/*
 * Finds every match of a keyword in a text while ignoring letter case and diacritics, and appends
 * the ranges to the caller's list. appendCollatedMatches takes a plain case-insensitive scan when
 * text and keyword are both printable ASCII, and otherwise goes through an ICU string search that
 * each thread opens once and reuses. The same plain scan stands in when ICU can't be used, so
 * accents then count as differences.
 */
#include "Services/Search/CollatedSearch.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <climits>

namespace kavra::search_detail {
namespace {

class IcuSearcher {
public:
    // The strength is set before the search is opened on the collator. The placeholder is static
    // because ICU keeps pointers to pattern and text instead of copying them; findAll replaces
    // both before it searches.
    IcuSearcher() {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
        if (U_FAILURE(status)) return;
        ucol_setStrength(collator_, UCOL_PRIMARY);
        static const UChar placeholder[] = {u'a'};
        search_ = usearch_openFromCollator(placeholder, 1, placeholder, 1, collator_, nullptr, &status);
        if (U_FAILURE(status)) search_ = nullptr;
    }
    // A search opened from a collator doesn't own it, so both are closed here, the search first
    // because it still refers to the collator.
    ~IcuSearcher() {
        if (search_) usearch_close(search_);
        if (collator_) ucol_close(collator_);
    }
    IcuSearcher(const IcuSearcher&) = delete;
    IcuSearcher& operator=(const IcuSearcher&) = delete;

    bool isUsable() const { return search_ != nullptr; }

    void findAll(const QString& text, const QString& keyword, QList<SearchTextRange>& out) {
        UErrorCode status = U_ZERO_ERROR;
        usearch_setText(search_, reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()),
                        &status);
        usearch_setPattern(search_, reinterpret_cast<const UChar*>(keyword.constData()),
                           static_cast<int32_t>(keyword.size()), &status);
        // ICU calls return at once when handed a failed status, so this one check covers both
        // setters.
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
    UCollator* collator_ = nullptr;
    UStringSearch* search_ = nullptr;
};

// The search object holds a pattern, a text and a position, so threads can't share one. If opening
// fails, that thread stays on the fallback for good.
IcuSearcher& threadSearcher() {
    thread_local IcuSearcher searcher;
    return searcher;
}

// Among U+0020..U+007E the root collation at primary strength tells every
// character apart except upper and lower case, and has no contractions,
// expansions or ignorables, so collation matching is a case-insensitive
// literal search there.
bool isPrintableAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

// The keyword must not be empty, or `from` would never advance; both callers check this. Resuming
// after the match keeps ranges disjoint: "aa" in "aaa" gives only {0, 2}.
void appendCaseInsensitiveMatches(const QString& text, const QString& keyword, QList<SearchTextRange>& out) {
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0) return;
        out.append({at, keyword.size()});
        from = at + keyword.size();
    }
}

}  // namespace

void appendCollatedMatchesWithIcu(const QString& text, const QString& keyword, QList<SearchTextRange>& out) {
    if (text.isEmpty() || keyword.isEmpty()) return;
    IcuSearcher& searcher = threadSearcher();
    if (!searcher.isUsable() || text.size() > INT32_MAX || keyword.size() > INT32_MAX) {
        appendCaseInsensitiveMatches(text, keyword, out);  // without collation data, fold case only
        return;
    }
    searcher.findAll(text, keyword, out);
}

void appendCollatedMatches(const QString& text, const QString& keyword, QList<SearchTextRange>& out) {
    if (text.isEmpty() || keyword.isEmpty()) return;
    // Both sides have to be ASCII: the keyword "cafe" alone would qualify, but the text "Café"
    // needs collation to match it.
    if (isPrintableAscii(keyword) && isPrintableAscii(text)) {
        appendCaseInsensitiveMatches(text, keyword, out);
        return;
    }
    appendCollatedMatchesWithIcu(text, keyword, out);
}

}  // namespace kavra::search_detail
