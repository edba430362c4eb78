#pragma once

// The plain and rich query languages and the plan built from a query.
// Pure functions of their arguments: no state, no cache, no failure; safe to
// call from any thread.

#include "Models/ClipModels.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kavra {

// One alternative of a plan: a clip matches it when its text contains every
// text term and its application matches every application term. Terms are
// normalized (normalizeForSearch).
struct SearchQueryClause {
    QStringList textTerms;
    QStringList appTerms;

    // The text terms of 3 or more characters, in order: the ones the trigram
    // full-text index can look up.
    QStringList ftsTextTerms() const;

    friend bool operator==(const SearchQueryClause&, const SearchQueryClause&) = default;
};

// Hashes the count and elements of textTerms, then of appTerms.
size_t qHash(const SearchQueryClause& clause, size_t seed = 0) noexcept;

struct SearchQueryPlan {
    QString rawQuery;  // as passed in, not trimmed
    SearchExperienceMode mode = SearchExperienceMode::rich;
    QList<SearchQueryClause> clauses;  // a clip matches the plan when it matches any clause
    QStringList highlightKeywords;     // words to mark in result rows
    bool hasAppFilters = false;
    bool hasTextTerms = false;
    bool hasFTSTextTerms = false;
    bool meetsExecutionRequirement = false;  // the query says enough to run a search
    bool shouldShowShortQueryHint = false;   // tell the user the query is too short

    // True when nothing searchable was typed. A search runs only for a plan
    // that is not empty and meets the execution requirement.
    bool isEmpty() const { return clauses.isEmpty(); }

    friend bool operator==(const SearchQueryPlan&, const SearchQueryPlan&) = default;
};

// The plain-mode keywords, lower-cased, in query order, duplicates kept:
// blank-separated words of 2 or more characters and quoted phrases of any
// length (a backslash inside quotes escapes the next character).
QStringList parseKeywords(const QString& query);

// The plan of the query in the given mode.
SearchQueryPlan buildSearchQueryPlan(const QString& rawQuery, SearchExperienceMode mode);

}  // namespace kavra
