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
// and, first, the command's own process beside the smallest one, taking
// turns (p50/p95, from its start to its end, and its processor time):
//   true_process_ms, true_cpu_ms          /bin/true
//   command_process_ms, command_cpu_ms    `kavra --version`
//   command_toggle_cpu_ms                 `kavra --toggle-sidebar`'s processor time (X11 turns)
// The targets as ratios of p50s in the run: command_over_true (process)
// within 3, command_over_hotkey (to the sidebar) within 2.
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
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// A process started straight (no shell, no env), its output dropped, this
// process's environment; reaped with its processor time.
class Spawned {
public:
    Spawned() = default;
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    ~Spawned() {
        if (pid_ > 0) reap();
    }

    void start(const char* program, std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), program);
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int failed =
            posix_spawn(&pid_, program, &actions, nullptr, const_cast<char* const*>(arguments.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        check(failed == 0 && pid_ > 0, "the process starts");
    }
    // Its exit code, once ended; its processor time in `cpuMs`.
    int reap(double* cpuMs = nullptr) {
        int status = 0;
        rusage usage{};
        check(pid_ > 0 && ::wait4(pid_, &status, 0, &usage) == pid_, "the process ends");
        pid_ = -1;
        if (cpuMs)
            *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

void percentiles(const QString& name, const std::vector<double>& samples, const char* unit) {
    figure(name + QStringLiteral(".p50"), percentile(samples, 0.5), unit);
    figure(name + QStringLiteral(".p95"), percentile(samples, 0.95), unit);
}

// The command's own process (its version, which needs no instance) beside
// /bin/true, taking turns: from the start to the end, and processor time.
void timeProcesses(int rounds) {
    struct Program {
        QString name;
        const char* path;
        std::vector<const char*> arguments;
        std::vector<double> wall{};
        std::vector<double> cpu{};
    };
    std::vector<Program> programs{{QStringLiteral("true"), "/bin/true", {}},
                                  {QStringLiteral("command"), KAVRA_APP_PATH, {"--version"}}};
    for (int round = -5; round < rounds; ++round) {
        for (Program& program : programs) {
            Spawned process;
            const auto start = std::chrono::steady_clock::now();
            process.start(program.path, program.arguments);
            double cpu = 0;
            check(process.reap(&cpu) == 0, "the process succeeds");
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (round < 0) continue;
            program.wall.push_back(ms);
            program.cpu.push_back(cpu);
        }
    }
    for (const Program& program : programs) {
        percentiles(program.name + QStringLiteral("_process_ms"), program.wall, "ms");
        percentiles(program.name + QStringLiteral("_cpu_ms"), program.cpu, "ms");
    }
    figure(QStringLiteral("command_over_true"), percentile(programs[1].wall, 0.5) / percentile(programs[0].wall, 0.5),
           "x");
}

// One way to the sidebar: `trigger` starts it at the clock's start (a
// process it starts, such as the command's, is reaped after the sidebar
// shows, its processor time kept in `cpu`).
struct Way {
    QString figure;
    std::function<void(Spawned& process)> trigger;
    std::vector<double> samples{};
    std::vector<double> cpu{};
    bool spawns = false;
};

// One warm-up of each way, then `rounds` timed turns of them all; after each
// the sidebar is hidden with Escape, else with `hide`.
void timeTurns(int rounds, const QString& targetWindow, std::vector<Way>& ways, const std::function<void()>& hide) {
    Keys keys;
    for (int round = -1; round < rounds; ++round) {
        for (Way& way : ways) {
            check(test::activateWindow(targetWindow), "the target is in front");
            pumpFor(200ms);
            Spawned process;
            const auto start = std::chrono::steady_clock::now();
            way.trigger(process);
            check(pollUntil(sidebarShown, 5000ms), "the sidebar is shown");
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            double cpu = 0;
            if (way.spawns) check(process.reap(&cpu) == 0, "the command succeeds");
            if (round >= 0) {
                way.samples.push_back(ms);
                way.cpu.push_back(cpu);
            }
            pumpFor(300ms);
            keys.chord({kEscape});
            if (!pollUntil([] { return !sidebarShown(); }, 3000ms)) hide();
            check(pollUntil([] { return !sidebarShown(); }, 5000ms), "the sidebar hides");
        }
    }
    for (const Way& way : ways) {
        percentiles(way.figure, way.samples, "ms");
        figure(way.figure + QStringLiteral(".count"), static_cast<double>(way.samples.size()), "turns");
    }
}

// The command as a desktop's key binding runs it: straight, in this
// process's environment (the application's runtime folder).
Way commandWay(const QString& figure) {
    return {.figure = figure,
            .trigger = [](Spawned& process) { process.start(KAVRA_APP_PATH, {"--toggle-sidebar"}); },
            .spawns = true};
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
    std::vector<Way> ways{commandWay(QStringLiteral("command_to_visible_ms")),
                          {.figure = QStringLiteral("hotkey_to_visible_ms"), .trigger = [&keys](Spawned&) {
                               keys.chord({kControl, kAlt, kV});
                           }}};
    timeTurns(options.rounds, targetWindow, ways, [&keys] { keys.chord({kControl, kAlt, kV}); });
    percentiles(QStringLiteral("command_toggle_cpu_ms"), ways[0].cpu, "ms");
    figure(QStringLiteral("command_over_hotkey"), percentile(ways[0].samples, 0.5) / percentile(ways[1].samples, 0.5),
           "x");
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
    std::vector<Way> ways{
        {.figure = QStringLiteral("wayland_portal_to_visible_ms"), .trigger = [&activate](Spawned&) { activate(); }},
        commandWay(QStringLiteral("wayland_command_to_visible_ms"))};
    timeTurns(options.rounds, targetWindow, ways, activate);
    check(app.quit() == 0, "the application quits");
}

int run(const Options& options, const QString& scratch) {
    const QString folder = scratch + QStringLiteral("/command-line");
    seedAppHistory(folder, options.clips);
    test::ChildProcess target;
    const QString targetWindow =
        test::startHelperWindow(target, "kavra_textfieldwindow", {scratch + QStringLiteral("/field.txt")});
    check(!targetWindow.isEmpty(), "the target window opens");
    timeProcesses(options.rounds * 5);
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
