// The hot key while the command line lists the whole history: the real
// `kavra` executable under a private X server (the desktop tests' harness)
// over a seeded plain history, another client's window in front.
// Figures:
//   rest_rss_mib                    the application's resident memory, settled after its start
//   list_json_ms, list_lines_ms     one `kavra --list [--json] --limit 1000000`, alone
//   list_json_rows                  the rows it gave (the history's copies and pastes)
//   list_json_main_cpu_ms, list_lines_main_cpu_ms
//                                   the application's main-thread processor time over that listing
//   hotkey_idle_to_visible_ms       p50/p95: Ctrl+Alt+V (XTest) to the sidebar mapped, nothing else running
//   hotkey_listing_to_visible_ms    p50/p95: the same while full JSON listings run back to back
//   listings_during_hotkey.count    the listings that ran meanwhile (each checked to succeed)
//   listing_peak_rss_mib            the application's resident memory at its highest meanwhile
//   after_rss_mib                   its resident memory settled 5 s after the last listing
// Then a reader that takes nothing for a while, as `kavra --list | less`
// with the first page open (the output a pipe the bench leaves unread):
//   hotkey_paused_reader_to_visible_ms  p50/p95: the hot key meanwhile
//   paused_reader_peak_rss_mib      the application's resident memory at its highest over the pause
//   paused_reader_end_rss_mib       and at the pause's end
//   paused_reader_drain_ms          the rest of the list read after the pause, to its end
//   paused_reader_rows              its lines, checked line for line against one read at once
// usage: kavra_command_list_bench [--clips N] [--rounds N] [--pause-seconds S]
#include "BenchHistoryFolder.h"
#include "DesktopBench.h"
#include "DesktopKeys.h"
#include "DesktopTestSupport.h"
#include "KavraAppRun.h"
#include "X11Probe.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

using namespace kavra;
using namespace kavra::bench;
using namespace std::chrono_literals;
using kavra::test::KavraAppRun;

namespace {

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

struct Options {
    qint64 clips = 100000;
    int rounds = 20;
    int pauseSeconds = 60;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kavra_command_list_bench [--clips N] [--rounds N] [--pause-seconds S]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        if (ok && args[i] == QLatin1String("--clips"))
            options.clips = args[++i].toLongLong(&ok);
        else if (ok && args[i] == QLatin1String("--rounds"))
            options.rounds = args[++i].toInt(&ok);
        else if (ok && args[i] == QLatin1String("--pause-seconds"))
            options.pauseSeconds = args[++i].toInt(&ok);
        else
            ok = false;
        if (!ok || options.clips < 1 || options.rounds < 1 || options.pauseSeconds < 0) usage();
    }
    return options;
}

void pumpFor(std::chrono::milliseconds duration) {
    test::waitUntil([] { return false; }, duration);
}

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

