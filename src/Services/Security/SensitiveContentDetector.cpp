#include "Services/Security/SensitiveContentDetector.h"

#include "Platform/BoundedRegex.h"
#include "Services/Security/SensitiveContentDetail.h"

#include <QStringView>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

namespace kavra {
namespace {

using sensitive_detail::Pattern;

// Stands for the whole text when a search could not be completed.
constexpr QStringView kUndecidedMask = u"****";

struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;
};

char32_t codePointAt(QStringView text, qsizetype pos) {
    const char16_t unit = text[pos].unicode();
    if (QChar::isHighSurrogate(unit) && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[pos + 1].unicode());
    return unit;
}

// ----------------------------------------------------------------------------
// Private-key blocks

constexpr QStringView kOpeningHead = u"-----BEGIN ";
constexpr QStringView kClosingHead = u"-----END ";
constexpr QStringView kKeyKinds[] = {u"RSA ", u"EC ", u"DSA ", u"OPENSSH ", u"ENCRYPTED "};
constexpr QStringView kKeyTail = u"PRIVATE KEY-----";
constexpr QStringView kPrivateKeyMask = u"[REDACTED PRIVATE KEY]";

// The length of the marker that begins with head at pos ("-----BEGIN ",
// an optional key kind, "PRIVATE KEY-----"), or 0 when there is none.
qsizetype markerLength(QStringView text, qsizetype pos, QStringView head) {
    QStringView rest = text.sliced(pos);
    if (!rest.startsWith(head)) return 0;
    rest = rest.sliced(head.size());
    if (rest.startsWith(kKeyTail)) return head.size() + kKeyTail.size();
    for (QStringView kind : kKeyKinds) {
        if (rest.startsWith(kind) && rest.sliced(kind.size()).startsWith(kKeyTail))
            return head.size() + kind.size() + kKeyTail.size();
    }
    return 0;
}

std::optional<TextRange> findMarker(QStringView text, qsizetype from, QStringView head) {
    for (qsizetype at = text.indexOf(head, from); at >= 0; at = text.indexOf(head, at + 1)) {
        if (const qsizetype length = markerLength(text, at, head)) return TextRange{at, at + length};
    }
    return std::nullopt;
}

// Calls visit(block) for each private-key block from left to right, until it
// returns false: an opening marker through the first closing marker after it.
// A backtracking engine retries every later opening marker when one has no
// closing marker, which is quadratic on a text full of them; but then no later
// one has a closing marker either, so the scan stops there, and every character
// is looked at once.
template <typename Visit>
void forEachPrivateKeyBlock(QStringView text, Visit visit) {
    qsizetype from = 0;
    while (true) {
        const std::optional<TextRange> opening = findMarker(text, from, kOpeningHead);
        if (!opening) return;
        const std::optional<TextRange> closing = findMarker(text, opening->end, kClosingHead);
        if (!closing) return;
        if (!visit(TextRange{opening->start, closing->end})) return;
        from = closing->end;
    }
}

bool containsPrivateKey(QStringView text) {
    bool found = false;
    forEachPrivateKeyBlock(text, [&](TextRange) {
        found = true;
        return false;
    });
    return found;
}

QString replacePrivateKeys(const QString& text) {
    QString result;
    qsizetype copied = 0;
    forEachPrivateKeyBlock(text, [&](TextRange block) {
        result.append(QStringView(text).sliced(copied, block.start - copied)).append(kPrivateKeyMask);
        copied = block.end;
        return true;
    });
    if (copied == 0) return text;
    return result.append(QStringView(text).sliced(copied));
}

// ----------------------------------------------------------------------------
// Keyword and social-security patterns

// The patterns are compiled once and never freed, so a search still running
// while the process exits cannot meet a destroyed pattern.
const RegexPattern& keywordRegex() {
    static const RegexPattern* const pattern = new RegexPattern(
        uR"((?i)\b(password|passwd|pwd|secret|token|api[_-]?key|access[_-]?key|private[_-]?key)\s*[:=]\s*\S+)");
    return *pattern;
}

const RegexPattern& ssnRegex() {
    static const RegexPattern* const pattern = new RegexPattern(uR"(\b\d{3}-\d{2}-\d{4}\b)");
    return *pattern;
}

// Trying the engine at a position costs about as much as a short match, and
// ordinary text has millions of positions; but every match holds an anchor
// character a bounded distance from its start: a keyword match the ":" or "="
// after its keyword and white space, a social-security match its first hyphen
// three digits in. So the engine is tried only at the positions from which a
// match could reach an anchor, each position once and in text order, which
// yields exactly the matches of one search over the whole text.
struct Window {
    qsizetype from = 0;  // the first position to try
    qsizetype to = 0;    // just after the last
};

// A keyword takes at most 14 letters of the pattern and every character of the
// text matches at least one of them, so 14 UTF-16 units; this leaves room for
// surrogate pairs.
constexpr qsizetype kKeywordReach = 28;

// Every spelling the keyword pattern accepts.
constexpr QStringView kKeywords[] = {u"password",   u"passwd",     u"pwd",         u"secret",     u"token",
                                     u"apikey",     u"api_key",    u"api-key",     u"accesskey",  u"access_key",
                                     u"access-key", u"privatekey", u"private_key", u"private-key"};
constexpr qsizetype kLongestKeyword = 11;

qsizetype codePointStartBefore(QStringView text, qsizetype pos) {
    if (pos >= 2 && text[pos - 1].isLowSurrogate() && text[pos - 2].isHighSurrogate()) return pos - 2;
    return pos - 1;
}

// True for every character the engine's \s matches (and a few more, which
// only widens a window).
bool mayBeWhiteSpace(char32_t c) {
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return u_isUWhiteSpace(static_cast<UChar32>(c)) || u_isWhitespace(static_cast<UChar32>(c)) ||
           type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR || c == 0x85;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Keyword matches end right before the white space that ends at a ":" or "="
// (the white space itself holds no keyword letter) and start within
// kKeywordReach before that. Every keyword ends in d, t, n or y, and an ASCII
// character matches only its own letter in either case, so an anchor after any
// other ASCII character is passed over.
template <typename Visit>
void forEachKeywordWindow(QStringView text, Visit visit) {
    qsizetype colon = text.indexOf(u':');
    qsizetype equals = text.indexOf(u'=');
    while (colon >= 0 || equals >= 0) {
        qsizetype i;
        if (equals < 0 || (colon >= 0 && colon < equals)) {
            i = colon;
            colon = text.indexOf(u':', colon + 1);
        } else {
            i = equals;
            equals = text.indexOf(u'=', equals + 1);
        }
        qsizetype keywordEnd = i;
        while (keywordEnd > 0) {
            const qsizetype before = codePointStartBefore(text, keywordEnd);
            if (!mayBeWhiteSpace(codePointAt(text, before))) break;
            keywordEnd = before;
        }
        if (keywordEnd == 0) continue;
        const QStringView before = text.sliced(0, keywordEnd).last(std::min(keywordEnd, kLongestKeyword));
        const bool ascii = std::all_of(before.begin(), before.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            if (!visit(Window{keywordEnd - kKeywordReach, keywordEnd})) return;
            continue;
        }
        // ASCII text can only spell a keyword itself; no keyword ends another one.
        for (QStringView keyword : kKeywords) {
            if (before.endsWith(keyword, Qt::CaseInsensitive)) {
                const qsizetype start = keywordEnd - keyword.size();
                if (!visit(Window{start, start + 1})) return;
                break;
            }
        }
    }
}

// Social-security matches start three decimal digits (3 to 6 units) before a
// hyphen that a decimal digit follows. When those characters are ASCII they
// settle the question at once.
template <typename Visit>
void forEachSsnWindow(QStringView text, Visit visit) {
    for (qsizetype i = text.indexOf(u'-'); i >= 0; i = text.indexOf(u'-', i + 1)) {
        if (i < 3 || i + 1 >= text.size()) continue;
        if (text[i + 1].unicode() < 0x80 && !isAsciiDigit(text[i + 1])) continue;
        const QStringView before = text.sliced(i - 3, 3);
        const bool ascii = std::all_of(before.begin(), before.end(), [](QChar c) { return c.unicode() < 0x80; });
        Window window{i - 6, i - 2};
        if (ascii) {
            if (!std::all_of(before.begin(), before.end(), isAsciiDigit)) continue;
            window.from = i - 3;
        }
        if (!visit(window)) return;
    }
}

// Characters that can begin a keyword under the pattern's case-insensitive
// matching: those whose full case folding begins with p, s, t or a (besides
// the ASCII letters: ſ, ß, ẞ, ﬅ, ﬆ, ẗ, ẚ and the like).
const icu::UnicodeSet& keywordInitials() {
    static const icu::UnicodeSet* const initials = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto* set = new icu::UnicodeSet(u"[pstaPSTA]", status);
        const icu::UnicodeSet folding(u"[:Changes_When_Casefolded:]", status);
        for (int32_t r = 0; U_SUCCESS(status) && r < folding.getRangeCount(); ++r) {
            for (UChar32 c = folding.getRangeStart(r); c <= folding.getRangeEnd(r); ++c) {
                const icu::UnicodeString folded = icu::UnicodeString(c).foldCase();
                if (!folded.isEmpty() && u_strchr(u"psta", folded.char32At(0))) set->add(c);
            }
        }
        set->freeze();
        return set;
    }();
    return *initials;
}

// Whether a match of the pattern may start with c; false only when it cannot.
bool mayStartMatch(Pattern pattern, char32_t c) {
    if (pattern == Pattern::keyword) return keywordInitials().contains(static_cast<UChar32>(c));
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

const RegexPattern& regexFor(Pattern pattern) { return pattern == Pattern::keyword ? keywordRegex() : ssnRegex(); }

template <typename Visit>
void forEachWindow(Pattern pattern, QStringView text, Visit visit) {
    if (pattern == Pattern::keyword) {
        forEachKeywordWindow(text, visit);
    } else {
        forEachSsnWindow(text, visit);
    }
}

// Calls onMatch(pass) for each match from left to right until it returns
// false; false when the pass could not be completed.
template <typename OnMatch>
bool forEachMatch(Pattern pattern, RegexPass& pass, QStringView text, OnMatch onMatch) {
    qsizetype cursor = 0;  // positions before it are tried or inside a match
    bool complete = true;
    forEachWindow(pattern, text, [&](Window window) {
        for (qsizetype start = std::max(window.from, cursor); start < window.to; ++start) {
            if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate()) continue;
            if (!mayStartMatch(pattern, codePointAt(text, start))) continue;
            const RegexResult result = pass.matchAt(start);
            if (result == RegexResult::abandoned) {
                complete = false;
                return false;
            }
            if (result == RegexResult::notFound) continue;
            if (!onMatch(pass)) return false;
            cursor = pass.range().end;
            start = cursor - 1;
        }
        cursor = std::max(cursor, window.to);
        return true;
    });
    return complete;
}

RegexResult containsMatch(Pattern pattern, const QString& text, std::int32_t timeLimit) {
    RegexPass pass(regexFor(pattern), text, timeLimit);
    bool found = false;
    const bool complete = forEachMatch(pattern, pass, text, [&](RegexPass&) {
        found = true;
        return false;
    });
    if (found) return RegexResult::found;
    return complete ? RegexResult::notFound : RegexResult::abandoned;
}

// The replacement template: "$" and a digit stand for that capture group,
// every other character for itself.
void appendExpanded(QString& out, QStringView replacement, const RegexPass& match, QStringView text) {
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == u'$' && i + 1 < replacement.size() && replacement[i + 1].isDigit()) {
            const int group = replacement[i + 1].digitValue();
            if (group <= match.groupCount()) {
                const RegexRange captured = match.range(group);
                out.append(text.sliced(captured.start, captured.end - captured.start));
            }
            ++i;
        } else {
            out.append(c);
        }
    }
}

