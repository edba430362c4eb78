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

}  // namespace kavra