// A field of the process's /proc status in MiB.
double residentMiB(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The process's main thread's time on a processor so far.
double mainThreadCpuMs(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readAll().split(' ').value(0).toDouble() / 1e6;
}

// Full listings of the history, one after the other, their output to a file.
class Listings {
public:
    Listings(const KavraAppRun& app, QString folder, QStringList options)
        : app_(app), folder_(std::move(folder)), options_(std::move(options)) {}

    // Starts the next listing when none runs; checks the one that ended.
    void tick() {
        if (running_.pid() > 0) {
            const std::optional<int> code = running_.wait(0ms);
            if (running_.pid() > 0) return;
            check(code == 0, "a listing succeeds");
            durations_.push_back(msSince(started_));
        }
        if (!keepGoing_) return;
        started_ = Clock::now();
        check(
            running_.start(QStringLiteral("sh"),
                           QStringList{QStringLiteral("-c"), QStringLiteral("out=$1; shift; exec env \"$@\" >\"$out\""),
                                       QStringLiteral("sh"), outputPath()} +
                               app_.commandArguments(options_, folder_ + QStringLiteral("/list-errors.txt"))),
            "a listing starts");
    }
    // Lets the running one end, then starts no more.
    void finish() {
        keepGoing_ = false;
        if (running_.pid() > 0) {
            const std::optional<int> code = running_.wait(300000ms);
            check(code == 0, "the last listing succeeds");
            durations_.push_back(msSince(started_));
        }
    }
    QString outputPath() const { return folder_ + QStringLiteral("/listing.out"); }
    const std::vector<double>& durations() const { return durations_; }

private:
    const KavraAppRun& app_;
    QString folder_;
    QStringList options_;
    test::ChildProcess running_;
    Clock::time_point started_{};
    std::vector<double> durations_;
    bool keepGoing_ = true;
};

// One press of the hot key to the sidebar shown, in ms; `tick` runs while it waits.
double hotKeyTurn(Keys& keys, const QString& targetWindow, const std::function<void()>& tick) {
    const auto waitFor = [&tick](const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        return pollUntil(
            [&] {
                tick();
                return condition();
            },
            bound);
    };
    check(test::activateWindow(targetWindow), "the target is in front");
    waitFor([] { return false; }, 200ms);
    const auto start = Clock::now();
    keys.chord({kControl, kAlt, kV});
    check(waitFor(sidebarShown, 10000ms), "the sidebar is shown");
    const double ms = msSince(start);
    waitFor([] { return false; }, 300ms);
    keys.chord({kEscape});
    if (!waitFor([] { return !sidebarShown(); }, 3000ms)) keys.chord({kControl, kAlt, kV});
    check(waitFor([] { return !sidebarShown(); }, 5000ms), "the sidebar hides");
    return ms;
}

void percentiles(const QString& name, const std::vector<double>& samples) {
    figure(name + QStringLiteral(".p50"), percentile(samples, 0.5), "ms");
    figure(name + QStringLiteral(".p95"), percentile(samples, 0.95), "ms");
}

// One listing alone: its time and the main thread's processor time over it.
void timeOneListing(const KavraAppRun& app, const QString& folder, const QStringList& options, const QString& name) {
    const double cpuBefore = mainThreadCpuMs(app.pid());
    Listings one(app, folder, options);
    one.tick();
    one.finish();
    figure(name + QStringLiteral("_ms"), one.durations().front(), "ms");
    figure(name + QStringLiteral("_main_cpu_ms"), mainThreadCpuMs(app.pid()) - cpuBefore, "ms");
}

// A full plain listing whose reader takes nothing for the pause, then all of
// it; the listing once read at once is in `listing-lines.out`.
void pausedReader(const KavraAppRun& app, const QString& folder, const Options& options, Keys& keys,
                  const QString& targetWindow) {
    QFile once(folder + QStringLiteral("/listing-lines.out"));
    check(once.open(QIODevice::ReadOnly), "the listing read at once is there");
    const QByteArray whole = once.readAll();
    const QStringList lines{QStringLiteral("--list"), QStringLiteral("--limit"), QStringLiteral("1000000")};
    const QStringList arguments = app.commandArguments(lines, folder + QStringLiteral("/paused-errors.txt"));
    test::ChildProcess reader;
    check(reader.start(QStringLiteral("env"), arguments, test::ChildProcess::Output::captured), "the listing starts");
    const auto pauseEnd = Clock::now() + std::chrono::seconds(options.pauseSeconds);
    double peak = 0;
    auto sampled = Clock::now();
    const auto sample = [&] {
        if (Clock::now() - sampled < 100ms) return;
        sampled = Clock::now();
        peak = std::max(peak, residentMiB(app.pid()));
    };
    std::vector<double> turns;
    for (int round = 0; round < options.rounds && Clock::now() < pauseEnd; ++round)
        turns.push_back(hotKeyTurn(keys, targetWindow, sample));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pauseEnd - Clock::now());
    pollUntil(
        [&] {
            sample();
            return Clock::now() >= pauseEnd;
        },
        std::max(left, 0ms) + 1000ms);
    figure(QStringLiteral("paused_reader_pause_s"), options.pauseSeconds, "s");
    if (!turns.empty()) percentiles(QStringLiteral("hotkey_paused_reader_to_visible_ms"), turns);
    figure(QStringLiteral("paused_reader_peak_rss_mib"), peak, "MiB");
    figure(QStringLiteral("paused_reader_end_rss_mib"), residentMiB(app.pid()), "MiB");
    const auto drainStart = Clock::now();
    const std::optional<QByteArray> out = reader.readAll(300000ms);
    figure(QStringLiteral("paused_reader_drain_ms"), msSince(drainStart), "ms");
    check(out.has_value(), "the paused listing ends");
    check(reader.wait(10000ms) == 0, "the paused listing succeeds");
    check(out->split('\n') == whole.split('\n'), "the paused listing is the one read at once, line for line");
    figure(QStringLiteral("paused_reader_rows"), static_cast<double>(out->count('\n')), "rows");
}