// text with every match replaced, or nothing when the pass was not completed.
std::optional<QString> replaceRegex(const QString& text, Pattern pattern, QStringView replacement,
                                    std::int32_t timeLimit) {
    RegexPass pass(regexFor(pattern), text, timeLimit);
    QString result;
    qsizetype copied = 0;
    const bool complete = forEachMatch(pattern, pass, text, [&](RegexPass& match) {
        const RegexRange range = match.range();
        result.append(QStringView(text).sliced(copied, range.start - copied));
        appendExpanded(result, replacement, match, text);
        copied = range.end;
        return true;
    });
    if (!complete) return std::nullopt;
    if (copied == 0) return text;
    return result.append(QStringView(text).sliced(copied));
}

// ----------------------------------------------------------------------------
// Card numbers

// Positions are UTF-16 offsets on character (grapheme cluster) boundaries.
struct DigitPosition {
    qsizetype start = 0;
    qsizetype end = 0;
    int value = -1;      // the digit value 0–9 for the Luhn check, -1 for none
    char16_t ascii = 0;  // the character when it is exactly one ASCII digit
};

// A card number found in a run; its digits are run.digits[first, first + count).
struct CardMatch {
    TextRange range;
    qsizetype first = 0;
    qsizetype count = 0;
    std::int64_t score = 0;
};

