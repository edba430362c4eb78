#pragma once

#include "ViewModels/Theme.h"

#include <QColor>
#include <QList>
#include <QString>

namespace kavra {

// One coloured run of a rich query.
struct RichSegment {
    QString text;
    QColor color;
    friend bool operator==(const RichSegment&, const RichSegment&) = default;
};

// The standard colours of operator words and quoted phrases.
QColor richOperatorColor();
QColor richQuotedColor();

// The query as coloured runs, in order, whose texts put together give back
// the query exactly: operator words orange, application terms the accent,
// quoted phrases teal, the rest textPrimary. Token ranges are clamped to the
// query, and a token that starts before the end of the previous one is
// skipped, so the runs rebuild the query whatever the tokenizer hands back.
// Any thread.
QList<RichSegment> richSegments(const QString& query, const Theme& theme);

// The kinds of the query's rich tokens in order, "logicalAnd", "logicalOr",
// "appToken", "quotedText", joined with ","; "none" without a token.
QString richSyntaxTokenSummary(const QString& query);

}  // namespace kavra
