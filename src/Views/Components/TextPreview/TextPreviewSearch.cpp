#include "Views/Components/TextPreview/TextPreviewSearch.h"

#include <algorithm>

namespace kavra {

namespace {

// 256 KiB a block: below the allocator's threshold for mapping fresh memory.
constexpr std::size_t kMatchBlockSize = 16'384;

}  // namespace

TextPreviewSearchResult TextPreviewSearch::highlights(QStringView text, QStringView query, qsizetype selectedIndex) {
    const QStringView needle = query.trimmed();
    if (needle.isEmpty()) return {};
    // Matches are gathered in blocks and copied once into a list of the exact
    // size: one list grown to hundreds of thousands of matches was copied some
    // twenty times, each time into memory never touched before.
    std::vector<std::vector<TextRange>> blocks;
    std::size_t count = 0;
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
        if (blocks.empty() || blocks.back().size() == kMatchBlockSize) blocks.emplace_back().reserve(kMatchBlockSize);
        blocks.back().push_back({.location = at, .length = needle.size()});
        ++count;
        if (at + needle.size() >= text.size()) break;
    }
    if (count == 0) return {};
    TextPreviewSearchResult result;
    result.ranges.reserve(count);
    for (const std::vector<TextRange>& block : blocks) result.ranges.insert(result.ranges.end(), block.begin(), block.end());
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
        runs.push_back({.range = range, .role = TextPreviewColourRole::accent, .alpha = kMatchAlpha});
    if (selectedRange)
        runs.push_back({.range = *selectedRange, .role = TextPreviewColourRole::accent, .alpha = kSelectedMatchAlpha});
    return runs;
}

}  // namespace kavra