// Windows start at digit 0 to 64 and are at most 19 digits long, so no digit
// past the 83rd of a run can be part of a match and none is kept.
constexpr qsizetype kMaxWindowStart = 64;
constexpr qsizetype kMaxCardDigits = 19;
constexpr qsizetype kMinCardDigits = 13;
constexpr qsizetype kKeptRunDigits = kMaxWindowStart + kMaxCardDigits;

struct Run {
    std::vector<DigitPosition> digits;  // the first kKeptRunDigits number characters
    qsizetype count = 0;                // all number characters of the run
};

bool hasNumericType(char32_t c) {
    if (c < 0x80) return c >= u'0' && c <= u'9';
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Only a single code point worth a whole 0 to 9 is a digit: a fraction, a
// digit with a combining mark, and characters worth 10 or more (⑩, 十) are not.
int digitValue(char32_t c, qsizetype clusterLength) {
    if (clusterLength != (c > 0xFFFF ? 2 : 1)) return -1;
    if (c < 0x80) return c - u'0';
    const double value = u_getNumericValue(static_cast<UChar32>(c));
    if (value < 0 || value > 9 || value != std::floor(value)) return -1;
    return static_cast<int>(value);
}

// Called with the single code unit of a one-unit character.
bool isCardSeparator(QChar character) { return character == u' ' || character == u'-'; }

// Grapheme cluster boundaries of one text. Two adjacent ASCII characters other
// than CR LF are always two clusters, which settles most positions of ordinary
// text at once; the rest is asked of ICU's break iterator.
class Clusters {
public:
    explicit Clusters(const QString& text) : text_(text) {}
    ~Clusters() {
        if (iterator_) iterator_->setText(icu::UnicodeString());  // drop the reference to text_
        utext_close(&utext_);
    }
    Clusters(const Clusters&) = delete;
    Clusters& operator=(const Clusters&) = delete;

    bool isStart(qsizetype pos) {
        if (pos == 0 || pos >= text_.size()) return true;
        if (asciiPair(pos - 1)) return true;
        if (icu::BreakIterator* it = iterator()) return it->isBoundary(static_cast<int32_t>(pos));
        return !(text_[pos].isLowSurrogate() && text_[pos - 1].isHighSurrogate());
    }

    // The end of the cluster that starts at start.
    qsizetype endOf(qsizetype start) {
        if (start + 1 >= text_.size() || asciiPair(start)) return start + 1;
        if (icu::BreakIterator* it = iterator()) return it->following(static_cast<int32_t>(start));
        return start + (codePointAt(text_, start) > 0xFFFF ? 2 : 1);
    }

private:
    bool asciiPair(qsizetype first) const {
        const char16_t a = text_[first].unicode();
        const char16_t b = text_[first + 1].unicode();
        return a < 0x80 && b < 0x80 && !(a == u'\r' && b == u'\n');
    }

    // Null when ICU has no break data; callers then fall back to code points.
    // Break iterators take 32-bit offsets, which bounds the text they can walk.
    icu::BreakIterator* iterator() {
        if (iterator_ || failed_) return iterator_;
        thread_local std::unique_ptr<icu::BreakIterator> cached = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> it(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            return U_SUCCESS(status) ? std::move(it) : nullptr;
        }();
        UErrorCode status = U_ZERO_ERROR;
        if (!cached || text_.size() > std::numeric_limits<int32_t>::max()) {
            failed_ = true;
            return nullptr;
        }
        utext_openUChars(&utext_, reinterpret_cast<const UChar*>(text_.constData()), text_.size(), &status);
        cached->setText(&utext_, status);
        if (U_FAILURE(status)) {
            failed_ = true;
            return nullptr;
        }
        iterator_ = cached.get();
        return iterator_;
    }

    const QString& text_;
    UText utext_ = UTEXT_INITIALIZER;
    icu::BreakIterator* iterator_ = nullptr;
    bool failed_ = false;
};

// Calls visit(run) for each run of number characters joined by separators,
// from left to right, until it returns false. Every character is looked at
// once; the run is reused between calls.
template <typename Visit>
void forEachRun(const QString& text, Visit visit) {
    Clusters clusters(text);
    Run run;
    run.digits.reserve(kKeptRunDigits);
    const qsizetype size = text.size();
    const char16_t* const units = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype pos = 0;
    while (pos < size) {
        // Most text is ASCII without digits: pass over it in a tight loop.
        while (pos < size && units[pos] < 0x80 && (units[pos] < u'0' || units[pos] > u'9')) ++pos;
        if (pos == size) break;
        const char32_t first = codePointAt(text, pos);
        if (!hasNumericType(first) || !clusters.isStart(pos)) {
            pos += first > 0xFFFF ? 2 : 1;
            continue;
        }
        run.digits.clear();
        run.count = 0;
        while (pos < size) {
            const char32_t c = codePointAt(text, pos);
            const qsizetype end = clusters.endOf(pos);
            if (hasNumericType(c)) {
                if (run.count < kKeptRunDigits) {
                    const bool ascii = end == pos + 1 && c < 0x80;
                    run.digits.push_back(
                        {pos, end, digitValue(c, end - pos), ascii ? static_cast<char16_t>(c) : u'\0'});
                }
                ++run.count;
            } else if (end != pos + 1 || !isCardSeparator(text[pos])) {
                break;
            }
            pos = end;
        }
        // pos is at the character that ended the run (no number character) or the end.
        if (!visit(run)) return;
    }
}

using Digits = std::span<const DigitPosition>;

// The Luhn check of any stretch of a run's kept digits in constant time: the
// last digit is added as it is, the one before it doubled (less 9 when that
// reaches 10), and so on alternately, so whether a digit is doubled depends
// only on the parity of its distance to the stretch's end. Prefix sums for both
// parities turn each check into two subtractions; a run's long stretches
// overlap heavily, and 455 of them are checked. Sums stay below 9 × 83.
class LuhnTable {
public:
    explicit LuhnTable(Digits digits) {
        const std::size_t n = digits.size();
        for (std::size_t i = 0; i < n; ++i) {
            const int value = std::max(digits[i].value, 0);
            const int doubled = value * 2 >= 10 ? value * 2 - 9 : value * 2;
            // sums_[p] adds digit i unchanged when i has parity p, doubled otherwise.
            sums_[i % 2][i + 1] = sums_[i % 2][i] + value;
            sums_[1 - i % 2][i + 1] = sums_[1 - i % 2][i] + doubled;
            invalid_[i + 1] = invalid_[i] + (digits[i].value < 0 ? 1 : 0);
        }
    }

    // Whether digits [first, first + count) pass; a digit without a digit value fails them.
    bool luhnCheck(std::size_t first, std::size_t count) const {
        const std::size_t end = first + count;
        if (invalid_[end] != invalid_[first]) return false;
        const auto& sums = sums_[(end - 1) % 2];  // the last digit is added unchanged
        return (sums[end] - sums[first]) % 10 == 0;
    }

private:
    std::array<int, kKeptRunDigits + 1> sums_[2] = {};
    std::array<int, kKeptRunDigits + 1> invalid_ = {};
};

bool beginsWith(Digits digits, std::u16string_view prefix) {
    if (digits.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (digits[i].ascii != prefix[i]) return false;
    }
    return true;
}

// The first count digits read as a decimal number, when all are ASCII digits.
std::optional<int> leadingNumber(Digits digits, std::size_t count) {
    if (digits.size() < count) return std::nullopt;
    int number = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (digits[i].ascii == 0) return std::nullopt;
        number = number * 10 + (digits[i].ascii - u'0');
    }
    return number;
}

