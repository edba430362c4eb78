#pragma once

#include <QStringView>

#include <unicode/utext.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
class RegexMatcher;
U_NAMESPACE_END

namespace kavra {

// Regular expressions on ICU, with every search bounded. Clip text is outside
// input and a backtracking engine can take minutes on a few hundred kilobytes
// (a "^\s*" pattern on a text of line breaks is quadratic), so each search has
// a time limit scaled with the searched length and each pass over a text a
// tick budget for all of its searches; a search that reaches either is
// `abandoned`, never taken for a result. Offsets are UTF-16 units.
//
// Everything here is reentrant: a RegexPattern is compiled once and only read
// afterwards, so it may be shared between threads; each RegexPass has its own
// matcher and belongs to one thread.

enum class RegexCase { sensitive, insensitive };

enum class RegexResult {
    notFound,
    found,
    abandoned,  // the engine gave up (time, tick budget, stack or memory) or the pattern did not compile
};

struct RegexRange {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const RegexRange&, const RegexRange&) = default;
};

// A compiled pattern. Not copyable; create once (a function-local static) and share.
class RegexPattern {
public:
    // Compiles source in ICU syntax; a pattern that does not compile gives
    // `abandoned` for every search (isValid() false).
    explicit RegexPattern(QStringView source, RegexCase letterCase = RegexCase::sensitive);
    ~RegexPattern();
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;

    bool isValid() const { return compiled_ != nullptr; }

private:
    friend class RegexPass;
    std::unique_ptr<icu::RegexPattern> compiled_;
};

// The work allowed to one search over textLength UTF-16 units, as an ICU time
// limit (units of 10,000 engine steps): a fixed floor plus a share
// proportional to the length, far above what ordinary patterns need on any
// text, so reaching it means the engine went astray.
std::int32_t regexTimeLimit(qsizetype textLength);

// One pass of a pattern over one text: its own matcher, created at the first
// search (most texts give the engine nothing to try), and one tick budget for
// every search it makes. The text must outlive the pass. Once a search is
// abandoned every later one is too. A pass searches either by findIn or by
// matchAt and next, not both. One thread.
class RegexPass {
public:
    // timeLimit bounds each search; the pass's budget is the same number of
    // ticks for all searches together. Omitted, it is regexTimeLimit(text).
    RegexPass(const RegexPattern& pattern, QStringView text, std::optional<std::int32_t> timeLimit = std::nullopt);
    ~RegexPass();
    RegexPass(const RegexPass&) = delete;
    RegexPass& operator=(const RegexPass&) = delete;

    // Whether a match starts exactly at start (the characters before it are
    // seen by \b and look-behind).
    RegexResult matchAt(qsizetype start);

    // The next match of a search over the whole text, from left to right.
    RegexResult next();

    // The first match inside text[from, to), searched as if that slice were
    // the whole text: ^, $ and \b see nothing outside it. Its time limit is
    // scaled with the slice's length.
    RegexResult findIn(qsizetype from, qsizetype to);

    // The last match's range, or that of a capture group (empty when the
    // group took no part). Only after a `found`.
    RegexRange range(int group = 0) const;
    int groupCount() const;

private:
    bool ready();
    RegexResult settle(bool found, int status);

    const RegexPattern& pattern_;
    QStringView text_;
    std::int32_t timeLimit_;
    std::int64_t ticksLeft_;
    UText input_ = UTEXT_INITIALIZER;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    bool failed_ = false;
};

// Whether pattern matches anywhere in text (the first match is enough).
RegexResult regexFound(const RegexPattern& pattern, QStringView text);

// Every match of pattern in text from left to right, without overlap (an
// empty match moves the search on by one character); nothing when a search
// was abandoned.
std::optional<std::vector<RegexRange>> regexMatches(const RegexPattern& pattern, QStringView text);

}  // namespace kavra
