// Costs of the search front end on the main thread: building a plan per
// keystroke, marking matches, and a row's snippet with and without the cache.
#include "Services/Search/ClipSearchSnippet.h"
#include "Services/Search/RichSearchSyntax.h"
#include "Services/Search/SearchQuery.h"

#include <benchmark/benchmark.h>

using namespace kavra;

namespace {

// Each benchmark prepares its input before the timed loop and passes its results to DoNotOptimize,
// so the compiler cannot drop the calls. Plan and token cases run on short fixed queries, while
// range and snippet cases run on generated prose. The snippet cases share the builder's static
// state, so the generation they pass decides whether earlier work can be reused. The rich query
// here ends inside an opened quote, as a query does while it is still being typed.
const QString kRichQuery = QStringLiteral("report or @safari \"quarterly plan\" and notes @\"Daily No");

// Ordinary prose with the needle near the end; accented or plain ASCII
// (which takes the literal shortcut).
QString prose(qsizetype units, bool accented = true) {
    const QString sentence = accented ? QStringLiteral("The quick brown fox jumps over the lazy dog, café au lait. ")
                                      : QStringLiteral("The quick brown fox jumps over the lazy dog, cafe au lait. ");
    QString text;
    while (text.size() < units) text += sentence;
    // Leaves room for the 12 units of the closing words, so the result is exactly `units` long:
    // for 200, four 59-unit sentences make 236, cut to 188, plus 12. Below 12 the result would
    // still be 12 units.
    text.truncate(units - 12);
    return text + QStringLiteral(" Report done");
}

ClipListItem row(const QString& text) {
    ClipListItem item;
    item.id = 1;
    item.contentId = 1;
    item.textContent = text;
    item.isFullyHydrated = true;
    return item;
}

void BM_RichPlan(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(buildSearchQueryPlan(kRichQuery, SearchExperienceMode::rich));
}
BENCHMARK(BM_RichPlan);

void BM_PlainPlan(benchmark::State& state) {
    const QString query = QStringLiteral("quarterly \"report plan\" notes");
    for (auto _ : state) benchmark::DoNotOptimize(buildSearchQueryPlan(query, SearchExperienceMode::plain));
}
BENCHMARK(BM_PlainPlan);

void BM_RichTokens(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(richSearchSyntaxTokens(kRichQuery));
        benchmark::DoNotOptimize(activeRichAppToken(kRichQuery));
    }
}
BENCHMARK(BM_RichTokens);

void BM_Ranges(benchmark::State& state) {
    const QString text = prose(state.range(0));
    const QStringList keywords{QStringLiteral("report"), QStringLiteral("cafe")};
    for (auto _ : state) benchmark::DoNotOptimize(ClipSearchSnippetBuilder::ranges(text, keywords));
    // QString holds UTF-16, two bytes a unit, so 4,096 units count as 8,192 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_Ranges)->Arg(200)->Arg(4 << 10)->Arg(1 << 20);

void BM_RangesAscii(benchmark::State& state) {
    const QString text = prose(state.range(0), false);
    const QStringList keywords{QStringLiteral("report"), QStringLiteral("cafe")};
    for (auto _ : state) benchmark::DoNotOptimize(ClipSearchSnippetBuilder::ranges(text, keywords));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_RangesAscii)->Arg(200)->Arg(4 << 10)->Arg(1 << 20);

void BM_SnippetUncached(benchmark::State& state) {
    const ClipListItem item = row(prose(state.range(0)));
    // A new number for each call keeps a stored snippet from answering, while the row itself stays
    // the same.
    std::uint64_t generation = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipSearchSnippetBuilder::snippet(
            item, QStringLiteral("report"), SearchExperienceMode::rich, ClipSearchSnippetBuilder::kMaxLength,
            ClipSearchSnippetBuilder::kContextLeading, ClipSearchSnippetBuilder::kContextTrailing, ++generation));
    // Drops the stored snippets, since BM_SnippetCached uses an equal row and also passes
    // generation 1.
    ClipSearchSnippetBuilder::invalidateAll();
}
BENCHMARK(BM_SnippetUncached)->Arg(200)->Arg(4 << 10)->Arg(1 << 20);

// With the generation fixed at 1, the first call fills the cache and later ones can read it. The
// text is as long as the middle case of BM_SnippetUncached, so the two compare directly.
void BM_SnippetCached(benchmark::State& state) {
    const ClipListItem item = row(prose(4 << 10));
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipSearchSnippetBuilder::snippet(
            item, QStringLiteral("report"), SearchExperienceMode::rich, ClipSearchSnippetBuilder::kMaxLength,
            ClipSearchSnippetBuilder::kContextLeading, ClipSearchSnippetBuilder::kContextTrailing, 1));
}
BENCHMARK(BM_SnippetCached);

}  // namespace

BENCHMARK_MAIN();
