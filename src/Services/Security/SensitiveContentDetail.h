#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Internals of SensitiveContentDetector exposed for its tests, fuzzer and
// benchmark; nothing else should include this.
namespace kavra::sensitive_detail {

// The detector's two operations with an explicit regex time limit (see
// regexTimeLimit in Platform/BoundedRegex.h).
bool containsSensitiveData(const QString& text, std::int32_t timeLimit);
QString maskSensitiveData(const QString& text, std::int32_t timeLimit);

enum class Pattern { keyword, socialSecurityNumber };

enum class SearchMode {
    anchored,   // the detector's search: the engine runs only near the characters a match must hold
    wholeText,  // the engine searches the whole text itself
};

using MatchRange = std::pair<qsizetype, qsizetype>;  // UTF-16 start and end

// Every match of the pattern from left to right, without overlap; nothing when
// the pass reached its time limit. Both modes give the same matches.
std::optional<std::vector<MatchRange>> patternMatches(Pattern pattern, const QString& text, SearchMode mode);

}  // namespace kavra::sensitive_detail
