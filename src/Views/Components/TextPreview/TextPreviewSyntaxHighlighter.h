#pragma once

#include "Views/Components/TextPreview/TextPreviewLanguage.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace kavra {

// The theme colours the text preview paints with. Runs carry the role, not the
// colour, so that a switch between light and dark recolours without running
// the rules again.
enum class TextPreviewColourRole : std::uint8_t { textPrimary, textSecondary, textTertiary, accent, accentSubtle };

// A stretch of text in one foreground role. Offsets are UTF-16 units.
struct TextColourRun {
    qsizetype start = 0;
    qsizetype length = 0;
    TextPreviewColourRole role = TextPreviewColourRole::textPrimary;
    friend bool operator==(const TextColourRun&, const TextColourRun&) = default;
};

// A rule of a language: its pattern as the engine receives it, whether it
// ignores case, and the role of what it matches.
struct TextHighlightRule {
    QString pattern;
    bool caseInsensitive = false;
    TextPreviewColourRole role = TextPreviewColourRole::textPrimary;
};

// The foreground colouring of the text preview: each language has an ordered
// list of regular-expression rules; every rule colours all of its matches and
// the last rule that matches a unit decides its role. Every search is bounded
// (Platform/BoundedRegex): a rule that the engine abandons keeps the colours
// it has set and stops, and the other rules still run. Rules of the form
// opener, anything, closer (block comments, triple quotes, fences) are found
// by a linear scan instead, with the matches the engine would give.
//
// Compiled patterns live in one process-wide cache keyed by pattern and
// options, under a lock, compiled outside it; never pruned (the rule sets hold
// at most 62 keys). Everything here is reentrant; any thread.
namespace TextPreviewSyntaxHighlighter {

// One textPrimary run over the whole text (none for an empty text).
std::vector<TextColourRun> plain(QStringView text);

// The text coloured by the rules of language: sorted, non-overlapping runs that
// cover the text, adjacent runs of one role merged. auto and plainText have no
// rules and give plain(text).
std::vector<TextColourRun> highlight(QStringView text, TextPreviewLanguage language);

// The rules of language in the order they apply, keyword rules built from
// their lists (empty for auto and plainText).
std::vector<TextHighlightRule> rules(TextPreviewLanguage language);

// The number of entries in the regex cache, and of patterns compiled since the
// process started (for tests: a repeated call compiles nothing).
std::size_t regexCacheSize();
std::size_t regexCompileCount();

}  // namespace TextPreviewSyntaxHighlighter

}  // namespace kavra