int run(const Options& options, const QString& scratch) {
    const QString folder = scratch + QStringLiteral("/command-list");
    seedAppHistory(folder, options.clips);
    test::ChildProcess target;
    const QString targetWindow =
        test::startHelperWindow(target, "kavra_textfieldwindow", {scratch + QStringLiteral("/field.txt")});
    check(!targetWindow.isEmpty(), "the target window opens");

    KavraAppRun app(KavraAppRun::Options{
        .name = QStringLiteral("command-list"),
        .preferences = {{QStringLiteral("idleTimeoutEnabled"), false}},
        .folder = folder,
    });
    QString error;
    check(app.start(KavraAppRun::Wait::forWindow, &error), qPrintable(error));
    pumpFor(5000ms);
    figure(QStringLiteral("rest_rss_mib"), residentMiB(app.pid()), "MiB");

    const QString limit = QStringLiteral("1000000");
    const QStringList json{QStringLiteral("--list"), QStringLiteral("--json"), QStringLiteral("--limit"), limit};
    const QStringList lines{QStringLiteral("--list"), QStringLiteral("--limit"), limit};
    timeOneListing(app, folder, json, QStringLiteral("list_json"));
    {
        QFile output(folder + QStringLiteral("/listing.out"));
        check(output.open(QIODevice::ReadOnly), "the listing's output is there");
        const QJsonDocument document = QJsonDocument::fromJson(output.readAll());
        check(document.isArray() && document.array().size() >= options.clips, "the JSON listing is whole");
        // Each copy and paste of the history is a row.
        figure(QStringLiteral("list_json_rows"), static_cast<double>(document.array().size()), "rows");
    }
    timeOneListing(app, folder, lines, QStringLiteral("list_lines"));
    const QString linesOnce = folder + QStringLiteral("/listing-lines.out");
    QFile::remove(linesOnce);
    check(QFile::copy(folder + QStringLiteral("/listing.out"), linesOnce), "the plain listing is kept");

    Keys keys;
    const auto idle = [] {};
    hotKeyTurn(keys, targetWindow, idle);  // warm-up
    std::vector<double> idleTurns;
    for (int round = 0; round < options.rounds; ++round) idleTurns.push_back(hotKeyTurn(keys, targetWindow, idle));
    percentiles(QStringLiteral("hotkey_idle_to_visible_ms"), idleTurns);

    Listings listings(app, folder, json);
    double peak = 0;
    const auto during = [&] {
        listings.tick();
        peak = std::max(peak, residentMiB(app.pid()));
    };
    std::vector<double> busyTurns;
    for (int round = 0; round < options.rounds; ++round) busyTurns.push_back(hotKeyTurn(keys, targetWindow, during));
    listings.finish();
    percentiles(QStringLiteral("hotkey_listing_to_visible_ms"), busyTurns);
    figure(QStringLiteral("listings_during_hotkey.count"), static_cast<double>(listings.durations().size()),
           "listings");
    figure(QStringLiteral("listing_during_hotkey_ms.p50"), percentile(listings.durations(), 0.5), "ms");
    figure(QStringLiteral("listing_peak_rss_mib"), peak, "MiB");
    pumpFor(5000ms);
    figure(QStringLiteral("after_rss_mib"), residentMiB(app.pid()), "MiB");
    pausedReader(app, folder, options, keys, targetWindow);
    check(app.quit() == 0, "the application quits");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(
        argc, argv, [](const QString& scratch) { return run(parseOptions(QCoreApplication::arguments()), scratch); });
}