bool leadingNumberIn(Digits digits, std::size_t count, int low, int high) {
    const std::optional<int> number = leadingNumber(digits, count);
    return number && *number >= low && *number <= high;
}

bool hasKnownCardPrefix(Digits digits) {
    const std::size_t n = digits.size();
    const bool long16or19 = n == 16 || n == 19;
    if ((n == 13 || n == 16 || n == 19) && beginsWith(digits, u"4")) return true;
    if (n == 16 && leadingNumberIn(digits, 2, 51, 55)) return true;
    if (n == 16 && leadingNumberIn(digits, 4, 2221, 2720)) return true;
    if (n == 15 && (beginsWith(digits, u"34") || beginsWith(digits, u"37"))) return true;
    if (long16or19 && beginsWith(digits, u"6011")) return true;
    if (long16or19 && beginsWith(digits, u"65")) return true;
    if (long16or19 && leadingNumberIn(digits, 3, 644, 649)) return true;
    return false;
}

std::int64_t cardMatchScore(Digits digits) {
    return static_cast<std::int64_t>(digits.size()) + (hasKnownCardPrefix(digits) ? 100 : 0);
}

CardMatch makeCardMatch(Digits runDigits, qsizetype first, qsizetype count) {
    const Digits digits = runDigits.subspan(first, count);
    return CardMatch{TextRange{digits.front().start, digits.back().end}, first, count, cardMatchScore(digits)};
}

