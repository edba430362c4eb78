/*
 * Cuts a query into coloured runs that cover it without gaps, and separately names the kinds of
 * its tokens. Both functions ask richSearchSyntaxTokens anew and share no state. richSegments
 * sorts the tokens by start, then moves one cursor through the query, writing the gap before a
 * token as plain text and the token in the colour of its kind.
 */
#include "Views/Components/RichSegments.h"

#include "Services/Search/RichSearchSyntax.h"

#include <QStringList>

#include <algorithm>

namespace kavra {
namespace {

QColor colorFor(RichSearchSyntaxTokenKind kind, const Theme& theme) {
    switch (kind) {
        case RichSearchSyntaxTokenKind::logicalAnd:
        case RichSearchSyntaxTokenKind::logicalOr: return richOperatorColor();
        case RichSearchSyntaxTokenKind::appToken: return theme.accent;
        case RichSearchSyntaxTokenKind::quotedText: return richQuotedColor();
    }
    return theme.textPrimary;
}

QString kindName(RichSearchSyntaxTokenKind kind) {
    switch (kind) {
        case RichSearchSyntaxTokenKind::logicalAnd: return QStringLiteral("logicalAnd");
        case RichSearchSyntaxTokenKind::logicalOr: return QStringLiteral("logicalOr");
        case RichSearchSyntaxTokenKind::appToken: return QStringLiteral("appToken");
        case RichSearchSyntaxTokenKind::quotedText: return QStringLiteral("quotedText");
    }
    return {};
}

}  // namespace

QColor richOperatorColor() { return QColor(255, 149, 0); }
QColor richQuotedColor() { return QColor(48, 176, 199); }

QList<RichSegment> richSegments(const QString& query, const Theme& theme) {
    QList<RichSearchSyntaxToken> tokens = richSearchSyntaxTokens(query);
    // Stable, so of several tokens with the same start the tokenizer's first non-empty one wins.
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    const qsizetype length = query.size();
    QList<RichSegment> segments;
    qsizetype cursor = 0;
    for (const RichSearchSyntaxToken& token : tokens) {
        const qsizetype start = std::clamp<qsizetype>(token.range.location, 0, length);
        // Tokens at 8 with length 5 in a query of 10 give start 8 and end 10; a negative length
        // gives end == start.
        const qsizetype end = std::clamp<qsizetype>(start + qMax<qsizetype>(token.range.length, 0), start, length);
        // A skipped token leaves the cursor alone, so its uncovered text joins a later run. With
        // tokens 0-4 and 2-7 in a query of 10, the second is dropped and 4-10 comes out plain.
        if (start < cursor || end == start) continue;
        if (cursor < start) segments.append({query.mid(cursor, start - cursor), theme.textPrimary});
        segments.append({query.mid(start, end - start), colorFor(token.kind, theme)});
        cursor = end;
    }
    // An empty query also ends here and yields one run with empty text, so the list always has an
    // element.
    if (segments.isEmpty()) return {{query, theme.textPrimary}};
    if (cursor < length) segments.append({query.mid(cursor), theme.textPrimary});
    return segments;
}

QString richSyntaxTokenSummary(const QString& query) {
    // Keeps the tokenizer's order without sorting or clamping, so a token that richSegments skips
    // is still named here.
    const QList<RichSearchSyntaxToken> tokens = richSearchSyntaxTokens(query);
    if (tokens.isEmpty()) return QStringLiteral("none");
    QStringList kinds;
    for (const RichSearchSyntaxToken& token : tokens) kinds << kindName(token.kind);
    return kinds.join(QLatin1Char(','));
}

}  // namespace kavra
