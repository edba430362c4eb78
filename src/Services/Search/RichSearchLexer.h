#pragma once

// Internal to the search: the scanner shared by the rich lexer, the query
// colouring and the active application token. Thread-safe, stateless.

#include "Services/Search/RichSearchSyntax.h"
#include "Services/Search/SearchQuery.h"
#include "Services/Search/SearchText.h"

#include <optional>
#include <vector>

namespace kavra::search_detail {

struct QuotedSegment {
    QString value;  // escapes resolved, untrimmed
    bool closed = false;
};

// Reads one quoted segment starting at character `index` (just after the
// opening quote) and leaves `index` after it.
QuotedSegment consumeQuotedSegment(const SearchCharacters& query, qsizetype& index);

// One syntactic item of a rich query, with UTF-16 positions.
struct RichScanItem {
    enum class Kind { quoted, app, word };
    Kind kind = Kind::word;
    qsizetype start = 0;      // first code unit
    qsizetype end = 0;        // one past the last code unit
    QString value;            // the segment value, the application name (maybe empty) or the word
    QString normalized;       // value trimmed and normalized
    bool quotedName = false;  // an application name written in quotes
    bool closed = false;      // the quotes were closed
};

std::vector<RichScanItem> scanRichQuery(const QString& query);

// Trim then normalize: the form in which terms and filters are compared.
QString normalizedTerm(const QString& text);

enum class RichSearchLogicalOperator { logicalAnd, logicalOr };

struct RichSearchLexeme {
    enum class Kind { text, app, op };
    Kind kind = Kind::text;
    QString value;  // text and app
    RichSearchLogicalOperator op = RichSearchLogicalOperator::logicalAnd;

    friend bool operator==(const RichSearchLexeme&, const RichSearchLexeme&) = default;
};

std::vector<RichSearchLexeme> parseRichSearchLexemes(const QString& query);
QList<SearchQueryClause> parseRichSearchClauses(const QString& query);
// The values in order, without empty texts and repeats (exact comparison).
QStringList orderedUnique(const QStringList& values);

// The same steps over a query scanned once (a plan needs all of them).
std::vector<RichSearchLexeme> richSearchLexemes(const std::vector<RichScanItem>& items);
QList<SearchQueryClause> richSearchClauses(const std::vector<RichSearchLexeme>& lexemes);
QList<RichSearchSyntaxToken> richSearchSyntaxTokens(const std::vector<RichScanItem>& items);
std::optional<RichSearchActiveAppToken> activeRichAppToken(const std::vector<RichScanItem>& items, qsizetype querySize);

}  // namespace kavra::search_detail
