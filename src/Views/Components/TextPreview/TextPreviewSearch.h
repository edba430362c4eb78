#pragma once

#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace kavra {

// A range of text in UTF-16 units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The matches of a query in text order (never overlapping) and the selected
// one, absent exactly when there are none.
struct TextPreviewSearchResult {
    std::vector<TextRange> ranges;
    std::optional<TextRange> selectedRange;
    friend bool operator==(const TextPreviewSearchResult&, const TextPreviewSearchResult&) = default;
};

// A background laid over a range: a theme role at an alpha.
struct TextBackgroundRun {
    TextRange range;
    TextPreviewColourRole role = TextPreviewColourRole::accentSubtle;
    double alpha = 1.0;
    friend bool operator==(const TextBackgroundRun&, const TextBackgroundRun&) = default;
};

// The text preview's in-text search. Pure; any thread.
namespace TextPreviewSearch {

// Every occurrence of the trimmed query in text, ignoring case (simple case
// folding, so a match is as long as the query), each search starting where the
// previous match ended. selectedIndex is clamped into the list. An empty
// trimmed query gives nothing.
TextPreviewSearchResult highlights(QStringView text, QStringView query, qsizetype selectedIndex);

// The backgrounds of a search result, in the order they are laid: every match
// in the accent at 0.22, then the selected one in the accent at 0.55 over it.
// Both themes' subtle accent lies too close to their page for a match to be
// seen in it; the accent shows at both strengths, the current one darker.
std::vector<TextBackgroundRun> applyHighlights(const std::vector<TextRange>& ranges,
                                               std::optional<TextRange> selectedRange);

inline constexpr double kMatchAlpha = 0.22;
inline constexpr double kSelectedMatchAlpha = 0.55;

}  // namespace TextPreviewSearch

}  // namespace kavra
