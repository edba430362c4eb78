/*
 * Turns a typed query into a SearchQueryPlan: the clauses to match, the words to mark, and the
 * flags that tell whether a search can run. buildSearchQueryPlan trims the query and hands a
 * non-blank one to the builder for its mode. The plain builder puts the output of parseKeywords
 * into a single clause, while the rich builder takes its list of clauses from the rich lexer. Both
 * judge length in user-perceived characters, not in UTF-16 units.
 */
#include "Services/Search/SearchQuery.h"

#include "Services/Search/RichSearchLexer.h"
#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchText.h"

#include <QHashFunctions>

#include <algorithm>

namespace kavra {

using namespace search_detail;

namespace {

// Full-text terms, and running a search at all, need this many characters.
constexpr qsizetype kMinimumFullTextCharacters = 3;
// Unquoted plain keywords shorter than this are dropped.
constexpr qsizetype kMinimumPlainKeywordCharacters = 2;

bool isFullTextTerm(const QString& term) { return searchCharacterCount(term) >= kMinimumFullTextCharacters; }

}  // namespace

QStringList SearchQueryClause::ftsTextTerms() const {
    QStringList terms;
    for (const QString& term : textTerms)
        if (isFullTextTerm(term)) terms.append(term);
    return terms;
}

// The counts keep the two lists apart: text {a}, app {b} feeds 1, a, 1, b, while text {a, b}
// without app terms feeds 2, a, b, 0.
size_t qHash(const SearchQueryClause& clause, size_t seed) noexcept {
    seed = qHashMulti(seed, clause.textTerms.size());
    for (const QString& term : clause.textTerms) seed = qHashMulti(seed, term);
    seed = qHashMulti(seed, clause.appTerms.size());
    for (const QString& term : clause.appTerms) seed = qHashMulti(seed, term);
    return seed;
}

// Walks the characters once, collecting a token and flushing it at each unquoted blank, at each
// unescaped quote and at the end. For `a "b" cd` the result is "b" and "cd": the bare "a" is too
// short, the quoted one is exempt.
QStringList parseKeywords(const QString& query) {
    QStringList keywords;
    const SearchCharacters chars(query);
    QString current;
    bool quoted = false;  // the current token was opened by a quote
    bool insideQuotes = false;
    bool escaping = false;
    auto flush = [&] {
        // Trimming comes before the length test, so a quoted phrase of blanks alone yields no
        // keyword.
        const QString token = trimForSearch(current);
        current.clear();
        if (!token.isEmpty() && (quoted || searchCharacterCount(token) >= kMinimumPlainKeywordCharacters))
            keywords.append(normalizeForSearch(token));
        quoted = false;
    };
    for (qsizetype i = 0; i < chars.count(); ++i) {
        if (escaping) {
            current += chars.at(i);
            escaping = false;
        } else if (insideQuotes && chars.is(i, u'\\')) {
            escaping = true;
        } else if (chars.is(i, u'"')) {
            // Flush while `quoted` still describes the token that ends here; flush resets it, so
            // it is set again afterwards for the token that begins.
            flush();
            insideQuotes = !insideQuotes;
            quoted = insideQuotes;
        } else if (chars.isWhitespace(i) && !insideQuotes) {
            flush();
        } else {
            current += chars.at(i);
        }
    }
    // Also ends an unclosed quote, whose text is kept as a phrase: `"ab c` gives "ab c".
    flush();
    return keywords;
}

namespace {

// All keywords go into one clause, so a clip must contain every one. The query `a b` is 3
// characters long and meets the execution requirement, yet both words are dropped; clauses then
// stays empty, which is why isEmpty() has to be checked as well.
SearchQueryPlan buildPlainPlan(SearchQueryPlan plan, const QString& trimmed) {
    const QStringList keywords = parseKeywords(trimmed);
    if (!keywords.isEmpty()) plan.clauses.append({keywords, {}});
    plan.highlightKeywords = keywords;
    plan.hasTextTerms = !keywords.isEmpty();
    plan.hasFTSTextTerms = std::any_of(keywords.begin(), keywords.end(), isFullTextTerm);
    // Counts the whole query, blanks and quotes included, not the keywords.
    const bool longEnough = searchCharacterCount(trimmed) >= kMinimumFullTextCharacters;
    plan.meetsExecutionRequirement = longEnough;
    plan.shouldShowShortQueryHint = !longEnough;
    return plan;
}

SearchQueryPlan buildRichPlan(SearchQueryPlan plan, const QString& trimmed) {
    const std::vector<RichScanItem> items = scanRichQuery(trimmed);
    plan.clauses = richSearchClauses(richSearchLexemes(items));
    QStringList textTerms;
    bool hasAppTerms = false;
    for (const SearchQueryClause& clause : plan.clauses) {
        textTerms += clause.textTerms;
        hasAppTerms = hasAppTerms || !clause.appTerms.isEmpty();
    }
    plan.hasAppFilters = hasAppTerms;
    plan.hasTextTerms = !textTerms.isEmpty();
    plan.hasFTSTextTerms = std::any_of(textTerms.begin(), textTerms.end(), isFullTextTerm);
    // An application filter is enough by itself; otherwise one term of 3 characters in any clause
    // will do, even if other clauses hold only shorter ones.
    plan.meetsExecutionRequirement = plan.hasAppFilters || plan.hasFTSTextTerms;
    // While an application name is being completed the field offers suggestions instead.
    plan.shouldShowShortQueryHint =
        !plan.meetsExecutionRequirement && !search_detail::activeRichAppToken(items, trimmed.size()).has_value();
    // Only what is searched for is marked: an operator word is syntax, and
    // marking it would light up every "or" inside "for".
    plan.highlightKeywords = orderedUnique(textTerms);
    return plan;
}

}  // namespace

SearchQueryPlan buildSearchQueryPlan(const QString& rawQuery, SearchExperienceMode mode) {
    SearchQueryPlan plan;
    plan.rawQuery = rawQuery;
    plan.mode = mode;
    const QString trimmed = trimForSearch(rawQuery);
    if (trimmed.isEmpty()) {
        // A blank query has no clauses and asks for no hint; isEmpty() is what keeps it from being
        // searched.
        plan.meetsExecutionRequirement = true;
        return plan;
    }
    return mode == SearchExperienceMode::plain ? buildPlainPlan(std::move(plan), trimmed)
                                               : buildRichPlan(std::move(plan), trimmed);
}

}  // namespace kavra
