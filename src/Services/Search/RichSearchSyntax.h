#pragma once

// The parts of a rich query that the search field colours, the application
// token being typed, and the token written for a chosen application.
// Positions are UTF-16 code units (QString indices) of the exact text passed
// in. Pure functions; thread-safe.

#include "Services/Search/SearchText.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavra {

enum class RichSearchSyntaxTokenKind { logicalAnd, logicalOr, appToken, quotedText };

struct RichSearchSyntaxToken {
    RichSearchSyntaxTokenKind kind = RichSearchSyntaxTokenKind::logicalAnd;
    SearchTextRange range;

    friend bool operator==(const RichSearchSyntaxToken&, const RichSearchSyntaxToken&) = default;
};

size_t qHash(const RichSearchSyntaxToken& token, size_t seed = 0) noexcept;

struct RichSearchActiveAppToken {
    SearchTextRange range;  // from the at-sign to the end of the query
    QString filter;         // the name typed so far, trimmed and normalized; may be empty

    friend bool operator==(const RichSearchActiveAppToken&, const RichSearchActiveAppToken&) = default;
};

// The operator words, application filters and quoted phrases of the query,
// in order, never overlapping; an at-sign without a name and an empty pair of
// quotes are tokens too.
QList<RichSearchSyntaxToken> richSearchSyntaxTokens(const QString& query);

// The application filter the query ends in while it is still being typed (no
// trailing blank, not a closed quoted name), or none.
std::optional<RichSearchActiveAppToken> activeRichAppToken(const QString& query);

// The token that puts the application name into a rich query: "@Name", or
// "@\"…\"" with backslashes and quotes escaped when the name has blanks,
// quotes or backslashes or reads as an operator word. The rich lexer reads it
// back as one application term, the normalized trimmed name; the exception is
// a name that starts with a combining mark or has one fused to a quote or
// backslash, which no written form can keep apart from the syntax.
QString makeRichAppToken(const QString& appName);

}  // namespace kavra
