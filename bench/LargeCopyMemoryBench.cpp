// What large copies leave taken, on the real `kavra` executable under a
// private X server (the desktop tests' harness) over a seeded plain history:
// its resident size at rest, then 10 texts of 5 MiB copied with `xclip -i`,
// each once the one before is stored, then at rest again a minute after the
// last one was stored:
//   rss_mb.before   at rest after the start (no change for 5 s)
//   rss_mb.peak     the most sampled (every 50 ms) from the first copy on
//   rss_mb.after    a minute after the last copy was stored
//   rss_mb.kept     after less before
//   recorded_ms     from each copy (xclip owns the clipboard) until the store
//                   lists it: p50, p95 and max
// --text base64 copies base64 of random bytes instead of words; --gap-ms G
// waits G ms after each copy is stored, so that the next one is timed with
// the work it left (its indexing, the trim) over.
// Measure a build without the sanitizers: their shadow memory and quarantine
// keep what the application gives back.
// usage: kavra_large_copy_memory_bench [--copies N] [--mib M] [--clips N] [--after-seconds S]
//        [--text words|base64] [--gap-ms G]
#include "BenchHistoryFolder.h"
#include "DesktopBench.h"
#include "DesktopTestSupport.h"
#include "KavraAppRun.h"
#include "StoredHistory.h"
#include "support/HighEntropyText.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;
using namespace std::chrono_literals;
using kavra::test::KavraAppRun;

namespace {

struct Options {
    int copies = 10;
    int mib = 5;
    qint64 clips = 1000;
    int afterSeconds = 60;
    bool base64 = false;
    int gapMs = 0;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_large_copy_memory_bench [--copies N] [--mib M] [--clips N] [--after-seconds S] "
                 "[--text words|base64] [--gap-ms G]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--text") && i + 1 < args.size() &&
            (args[i + 1] == QLatin1String("words") || args[i + 1] == QLatin1String("base64"))) {
            options.base64 = args[++i] == QLatin1String("base64");
            continue;
        }
        bool ok = i + 1 < args.size();
        const int value = ok ? args[i + 1].toInt(&ok) : 0;
        if (ok && args[i] == QLatin1String("--copies"))
            options.copies = value;
        else if (ok && args[i] == QLatin1String("--mib"))
            options.mib = value;
        else if (ok && args[i] == QLatin1String("--clips"))
            options.clips = value;
        else if (ok && args[i] == QLatin1String("--after-seconds"))
            options.afterSeconds = value;
        else if (ok && args[i] == QLatin1String("--gap-ms"))
            options.gapMs = value;
        else
            ok = false;
        if (!ok || options.copies < 1 || options.mib < 1 || options.clips < 1 || options.afterSeconds < 0 ||
            options.gapMs < 0)
            usage();
        ++i;
    }
    return options;
}

void pumpFor(std::chrono::milliseconds duration) {
    test::waitUntil([] { return false; }, duration);
}

double rssMb(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The resident size once it has not moved by more than 1 MB for 5 s (at
// most `limit` waited).
double restingRssMb(pid_t pid, std::chrono::seconds limit = 60s) {
    std::deque<double> last;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        last.push_back(rssMb(pid));
        if (last.size() > 6) last.pop_front();
        const auto [low, high] = std::minmax_element(last.begin(), last.end());
        if ((last.size() == 6 && *high - *low < 1) || std::chrono::steady_clock::now() >= until) return last.back();
        pumpFor(1000ms);
    }
}

// Prose of `bytes` bytes, its first line naming it: words of a few
// syllables, so that it is indexed as a long text of words is.
QByteArray largeText(const QByteArray& name, qint64 bytes, quint32 seed) {
    static const char* const syllables[] = {"ka", "ver", "lo", "min", "tas", "re", "dor", "qui", "na", "sel",
                                            "um", "bri", "ox", "fen", "al",  "zu", "me",  "ro",  "pa", "ist"};
    QRandomGenerator random(seed);
    QByteArray text = name + '\n';
    text.reserve(bytes + 16);
    int inLine = 0;
    while (text.size() < bytes) {
        const int count = 1 + random.bounded(4);
        for (int s = 0; s < count; ++s) text += syllables[random.bounded(int(std::size(syllables)))];
        text += ++inLine % 14 == 0 ? '\n' : ' ';
    }
    text.truncate(bytes);
    return text;
}

int run(const Options& options, const QString& scratch) {
    const QString folder = scratch + QStringLiteral("/memory");
    seedAppHistory(folder, options.clips);
    KavraAppRun app({.name = QStringLiteral("memory"),
                     .preferences = {{QStringLiteral("idleTimeoutEnabled"), false}},
                     .folder = folder});
    QString error;
    check(app.start(KavraAppRun::Wait::forCapture, &error), qPrintable(error));
    const pid_t pid = app.pid();
    const test::StoredHistory history(app.databasePath());
    const double before = restingRssMb(pid);

    std::atomic<double> peak{before};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak.load(), rssMb(pid));
            std::this_thread::sleep_for(50ms);
        }
    });
    const qint64 bytes = qint64(options.mib) * 1024 * 1024;
    std::vector<double> recorded;
    for (int i = 0; i < options.copies; ++i) {
        const QByteArray name = "kavra-memory-bench " + QByteArray::number(i);
        const QByteArray text = options.base64 ? test::highEntropyText(name, bytes, quint32(i + 1))
                                               : largeText(name, bytes, quint32(i + 1));
        const qint64 lastId = history.lastEventId();
        check(test::xclipCopy(text), "xclip copies");
        const auto copied = std::chrono::steady_clock::now();
        // Timed at the first new event (its row and text are one
        // transaction), then checked to be this copy.
        check(test::waitUntil([&] { return history.lastEventId() > lastId; }, 120000ms), "each large copy is stored");
        recorded.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - copied).count());
        const QList<test::StoredEvent> events = history.eventsAfter(lastId).value_or(QList<test::StoredEvent>());
        check(std::any_of(events.begin(), events.end(),
                          [&](const test::StoredEvent& event) { return event.text.startsWith(name + '\n'); }),
              "the copy stored is the large text");
        std::fprintf(stderr, "copy %d stored in %.0f ms, RSS %.0f MB\n", i + 1, recorded.back(), rssMb(pid));
        pumpFor(std::chrono::milliseconds(options.gapMs));
    }
    pumpFor(std::chrono::seconds(options.afterSeconds));
    const double after = rssMb(pid);
    sampling = false;
    sampler.join();
    figure(QStringLiteral("rss_mb.before"), before, "MB");
    figure(QStringLiteral("rss_mb.peak"), peak, "MB");
    figure(QStringLiteral("rss_mb.after"), after, "MB");
    figure(QStringLiteral("rss_mb.kept"), after - before, "MB");
    figure(QStringLiteral("recorded_ms.p50"), percentile(recorded, 0.5), "ms");
    figure(QStringLiteral("recorded_ms.p95"), percentile(recorded, 0.95), "ms");
    figure(QStringLiteral("recorded_ms.max"), percentile(recorded, 1), "ms");
    check(app.quit() == 0, "the application quits");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(
        argc, argv, [](const QString& scratch) { return run(parseOptions(QCoreApplication::arguments()), scratch); });
}
