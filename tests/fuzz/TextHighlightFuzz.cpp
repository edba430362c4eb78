// Feeds arbitrary UTF-8 to the text preview's highlighter and search, the
// language taken from the first byte and the query from the second part.
// Beyond crashes and sanitizer reports it checks that colour runs lie inside
// the text, sorted and non-overlapping, and that search ranges are valid,
// non-overlapping, and each matched slice equals the query ignoring case.
// On short texts the colours equal those of every rule run by the regex
// engine alone (comments, triple quotes and fences are found by a scan).
#include "Platform/BoundedRegex.h"
#include "Views/Components/TextPreview/TextPreviewSearch.h"
#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kavra;

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

using Role = TextPreviewColourRole;

// The roles every rule gives when run by the engine; false when a search was
// abandoned.
bool engineRoles(const QString& text, TextPreviewLanguage language, std::vector<Role>& roles) {
    static QHash<QString, std::shared_ptr<RegexPattern>> compiled[2];
    roles.assign(static_cast<std::size_t>(text.size()), Role::textPrimary);
    for (const TextHighlightRule& rule : TextPreviewSyntaxHighlighter::rules(language)) {
        std::shared_ptr<RegexPattern>& pattern = compiled[rule.caseInsensitive][rule.pattern];
        if (!pattern)
            pattern = std::make_shared<RegexPattern>(
                rule.pattern, rule.caseInsensitive ? RegexCase::insensitive : RegexCase::sensitive);
        const auto matches = regexMatches(*pattern, text);
        if (!matches) return false;
        for (const RegexRange& m : *matches) std::fill(roles.begin() + m.start, roles.begin() + m.end, rule.role);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const TextPreviewLanguage language = allTextPreviewLanguages[data[0] % allTextPreviewLanguages.size()];
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    // A query after the last U+0001, when there is one.
    const qsizetype split = input.lastIndexOf(u'\x01');
    const QString text = split < 0 ? input : input.first(split);
    const QString query = split < 0 ? QString() : input.sliced(split + 1);

    qsizetype next = 0;
    const std::vector<TextColourRun> runs = TextPreviewSyntaxHighlighter::highlight(text, language);
    for (const TextColourRun& run : runs) {
        check(run.start == next && run.length > 0);
        next = run.start + run.length;
    }
    check(next == text.size());
    std::vector<Role> expected;
    if (text.size() <= 1024 && engineRoles(text, language, expected)) {
        for (const TextColourRun& run : runs)
            check(std::all_of(expected.begin() + run.start, expected.begin() + run.start + run.length,
                              [&](Role role) { return role == run.role; }));
    }

    const TextPreviewSearchResult found =
        TextPreviewSearch::highlights(text, query, static_cast<qsizetype>(size % 7) - 3);
    const QString needle = query.trimmed();
    qsizetype end = 0;
    for (const TextRange& range : found.ranges) {
        check(range.location >= end && range.length > 0 && range.end() <= text.size());
        check(QStringView(text).sliced(range.location, range.length).compare(needle, Qt::CaseInsensitive) == 0);
        end = range.end();
    }
    check(found.ranges.empty() == !found.selectedRange.has_value());
    return 0;
}