bool rangesOverlap(TextRange a, TextRange b) { return a.start < b.end && b.start < a.end; }

// Scores are 13 to 19, or 113 to 119 with a known prefix: the higher first.
constexpr int kScoreRanks = 14;
int scoreRank(std::int64_t score) { return static_cast<int>(score >= 100 ? 119 - score : 7 + 19 - score); }

// At most 65 starts with 7 lengths each.
constexpr std::size_t kMaxWindows = 455;

// candidates come in text order, at most kMaxWindows of them. They are ranked
// by score, higher first (which also puts more digits first among equal
// scores), then by their start: a stable counting sort keeps the text order
// within each score, at a tenth of the cost of sorting by comparisons.
std::vector<CardMatch> bestNonOverlappingMatches(const std::vector<CardMatch>& candidates) {
    std::array<std::size_t, kScoreRanks + 1> next{};
    for (const CardMatch& candidate : candidates) ++next[scoreRank(candidate.score) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::array<std::size_t, kMaxWindows> order;
    for (std::size_t i = 0; i < candidates.size(); ++i) order[next[scoreRank(candidates[i].score)]++] = i;

    std::vector<CardMatch> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const CardMatch& candidate = candidates[order[i]];
        const bool free = std::none_of(kept.begin(), kept.end(),
                                       [&](const CardMatch& k) { return rangesOverlap(k.range, candidate.range); });
        if (free) kept.push_back(candidate);
    }
    std::sort(kept.begin(), kept.end(),
              [](const CardMatch& a, const CardMatch& b) { return a.range.start < b.range.start; });
    return kept;
}

