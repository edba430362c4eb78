// `kavra --toggle-sidebar` beside the hot key, on the real `kavra` executable
// under a private X server (the desktop tests' harness) over a seeded plain
// history, the two taking turns with another client's window in front:
//   command_to_visible_ms p50/p95: the command's process started to the sidebar mapped
//   hotkey_to_visible_ms  p50/p95: Ctrl+Alt+V (XTest) to the sidebar mapped
// usage: kavra_command_line_bench [--clips N] [--rounds N]
#include "BenchHistoryFolder.h"
#include "DesktopBench.h"
#include "DesktopKeys.h"
#include "DesktopTestSupport.h"
#include "KavraAppRun.h"
#include "X11Probe.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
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
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kavra_command_line_bench [--clips N] [--rounds N]\n");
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
        else
            ok = false;
        if (!ok || options.clips < 1 || options.rounds < 1) usage();
    }
    return options;
}

void pumpFor(std::chrono::milliseconds duration) {
    test::waitUntil([] { return false; }, duration);
}

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

int run(const Options& options, const QString& scratch) {
    const QString folder = scratch + QStringLiteral("/command-line");
    {
        HistoryOptions history;
        history.clips = options.clips;
        history.dir = folder + QStringLiteral("/data/KavraClipboardManagerPlain");
        history.keep = true;  // the app opens it after this process let it go
        SeededHistory(history).openStore();
    }
    KavraAppRun app(KavraAppRun::Options{
        .name = QStringLiteral("command-line"),
        .preferences = {{QStringLiteral("idleTimeoutEnabled"), false}},
        .folder = folder,
    });
    QString error;
    check(app.start(KavraAppRun::Wait::forWindow, &error), qPrintable(error));
    pumpFor(2000ms);

    test::ChildProcess target;
    const QString targetWindow =
        test::startHelperWindow(target, "kavra_textfieldwindow", {scratch + QStringLiteral("/field.txt")});
    check(!targetWindow.isEmpty(), "the target window opens");
    Keys keys;
    std::vector<double> command;
    std::vector<double> hotkey;
    // One warm-up of each, then the timed turns.
    for (int round = -1; round < options.rounds; ++round) {
        for (const bool byCommand : {true, false}) {
            check(test::activateWindow(targetWindow), "the target is in front");
            pumpFor(200ms);
            test::ChildProcess child;
            const auto start = std::chrono::steady_clock::now();
            if (byCommand)
                check(child.start(QStringLiteral("env"), app.commandArguments({QStringLiteral("--toggle-sidebar")})),
                      "the command starts");
            else
                keys.chord({kControl, kAlt, kV});
            check(pollUntil(sidebarShown, 5000ms), "the sidebar is shown");
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (byCommand) check(child.wait(10000ms) == 0, "the command succeeds");
            if (round >= 0) (byCommand ? command : hotkey).push_back(ms);
            pumpFor(300ms);
            keys.chord({kEscape});
            if (!pollUntil([] { return !sidebarShown(); }, 3000ms)) keys.chord({kControl, kAlt, kV});
            check(pollUntil([] { return !sidebarShown(); }, 5000ms), "the sidebar hides");
        }
    }
    figure(QStringLiteral("command_to_visible_ms.p50"), percentile(command, 0.5), "ms");
    figure(QStringLiteral("command_to_visible_ms.p95"), percentile(command, 0.95), "ms");
    figure(QStringLiteral("hotkey_to_visible_ms.p50"), percentile(hotkey, 0.5), "ms");
    figure(QStringLiteral("hotkey_to_visible_ms.p95"), percentile(hotkey, 0.95), "ms");
    check(app.quit() == 0, "the application quits");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(
        argc, argv, [](const QString& scratch) { return run(parseOptions(QCoreApplication::arguments()), scratch); });
}
