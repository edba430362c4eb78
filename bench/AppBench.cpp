// The application's own costs, measured on the real `kavra` executable under
// a private X server (the desktop tests' harness) over a seeded plain history:
//   startup_ms.<clips>   launch to the main window mapped (100,000 and 1,000,000 clips)
//   rss_mb.startup, rss_mb.scrolled, rss_mb.searched   at the smallest size: after start-up,
//                        after moving down through the first 1,000 rows, after 20 searches
//   idle_cpu_pct         CPU over --idle-seconds (60) with the window minimized
//   hotkey_to_visible_ms p50/p95: Ctrl+Alt+V (XTest) to the sidebar mapped
//   enter_to_pasted_ms   p50/p95: Return in the sidebar to the text arriving in
//                        another client's text field
// usage: kavra_app_bench [--clips 100000,1000000] [--keep DIR] [--idle-seconds N] [--rounds N]
#include "BenchHistoryFolder.h"
#include "DesktopBench.h"
#include "DesktopKeys.h"
#include "DesktopTestSupport.h"
#include "KavraAppRun.h"
#include "Platform/Linux/ProcStat.h"
#include "X11Probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;
using namespace std::chrono_literals;
using kavra::test::KavraAppRun;

namespace {

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

struct Options {
    QList<qint64> clips{100000, 1000000};
    QString keep;  // a folder for the seeded histories, kept between runs
    int idleSeconds = 60;
    int rounds = 20;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_app_bench [--clips 100000,1000000] [--keep DIR] [--idle-seconds N] [--rounds N]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        if (ok && args[i] == QLatin1String("--clips")) {
            options.clips.clear();
            for (const QString& n : args[++i].split(u',')) options.clips << n.toLongLong(&ok);
        } else if (ok && args[i] == QLatin1String("--keep"))
            options.keep = args[++i];
        else if (ok && args[i] == QLatin1String("--idle-seconds"))
            options.idleSeconds = args[++i].toInt(&ok);
        else if (ok && args[i] == QLatin1String("--rounds"))
            options.rounds = args[++i].toInt(&ok);
        else
            ok = false;
        if (!ok || options.clips.isEmpty() || options.idleSeconds < 1 || options.rounds < 1) usage();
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

// User plus system CPU time of the process, in seconds.
double cpuSeconds(pid_t pid) {
    const std::optional<ProcStat> stat = readProcStat(pid);
    return stat ? std::chrono::duration<double>(stat->processorTime).count() : -1;
}

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

// A seeded history where a run in `folder` opens its plain history.
// A kept one is reused when it holds the same clips.
void seed(const QString& folder, qint64 clips) {
    const auto start = Clock::now();
    if (seedAppHistory(folder, clips)) std::fprintf(stderr, "seeded %lld clips in %.0f s\n", clips, msSince(start) / 1000);
}

double startupMs(const QString& folder, const QString& name, std::unique_ptr<KavraAppRun>& app) {
    app = std::make_unique<KavraAppRun>(KavraAppRun::Options{
        .name = name, .preferences = {{QStringLiteral("idleTimeoutEnabled"), false}}, .folder = folder});
    QString error;
    check(app->start(KavraAppRun::Wait::forWindow, &error), qPrintable(error));
    // Launch to main window mapped; start() then waits for the window to
    // settle in front, which is no part of the start-up.
    return double(app->launchToWindow().count());
}

int run(const Options& options, const QString& scratch) {
    // Start-up at each size; the rest on the first (smallest) history.
    std::unique_ptr<KavraAppRun> app;
    QList<qint64> sizes = options.clips;
    std::sort(sizes.begin(), sizes.end());
    for (qsizetype i = sizes.size() - 1; i >= 0; --i) {
        const QString folder =
            (options.keep.isEmpty() ? scratch : options.keep) + QStringLiteral("/app-%1").arg(sizes[i]);
        seed(folder, sizes[i]);
        // The first launch warms the file cache and makes the preferences; the second is timed.
        startupMs(folder, QString::number(sizes[i]), app);
        check(app->quit() == 0, "the application quits");
        figure(QStringLiteral("startup_ms.%1").arg(sizes[i]), startupMs(folder, QString::number(sizes[i]), app), "ms");
        if (i > 0) check(app->quit() == 0, "the application quits");
    }
    const pid_t pid = app->pid();
    pumpFor(2000ms);
    figure(QStringLiteral("rss_mb.startup"), rssMb(pid), "MB");

    // Down through the first 1,000 rows of the main window's list (its keys
    // reach the list from the search field, which holds the focus).
    const QString main = KavraAppRun::mainWindowId();
    check(test::activateWindow(main), "the main window comes to the front");
    test::xdotool({QStringLiteral("key"), QStringLiteral("--repeat"), QStringLiteral("1000"), QStringLiteral("--delay"),
                   QStringLiteral("3"), QStringLiteral("Down")});
    pumpFor(1000ms);
    figure(QStringLiteral("rss_mb.scrolled"), rssMb(pid), "MB");

    // 20 searches typed into the search field, each cleared again.
    const QStringList queries{"report", "meeting", "http",     "error",   "invoice", "today",  "lunch",
                              "draft",  "config",  "password", "release", "todo",    "screen", "photo",
                              "notes",  "weekly",  "budget",   "server",  "design",  "final"};
    for (const QString& query : queries) {
        test::xdotool({QStringLiteral("type"), query});
        pumpFor(400ms);
        test::xdotool({QStringLiteral("key"), QStringLiteral("--repeat"), QString::number(query.size()),
                       QStringLiteral("BackSpace")});
    }
    pumpFor(1000ms);
    figure(QStringLiteral("rss_mb.searched"), rssMb(pid), "MB");

    // Idle with the window minimized.
    test::xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), main});
    pumpFor(3000ms);
    const double cpuBefore = cpuSeconds(pid);
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    figure(QStringLiteral("idle_cpu_pct"), 100.0 * (cpuSeconds(pid) - cpuBefore) / (msSince(idleStart) / 1000), "%");

    // The hot key and the paste, over a text field of another client.
    test::ChildProcess target;
    const QString field = scratch + QStringLiteral("/field.txt");
    const QString stamps = scratch + QStringLiteral("/stamps.txt");
    const QString targetWindow = test::startHelperWindow(target, "kavra_textfieldwindow", {field, QString(), stamps});
    check(!targetWindow.isEmpty(), "the paste target opens");
    Keys keys;
    std::vector<double> visible;
    std::vector<double> pasted;
    for (int round = 0; round < options.rounds; ++round) {
        check(test::activateWindow(targetWindow), "the paste target is in front");
        test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        pumpFor(200ms);
        test::KeyboardGrabWatch grab(targetWindow.toUInt());
        auto start = Clock::now();
        keys.chord({kControl, kAlt, kV});
        check(pollUntil(sidebarShown, 5000ms), "the sidebar is shown");
        visible.push_back(msSince(start));
        check(test::waitUntil([&] { return grab.grabbedAway(); }, 5000ms), "the sidebar takes the keyboard");
        pumpFor(300ms);  // its first page is listed

        const qint64 stampsBefore = QFileInfo(stamps).size();
        const auto pressed =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        keys.chord({kReturn});
        QByteArray arrived;
        check(pollUntil(
                  [&] {
                      const QByteArray all = test::fileContents(stamps);
                      if (all.size() <= stampsBefore) return false;
                      arrived = all.mid(stampsBefore).split('\n').value(0);
                      return !arrived.isEmpty();
                  },
                  5000ms),
              "the paste arrives");
        pasted.push_back(double(arrived.toLongLong() - pressed) / 1000.0);
        check(pollUntil([] { return !sidebarShown(); }, 5000ms), "the sidebar hides after the paste");
    }
    figure(QStringLiteral("hotkey_to_visible_ms.p50"), percentile(visible, 0.5), "ms");
    figure(QStringLiteral("hotkey_to_visible_ms.p95"), percentile(visible, 0.95), "ms");
    figure(QStringLiteral("enter_to_pasted_ms.p50"), percentile(pasted, 0.5), "ms");
    figure(QStringLiteral("enter_to_pasted_ms.p95"), percentile(pasted, 0.95), "ms");
    check(app->quit() == 0, "the application quits");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(
        argc, argv, [](const QString& scratch) { return run(parseOptions(QCoreApplication::arguments()), scratch); });
}
