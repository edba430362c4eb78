// Throughput of the sensitive-content detector on ordinary captured text:
// prose, code and numbers (dates, prices, phone and order numbers) with no
// finding, so every check runs over the whole text.
#include "Services/Security/SensitiveContentDetector.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

// Builds sample text from whole lines and times the detector over it, either asking whether there
// is a finding or masking the text. The Latin and Cyrillic benchmark functions only choose script
// and operation; run makes the text, confirms that it has no finding and reports throughput in
// UTF-8 bytes. The digit-run and short-line cases bring their own text and bypass run and its
// check.
QString ordinaryText(qsizetype utf8Bytes, bool latinScript) {
    const QStringList latin = {
        QStringLiteral("Meeting moved to 2024-05-17 at 14:30, room 4.12; bring the Q2 figures."),
        QStringLiteral("Order #48213 shipped: 3 items, total $1,299.00 (tracking 1Z 999 AA1 01 2345 6784)."),
        QStringLiteral("Call +1 (555) 010-2030 or write to support@example.com before Friday."),
        QStringLiteral("for (int i = 0; i < 128; ++i) { sum += values[i] * 31; }  // v3.2.1"),
        QStringLiteral("The quick brown fox jumps over the lazy dog while the kettle boils."),
        QStringLiteral("Invoice 2023/0042 dated 12.03.2023, due in 30 days, IBAN on request."),
    };
    const QStringList cyrillic = {
        QStringLiteral("Встреча перенесена на 17 мая в 14:30, комната 412; возьмите отчёт за квартал."),
        QStringLiteral(
            "Заказ №48213 отправлен: 3 товара на сумму 1 299,00 ₽, доставка в "
            "пятницу."),
        QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю."),
    };
    const QStringList& lines = latinScript ? latin : cyrillic;
    QString text;
    qsizetype bytes = 0;
    // Lines are repeated in turn until the target is reached, so the text ends on a whole line and
    // exceeds the target by less than one line. Counting each line as it is added avoids encoding
    // the growing text again.
    for (qsizetype i = 0; bytes < utf8Bytes; ++i) {
        const QString& line = lines[i % lines.size()];
        text.append(line).append(u'\n');
        bytes += line.toUtf8().size() + 1;
    }
    return text;
}

void run(benchmark::State& state, bool latinScript, bool mask) {
    const QString text = ordinaryText(state.range(0), latinScript);
    // Cyrillic letters take two bytes each in UTF-8, so a text of equal bytes holds far fewer
    // characters than the Latin one.
    const qsizetype bytes = text.toUtf8().size();
    // SkipWithError does not return; it marks the run as failed, and the loop below then makes no
    // iterations.
    if (kavra::SensitiveContentDetector::containsSensitiveData(text)) state.SkipWithError("sample text has a finding");
    for (auto _ : state) {
        if (mask) {
            benchmark::DoNotOptimize(kavra::SensitiveContentDetector::maskSensitiveData(text));
        } else {
            benchmark::DoNotOptimize(kavra::SensitiveContentDetector::containsSensitiveData(text));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The card search's worst case: nothing but long digit runs (zeros pass every
// Luhn check, so each run yields its full set of windows and matches).
void BM_MaskDigitRuns(benchmark::State& state) {
    // Each line is 90 zeros and a newline, 91 units, and the division drops the remainder:
    // 8,388,608 gives 92,182 lines or 8,388,562 units. An argument under 91 would give an empty
    // text.
    const QString text = (QString(90, u'0') + u'\n').repeated(state.range(0) / 91);
    for (auto _ : state) benchmark::DoNotOptimize(kavra::SensitiveContentDetector::maskSensitiveData(text));
    // The text is ASCII, so its unit count equals its UTF-8 byte count.
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The usual capture: one short line.
void BM_ContainsShortText(benchmark::State& state) {
    const QString text = QStringLiteral("See you at the station around half past six, platform 4");
    for (auto _ : state) benchmark::DoNotOptimize(kavra::SensitiveContentDetector::containsSensitiveData(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_ContainsLatin(benchmark::State& state) { run(state, true, false); }
void BM_MaskLatin(benchmark::State& state) { run(state, true, true); }
void BM_ContainsCyrillic(benchmark::State& state) { run(state, false, false); }

BENCHMARK(BM_ContainsLatin)->Arg(64 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskLatin)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsCyrillic)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsShortText);
BENCHMARK(BM_MaskDigitRuns)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
