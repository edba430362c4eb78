// Hashing and chunking run on every capture; both must stay linear in the
// text's length up to the 8 MiB a captured text may have.
#include "Services/Storage/ContentIdentity.h"

#include <benchmark/benchmark.h>
#include <QString>

using namespace kavra::ContentIdentity;

namespace {

// Whole lines of 44 units are appended until the length is reached or passed, and the surplus is
// cut: for 1024 units, 24 lines make 1056 and 32 go. The length is exact, and as each unit is one
// byte in UTF-8, the unit count can stand for bytes in the hash figure.
QString asciiText(qsizetype units) {
    QString text;
    text.reserve(units);
    while (text.size() < units) text += QStringLiteral("the quick brown fox jumps over the lazy dog\n");
    text.truncate(units);
    return text;
}

// One round is 12 UTF-16 units: three surrogate pairs, two joiners, two spaces, the e and its
// combining accent. The surplus stays, since a cut could fall inside a pair or a joined sequence.
// For 1 << 20 units the text ends 8 units over, while the item count still uses the asked length.
QString emojiText(qsizetype units) {
    const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301 ");
    QString text;
    while (text.size() < units) text += family;
    return text;
}

void BM_HashForContent(benchmark::State& state) {
    const QString text = asciiText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hashForContent(text, std::nullopt, false));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashForContent)->Arg(1 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_ChunkAscii(benchmark::State& state) {
    const QString text = asciiText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(chunkText(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChunkAscii)->Arg(1 << 20)->Arg(4 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_ChunkEmoji(benchmark::State& state) {
    const QString text = emojiText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(chunkText(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChunkEmoji)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_PreviewOfLargeText(benchmark::State& state) {
    const QString text = QStringLiteral("   ") + asciiText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(makePreviewText(text, false, false));
}
BENCHMARK(BM_PreviewOfLargeText)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
