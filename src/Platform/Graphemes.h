#pragma once

#include <QString>

#include <vector>

namespace kavra {

// User-perceived characters (extended grapheme clusters, ICU BreakIterator in
// the root locale). Offsets are UTF-16 indices into the QString. Linear in the
// text's length; thread-safe.

// The start offset of every cluster, followed by text.size(); {0} for "".
std::vector<qsizetype> graphemeBoundaries(const QString& text);

// The number of clusters.
qsizetype graphemeCount(const QString& text);

// The first `count` clusters of text (the whole text when it has fewer).
QString graphemePrefix(const QString& text, qsizetype count);

// The length in UTF-16 units of the first `count` clusters that start at
// offset `from`, which must be a cluster start (up to the text's end). Walks
// only those clusters, so repeated calls over one text stay linear.
qsizetype graphemeSpan(const QString& text, qsizetype from, qsizetype count);

}  // namespace kavra