std::vector<CardMatch> creditCardMatches(const Run& run) {
    const qsizetype n = run.count;
    if (n < kMinCardDigits) return {};
    const Digits digits(run.digits);
    const LuhnTable luhn(digits);
    if (n <= kMaxCardDigits) {
        // A failing run is not searched for a shorter number inside it.
        if (!luhn.luhnCheck(0, n)) return {};
        return {makeCardMatch(digits, 0, n)};
    }
    std::vector<CardMatch> candidates;
    candidates.reserve(kMaxWindows);
    for (qsizetype s = 0; s <= std::min(n - kMinCardDigits, kMaxWindowStart); ++s) {
        for (qsizetype length = std::min(kMaxCardDigits, n - s); length >= kMinCardDigits; --length) {
            if (luhn.luhnCheck(s, length)) candidates.push_back(makeCardMatch(digits, s, length));
        }
    }
    return bestNonOverlappingMatches(candidates);
}

bool containsCreditCardNumber(const QString& text) {
    bool found = false;
    forEachRun(text, [&](const Run& run) {
        found = !creditCardMatches(run).empty();
        return !found;
    });
    return found;
}

QString maskCardNumbers(const QString& text) {
    QString result;
    qsizetype copied = 0;
    forEachRun(text, [&](const Run& run) {
        for (const CardMatch& match : creditCardMatches(run)) {
            const QStringView view(text);
            result.append(view.sliced(copied, match.range.start - copied)).append(u"****");
            // The last four digits as written, without the separators between them.
            for (qsizetype i = match.first + match.count - 4; i < match.first + match.count; ++i)
                result.append(view.sliced(run.digits[i].start, run.digits[i].end - run.digits[i].start));
            copied = match.range.end;
        }
        return true;
    });
    if (copied == 0) return text;
    return result.append(QStringView(text).sliced(copied));
}

