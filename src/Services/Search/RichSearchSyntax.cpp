/*
 * Derives what a search field needs from a rich query: the ranges to colour, the application
 * filter still being typed, and the text to insert for a chosen application. The two query
 * functions scan the text and hand the items to overloads that also accept a scan made earlier.
 * makeRichAppToken goes the other way and writes a name in the syntax the scanner reads.
 */
#include "Services/Search/RichSearchSyntax.h"

#include "Services/Search/RichSearchLexer.h"
#include "Services/Search/SearchNormalization.h"

#include <QHashFunctions>

namespace kavra {

using search_detail::RichScanItem;
using search_detail::scanRichQuery;

size_t qHash(const RichSearchSyntaxToken& token, size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(token.kind), token.range.location, token.range.length);
}

QList<RichSearchSyntaxToken> richSearchSyntaxTokens(const QString& query) {
    return search_detail::richSearchSyntaxTokens(scanRichQuery(query));
}

std::optional<RichSearchActiveAppToken> activeRichAppToken(const QString& query) {
    return search_detail::activeRichAppToken(scanRichQuery(query), query.size());
}

namespace search_detail {

QList<RichSearchSyntaxToken> richSearchSyntaxTokens(const std::vector<RichScanItem>& items) {
    QList<RichSearchSyntaxToken> tokens;
    for (const RichScanItem& item : items) {
        const SearchTextRange range{item.start, item.end - item.start};
        switch (item.kind) {
            case RichScanItem::Kind::quoted: tokens.append({RichSearchSyntaxTokenKind::quotedText, range}); break;
            case RichScanItem::Kind::app: tokens.append({RichSearchSyntaxTokenKind::appToken, range}); break;
            case RichScanItem::Kind::word:
                // Ordinary words get no token. The normalized form is compared, so "AND" is
                // coloured as an operator too.
                if (item.normalized == u"and")
                    tokens.append({RichSearchSyntaxTokenKind::logicalAnd, range});
                else if (item.normalized == u"or")
                    tokens.append({RichSearchSyntaxTokenKind::logicalOr, range});
                break;
        }
    }
    return tokens;
}

std::optional<RichSearchActiveAppToken> activeRichAppToken(const std::vector<RichScanItem>& items,
                                                           qsizetype querySize) {
    std::optional<RichSearchActiveAppToken> candidate;
    for (const RichScanItem& item : items) {
        // Resetting for every item means only the last one can be the active token.
        candidate.reset();
        if (item.kind != RichScanItem::Kind::app) continue;
        // A closed quoted name is complete; a bare name followed by a blank is too.
        const bool stillTyping = item.quotedName ? !item.closed : item.end == querySize;
        if (stillTyping) candidate = RichSearchActiveAppToken{{item.start, querySize - item.start}, item.normalized};
    }
    return candidate;
}

}  // namespace search_detail

QString makeRichAppToken(const QString& appName) {
    const QString name = trimForSearch(appName);
    const QString lowered = normalizeForSearch(name);
    bool needsQuotes = lowered == u"and" || lowered == u"or" || name.contains(u'"') || name.contains(u'\\');
    if (!needsQuotes) {
        const SearchCharacters chars(name);
        // A bare name ends at the first whitespace, so @My App would be read as the application My
        // and the word App.
        for (qsizetype i = 0; i < chars.count() && !needsQuotes; ++i) needsQuotes = chars.isWhitespace(i);
    }
    if (!needsQuotes) return u'@' + name;
    QString escaped = name;
    // Backslashes are doubled first; in the reverse order the ones added before quotes would be
    // doubled as well. The name a"b becomes @"a\"b".
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("@\"") + escaped + u'"';
}

}  // namespace kavra
