// The ways to the sidebar, on the real `kavra` executable under a private X
// server (the desktop tests' harness) over a seeded plain history, each way
// taking turns with the others of its session, another client's window in
// front:
//  - an X11 session: `kavra --toggle-sidebar` beside the hot key;
//  - a Wayland session (a headless sway as the compositor, our fake
//    GlobalShortcuts portal on a private session bus, the application's
//    windows on the X server as through XWayland): the portal's activation
//    beside `kavra --toggle-sidebar`.
// Figures, p50/p95 to the sidebar mapped (and .count, the timed turns):
//   command_to_visible_ms          the command's process started (X11 session)
//   hotkey_to_visible_ms           Ctrl+Alt+V (XTest) pressed (X11 session)
//   wayland_portal_to_visible_ms   the fake portal asked to emit Activated
//   wayland_command_to_visible_ms  the command's process started (Wayland session)
// usage: kavra_command_line_bench [--clips N] [--rounds N] [--only x11|wayland]
#include "BenchHistoryFolder.h"
#include "DesktopBench.h"
#include "DesktopKeys.h"
#include "DesktopTestSupport.h"
#include "KavraAppRun.h"
#include "Platform/Linux/Portals/PortalBus.h"
#include "SwaySession.h"
#include "X11Probe.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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
    bool x11 = true;
    bool wayland = true;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kavra_command_line_bench [--clips N] [--rounds N] [--only x11|wayland]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        if (ok && args[i] == QLatin1String("--clips")) {
            options.clips = args[++i].toLongLong(&ok);
        } else if (ok && args[i] == QLatin1String("--rounds")) {
            options.rounds = args[++i].toInt(&ok);
        } else if (ok && args[i] == QLatin1String("--only")) {
            const QString only = args[++i];
            options.x11 = only == QLatin1String("x11");
            options.wayland = only == QLatin1String("wayland");
            ok = options.x11 || options.wayland;
        } else {
            ok = false;
        }
        if (!ok || options.clips < 1 || options.rounds < 1) usage();
    }
    return options;
}

void pumpFor(std::chrono::milliseconds duration) {
    test::waitUntil([] { return false; }, duration);
}

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

// One way to the sidebar: `trigger` starts it at the clock's start (a child
// it starts, such as the command's, is waited for after the sidebar shows).
struct Way {
    QString figure;
    std::function<void(test::ChildProcess& child)> trigger;
    std::vector<double> samples{};
};

// One warm-up of each way, then `rounds` timed turns of them all; after each
// the sidebar is hidden with Escape, else with `hide`.
void timeTurns(int rounds, const QString& targetWindow, std::vector<Way>& ways, const std::function<void()>& hide) {
    Keys keys;
    for (int round = -1; round < rounds; ++round) {
        for (Way& way : ways) {
            check(test::activateWindow(targetWindow), "the target is in front");
            pumpFor(200ms);
            test::ChildProcess child;
            const auto start = std::chrono::steady_clock::now();
            way.trigger(child);
            check(pollUntil(sidebarShown, 5000ms), "the sidebar is shown");
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (child.pid() > 0) check(child.wait(10000ms) == 0, "the command succeeds");
            if (round >= 0) way.samples.push_back(ms);
            pumpFor(300ms);
            keys.chord({kEscape});
            if (!pollUntil([] { return !sidebarShown(); }, 3000ms)) hide();
            check(pollUntil([] { return !sidebarShown(); }, 5000ms), "the sidebar hides");
        }
    }
    for (const Way& way : ways) {
        figure(way.figure + QStringLiteral(".p50"), percentile(way.samples, 0.5), "ms");
        figure(way.figure + QStringLiteral(".p95"), percentile(way.samples, 0.95), "ms");
        figure(way.figure + QStringLiteral(".count"), static_cast<double>(way.samples.size()), "turns");
    }
}

Way commandWay(const QString& figure, const KavraAppRun& app) {
    return {.figure = figure, .trigger = [&app](test::ChildProcess& child) {
                check(child.start(QStringLiteral("env"), app.commandArguments({QStringLiteral("--toggle-sidebar")})),
                      "the command starts");
            }};
}

void startApp(KavraAppRun& app) {
    QString error;
    check(app.start(KavraAppRun::Wait::forWindow, &error), qPrintable(error));
    pumpFor(2000ms);
}

void runX11(const Options& options, const QString& folder, const QString& targetWindow) {
    KavraAppRun app(KavraAppRun::Options{
        .name = QStringLiteral("command-line"),
        .preferences = {{QStringLiteral("idleTimeoutEnabled"), false}},
        .folder = folder,
    });
    startApp(app);
    Keys keys;
    std::vector<Way> ways{commandWay(QStringLiteral("command_to_visible_ms"), app),
                          {.figure = QStringLiteral("hotkey_to_visible_ms"), .trigger = [&keys](test::ChildProcess&) {
                               keys.chord({kControl, kAlt, kV});
                           }}};
    timeTurns(options.rounds, targetWindow, ways, [&keys] { keys.chord({kControl, kAlt, kV}); });
    check(app.quit() == 0, "the application quits");
}

void runWayland(const Options& options, const QString& folder, const QString& targetWindow) {
    QString error;
    const std::unique_ptr<test::SwaySession> sway = test::SwaySession::start(&error);
    check(sway != nullptr, qPrintable(error));
    const std::unique_ptr<test::PortalBus> portal = test::PortalBus::start({}, &error);
    check(portal != nullptr, qPrintable(error));
    KavraAppRun app(KavraAppRun::Options{
        .name = QStringLiteral("command-line"),
        .preferences = {{QStringLiteral("idleTimeoutEnabled"), false}},
        .environment = {{QStringLiteral("WAYLAND_DISPLAY"), sway->waylandDisplay()},
                        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), portal->address()}},
        .folder = folder,
    });
    startApp(app);
    check(portal->waitForCall(QStringLiteral("BindShortcuts open-sidebar"), 30000), "the shortcut is bound");
    const auto activate = [&portal] {
        portal->control(QStringLiteral("Activate"), {QStringLiteral("open-sidebar"), QString()});
    };
    std::vector<Way> ways{{.figure = QStringLiteral("wayland_portal_to_visible_ms"),
                           .trigger = [&activate](test::ChildProcess&) { activate(); }},
                          commandWay(QStringLiteral("wayland_command_to_visible_ms"), app)};
    timeTurns(options.rounds, targetWindow, ways, activate);
    check(app.quit() == 0, "the application quits");
}

int run(const Options& options, const QString& scratch) {
    const QString folder = scratch + QStringLiteral("/command-line");
    {
        HistoryOptions history;
        history.clips = options.clips;
        history.dir = folder + QStringLiteral("/data/KavraClipboardManagerPlain");
        history.keep = true;  // the app opens it after this process let it go
        SeededHistory(history).openStore();
    }
    test::ChildProcess target;
    const QString targetWindow =
        test::startHelperWindow(target, "kavra_textfieldwindow", {scratch + QStringLiteral("/field.txt")});
    check(!targetWindow.isEmpty(), "the target window opens");
    // One session after the other, over the same history.
    if (options.x11) runX11(options, folder, targetWindow);
    if (options.wayland) runWayland(options, folder, targetWindow);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(
        argc, argv, [](const QString& scratch) { return run(parseOptions(QCoreApplication::arguments()), scratch); });
}
