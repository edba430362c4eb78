#include "Views/Components/TextPreview/TextPreviewSearch.h"

#include <algorithm>

namespace kavra {

TextPreviewSearchResult TextPreviewSearch::highlights(QStringView text, QStringView query, qsizetype selectedIndex) {
    const QStringView needle = query.trimmed();
    if (needle.isEmpty()) return {};
    TextPreviewSearchResult result;
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
        result.ranges.push_back({.location = at, .length = needle.size()});
        if (at + needle.size() >= text.size()) break;
    }
    if (result.ranges.empty()) return {};
    const auto last = static_cast<qsizetype>(result.ranges.size()) - 1;
    result.selectedRange =
        result.ranges[static_cast<std::size_t>(std::min(last, std::max<qsizetype>(selectedIndex, 0)))];
    return result;
}

std::vector<TextBackgroundRun> TextPreviewSearch::applyHighlights(const std::vector<TextRange>& ranges,
                                                                  std::optional<TextRange> selectedRange) {
    std::vector<TextBackgroundRun> runs;
    runs.reserve(ranges.size() + 1);
    for (const TextRange& range : ranges)
        runs.push_back({.range = range, .role = TextPreviewColourRole::accentSubtle, .alpha = kMatchAlpha});
    if (selectedRange)
        runs.push_back({.range = *selectedRange, .role = TextPreviewColourRole::accent, .alpha = kSelectedMatchAlpha});
    return runs;
}

}  // namespace kavra