// ----------------------------------------------------------------------------

// A fixed limit for tests, or none to scale it with each searched text.
using TimeLimit = std::optional<std::int32_t>;

std::int32_t limitFor(TimeLimit fixed, const QString& text) { return fixed ? *fixed : regexTimeLimit(text.size()); }

bool containsSensitiveText(const QString& text, TimeLimit timeLimit) {
    if (text.isEmpty()) return false;
    if (containsPrivateKey(text)) return true;
    if (containsMatch(Pattern::keyword, text, limitFor(timeLimit, text)) != RegexResult::notFound) return true;
    if (containsMatch(Pattern::socialSecurityNumber, text, limitFor(timeLimit, text)) != RegexResult::notFound)
        return true;
    return containsCreditCardNumber(text);
}

QString maskSensitiveText(const QString& text, TimeLimit timeLimit) {
    if (text.isEmpty()) return text;
    const QString withoutKeys = replacePrivateKeys(text);
    const std::optional<QString> withoutKeywords =
        replaceRegex(withoutKeys, Pattern::keyword, u"$1=****", limitFor(timeLimit, withoutKeys));
    if (!withoutKeywords) return kUndecidedMask.toString();
    const std::optional<QString> withoutSsns = replaceRegex(*withoutKeywords, Pattern::socialSecurityNumber,
                                                            u"***-**-****", limitFor(timeLimit, *withoutKeywords));
    if (!withoutSsns) return kUndecidedMask.toString();
    return maskCardNumbers(*withoutSsns);
}

}  // namespace

namespace sensitive_detail {

bool containsSensitiveData(const QString& text, std::int32_t timeLimit) {
    return containsSensitiveText(text, TimeLimit(timeLimit));
}

QString maskSensitiveData(const QString& text, std::int32_t timeLimit) {
    return maskSensitiveText(text, TimeLimit(timeLimit));
}

std::optional<std::vector<MatchRange>> patternMatches(Pattern pattern, const QString& text, SearchMode mode) {
    std::vector<MatchRange> matches;
    if (mode == SearchMode::anchored) {
        RegexPass pass(regexFor(pattern), text);
        const bool complete = forEachMatch(pattern, pass, text, [&](RegexPass& match) {
            matches.push_back({match.range().start, match.range().end});
            return true;
        });
        if (!complete) return std::nullopt;
        return matches;
    }
    const std::optional<std::vector<RegexRange>> found = regexMatches(regexFor(pattern), text);
    if (!found) return std::nullopt;
    for (const RegexRange& range : *found) matches.push_back({range.start, range.end});
    return matches;
}

}  // namespace sensitive_detail

bool SensitiveContentDetector::containsSensitiveData(const QString& text) {
    return containsSensitiveText(text, std::nullopt);
}

QString SensitiveContentDetector::maskSensitiveData(const QString& text) {
    return maskSensitiveText(text, std::nullopt);
}

}  // namespace kavra
