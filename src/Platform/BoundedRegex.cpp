/*
 * Runs ICU regular expressions under a cap on engine work. A RegexPass builds its matcher in
 * ready() at the first search, and each search hands its ICU status to settle(), which turns a
 * failure into `abandoned` and marks the pass failed for good. Two limits act together: the time
 * limit, which ICU counts afresh for each search, and ticksLeft_, which spendTick lowers across
 * all searches of the pass. The free functions at the end each wrap a pass of their own.
 */
#include "Platform/BoundedRegex.h"

#include <unicode/regex.h>

#include <algorithm>
#include <limits>

namespace kavra {
namespace {

// ICU calls this about once per 10,000 engine steps, and a false return stops the search with an
// error status. With 100 ticks left, 99 calls let the work go on and the hundredth ends it.
UBool U_CALLCONV spendTick(const void* context, int32_t) {
    auto* ticksLeft = static_cast<std::int64_t*>(const_cast<void*>(context));
    return --*ticksLeft > 0;
}

}  // namespace

RegexPattern::RegexPattern(QStringView source, RegexCase letterCase) {
    UParseError where;
    UErrorCode status = U_ZERO_ERROR;
    const uint32_t flags = letterCase == RegexCase::insensitive ? UREGEX_CASE_INSENSITIVE : 0;
    const icu::UnicodeString pattern(reinterpret_cast<const UChar*>(source.utf16()),
                                     static_cast<int32_t>(source.size()));
    compiled_.reset(icu::RegexPattern::compile(pattern, flags, where, status));
    if (U_FAILURE(status)) compiled_.reset();
}

RegexPattern::~RegexPattern() = default;

std::int32_t regexTimeLimit(qsizetype textLength) {
    // ~1M engine steps, plus ~80 per UTF-16 unit.
    constexpr std::int64_t kFloor = 100;
    constexpr std::int64_t kUnitsPerTick = 128;
    // An empty text gets 100 ticks, one of 1,280 units gets 110. The sum is made in 64 bits and
    // capped before it is narrowed.
    const std::int64_t limit = kFloor + static_cast<std::int64_t>(textLength) / kUnitsPerTick;
    return static_cast<std::int32_t>(std::min<std::int64_t>(limit, std::numeric_limits<std::int32_t>::max()));
}

// ticksLeft_ starts from timeLimit_, so timeLimit_ must stay declared before it in the class.
RegexPass::RegexPass(const RegexPattern& pattern, QStringView text, std::optional<std::int32_t> timeLimit)
    : pattern_(pattern),
      text_(text),
      timeLimit_(timeLimit ? *timeLimit : regexTimeLimit(text.size())),
      ticksLeft_(timeLimit_) {}

RegexPass::~RegexPass() {
    // The matcher reads through input_, so it must go before the text is closed; left to the
    // member destructors it would go after.
    matcher_.reset();
    utext_close(&input_);
}

RegexResult RegexPass::matchAt(qsizetype start) {
    if (!ready()) return RegexResult::abandoned;
    UErrorCode status = U_ZERO_ERROR;
    matcher_->region(start, text_.size(), status);
    const bool found = U_SUCCESS(status) && matcher_->lookingAt(status);
    return settle(found, status);
}

RegexResult RegexPass::next() {
    if (!ready()) return RegexResult::abandoned;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher_->find(status);
    return settle(found, status);
}

RegexResult RegexPass::findIn(qsizetype from, qsizetype to) {
    if (!ready()) return RegexResult::abandoned;
    UErrorCode status = U_ZERO_ERROR;
    matcher_->useTransparentBounds(false);
    matcher_->useAnchoringBounds(true);
    matcher_->setTimeLimit(regexTimeLimit(to - from), status);
    // Setting the region resets the matcher, so find() starts at from and not after an earlier
    // match.
    matcher_->region(from, to, status);
    const bool found = U_SUCCESS(status) && matcher_->find(status);
    return settle(found, status);
}

RegexRange RegexPass::range(int group) const {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t start = matcher_->start64(group, status);
    const int64_t end = matcher_->end64(group, status);
    if (U_FAILURE(status) || start < 0) return {};
    return RegexRange{static_cast<qsizetype>(start), static_cast<qsizetype>(end)};
}

int RegexPass::groupCount() const { return matcher_->groupCount(); }

bool RegexPass::ready() {
    if (matcher_ || failed_) return !failed_;
    // Set first so that each early return below leaves the pass failed; only a complete setup
    // clears it.
    failed_ = true;
    if (!pattern_.compiled_) return false;
    UErrorCode status = U_ZERO_ERROR;
    utext_openUChars(&input_, reinterpret_cast<const UChar*>(text_.utf16()), text_.size(), &status);
    matcher_.reset(pattern_.compiled_->matcher(status));
    if (U_FAILURE(status) || !matcher_) return false;
    matcher_->reset(&input_);
    // \b at a tried position must see the characters before it.
    matcher_->useTransparentBounds(true);
    matcher_->useAnchoringBounds(false);
    matcher_->setTimeLimit(timeLimit_, status);
    matcher_->setMatchCallback(spendTick, &ticksLeft_, status);
    failed_ = U_FAILURE(status);
    return !failed_;
}

RegexResult RegexPass::settle(bool found, int status) {
    if (U_FAILURE(static_cast<UErrorCode>(status))) {
        failed_ = true;
        return RegexResult::abandoned;
    }
    return found ? RegexResult::found : RegexResult::notFound;
}

RegexResult regexFound(const RegexPattern& pattern, QStringView text) { return RegexPass(pattern, text).next(); }

std::optional<std::vector<RegexRange>> regexMatches(const RegexPattern& pattern, QStringView text) {
    RegexPass pass(pattern, text);
    std::vector<RegexRange> matches;
    for (RegexResult found = pass.next(); found != RegexResult::notFound; found = pass.next()) {
        // The matches gathered so far are dropped, so a partial list is never returned as a full
        // one.
        if (found == RegexResult::abandoned) return std::nullopt;
        matches.push_back(pass.range());
    }
    return matches;
}

}  // namespace kavra
