/*
 * Turns the text of a rich query into positioned items, then lexemes, then clauses. The scanner
 * splits the query into quoted segments, @ application names and words; the lexeme step drops
 * empty values and recognizes the operator words; the clause step groups terms, starting a new
 * group at "or". Every step takes the previous one's result, so a query scanned once can serve
 * several consumers. No input is rejected: unclosed quotes and stray operators still give a
 * result.
 */
#include "Services/Search/RichSearchLexer.h"

#include "Services/Search/SearchNormalization.h"

#include <QSet>

namespace kavra::search_detail {

// An unclosed segment runs to the end of the query with `closed` left false. A backslash keeps the
// next character literally, whatever it is: a\"b" yields a"b, and \n yields a plain n.
QuotedSegment consumeQuotedSegment(const SearchCharacters& query, qsizetype& index) {
    QuotedSegment segment;
    bool escaping = false;
    while (index < query.count()) {
        // Advancing before the branches means the closing quote is consumed too, so the caller
        // resumes right behind it.
        const qsizetype current = index++;
        if (escaping) {
            segment.value += query.at(current);
            escaping = false;
        } else if (query.is(current, u'\\')) {
            escaping = true;
        } else if (query.is(current, u'"')) {
            segment.closed = true;
            return segment;
        } else {
            segment.value += query.at(current);
        }
    }
    return segment;  // a trailing backslash is dropped
}

namespace {

// Index of the first whitespace character at or after `index`, or the end.
qsizetype runEnd(const SearchCharacters& chars, qsizetype index) {
    while (index < chars.count() && !chars.isWhitespace(index)) ++index;
    return index;
}

}  // namespace

std::vector<RichScanItem> scanRichQuery(const QString& query) {
    std::vector<RichScanItem> items;
    if (query.isEmpty()) return items;
    const SearchCharacters chars(query);
    qsizetype index = 0;
    while (true) {
        while (index < chars.count() && chars.isWhitespace(index)) ++index;
        if (index >= chars.count()) break;
        const qsizetype start = index;
        RichScanItem item;
        // `index` counts characters, while items carry UTF-16 positions, hence the conversion
        // through offset() here and for the end.
        item.start = chars.offset(start);
        if (chars.is(start, u'"')) {
            ++index;
            QuotedSegment segment = consumeQuotedSegment(chars, index);
            item.kind = RichScanItem::Kind::quoted;
            item.value = std::move(segment.value);
            item.closed = segment.closed;
        } else if (chars.is(start, u'@')) {
            item.kind = RichScanItem::Kind::app;
            ++index;
            // The quote must follow the at-sign directly. In @ "x" the name is empty and "x"
            // becomes a separate quoted item.
            if (index < chars.count() && chars.is(index, u'"')) {
                ++index;
                QuotedSegment segment = consumeQuotedSegment(chars, index);
                item.value = std::move(segment.value);
                item.quotedName = true;
                item.closed = segment.closed;
            } else {
                const qsizetype nameStart = index;
                index = runEnd(chars, index);
                item.value = chars.slice(nameStart, index).toString();
            }
        } else {
            // Quotes and at-signs are special only at the start of an item, so a@b and a"b are
            // single words. After a closing quote no blank is needed: "a"b scans as a quoted a and
            // a word b.
            index = runEnd(chars, index);
            item.kind = RichScanItem::Kind::word;
            item.value = chars.slice(start, index).toString();
        }
        item.end = chars.offset(index);
        item.normalized = normalizedTerm(item.value);
        items.push_back(std::move(item));
    }
    return items;
}

QString normalizedTerm(const QString& text) { return normalizeForSearch(trimForSearch(text)); }

std::vector<RichSearchLexeme> richSearchLexemes(const std::vector<RichScanItem>& items) {
    using Kind = RichSearchLexeme::Kind;
    std::vector<RichSearchLexeme> lexemes;
    for (const RichScanItem& item : items) {
        const QString& value = item.normalized;
        // Drops a lone at-sign and empty or blank quotes, which the scanner still reports as
        // items.
        if (value.isEmpty()) continue;
        switch (item.kind) {
            case RichScanItem::Kind::quoted: lexemes.push_back({Kind::text, value, {}}); break;
            case RichScanItem::Kind::app: lexemes.push_back({Kind::app, value, {}}); break;
            case RichScanItem::Kind::word:
                // Operators are compared in normalized form, so OR works like or. Quoted "or"
                // never gets here and stays a search term.
                if (value == u"or")
                    lexemes.push_back({Kind::op, {}, RichSearchLogicalOperator::logicalOr});
                else if (value == u"and")
                    lexemes.push_back({Kind::op, {}, RichSearchLogicalOperator::logicalAnd});
                else
                    lexemes.push_back({Kind::text, value, {}});
                break;
        }
    }
    return lexemes;
}

std::vector<RichSearchLexeme> parseRichSearchLexemes(const QString& query) {
    return richSearchLexemes(scanRichQuery(query));
}

QList<SearchQueryClause> parseRichSearchClauses(const QString& query) {
    return richSearchClauses(parseRichSearchLexemes(query));
}

QList<SearchQueryClause> richSearchClauses(const std::vector<RichSearchLexeme>& lexemes) {
    QList<SearchQueryClause> clauses;
    QStringList texts;
    QStringList apps;
    bool pendingOr = false;
    auto flushCurrentClause = [&] {
        // With nothing collected no clause is added, so a leading "or" has no effect.
        if (texts.isEmpty() && apps.isEmpty()) return;
        clauses.append({orderedUnique(texts), orderedUnique(apps)});
        texts.clear();
        apps.clear();
    };
    for (const RichSearchLexeme& lexeme : lexemes) {
        if (lexeme.kind == RichSearchLexeme::Kind::op) {
            // In a run of operators the last one wins: "a or and b" stays one clause.
            pendingOr = lexeme.op == RichSearchLogicalOperator::logicalOr;
            continue;
        }
        // The split waits for the next term, which makes a trailing "or" harmless. For "a or b @c"
        // the term b flushes {a}, then b and the application c share the second clause.
        if (pendingOr) flushCurrentClause();
        (lexeme.kind == RichSearchLexeme::Kind::text ? texts : apps).append(lexeme.value);
        pendingOr = false;
    }
    flushCurrentClause();
    return clauses;
}

// The first occurrence fixes the position: b, a, b becomes b, a.
QStringList orderedUnique(const QStringList& values) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& value : values) {
        if (value.isEmpty() || seen.contains(value)) continue;
        seen.insert(value);
        result.append(value);
    }
    return result;
}

}  // namespace kavra::search_detail
