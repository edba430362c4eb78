#pragma once

#include <QString>

#include <algorithm>

namespace kavra {

// The longest text Format produces, in UTF-16 units (64 MB). Indentation grows
// with depth, so a hostile text of a few megabytes (200,000 nested elements,
// or millions of values 512 levels deep) would otherwise format to gigabytes;
// a printer stops once its output passes this length.
inline constexpr qsizetype kMaxFormattedLength = 32 * 1024 * 1024;

// The formatted text would pass kMaxFormattedLength.
struct FormattedTooLarge {};

// Appends the indentation of one line at depth levels: 4 spaces a level.
inline void appendIndent(QString& out, qsizetype depth) {
    static constexpr QStringView kSpaces = u"                                                                ";
    for (qsizetype left = 4 * depth; left > 0; left -= kSpaces.size())
        out.append(kSpaces.first(std::min(left, kSpaces.size())));
}

}  // namespace kavra
