#pragma once

// Internal to the search: finding a keyword in a text while ignoring letter
// case and diacritics (ICU collation, root locale, primary strength).
// Thread-safe: each thread keeps its own ICU searcher.

#include "Services/Search/SearchText.h"

#include <QList>
#include <QString>

namespace kavra::search_detail {

// Appends the non-overlapping matches of the keyword in the text, left to
// right, as UTF-16 ranges of the text. Matches start and end on character
// boundaries and may differ in length from the keyword ("Cafe\u0301").
void appendCollatedMatches(const QString& text, const QString& keyword, QList<SearchTextRange>& out);

// The same through ICU's collation search in every case, without the fast
// path for printable ASCII; for tests that compare the two.
void appendCollatedMatchesWithIcu(const QString& text, const QString& keyword, QList<SearchTextRange>& out);

}  // namespace kavra::search_detail
