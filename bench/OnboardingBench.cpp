// The walkthrough offscreen over the application model on a small seeded
// history, on the real clock, over every page present. Per page: Next until
// the new page is painted (the cold first showing apart), the walkthrough's
// whole paint once a frame during the change of page, and the CPU while the page sits after its
// entrance; then each page's own registered phases (the welcome page's: a
// tile click until the rebuilt page is painted). Prints "name value unit".
#include "BenchModel.h"
#include "OnboardingBenchPhases.h"

#include "Platform/UserDefaults.h"
#include "ViewModels/AppModel.h"
#include "Views/MainWindow.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Onboarding/OnboardingView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace kavra::bench {
namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void serveEvents(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::multimap<OnboardingStep, std::pair<QString, OnboardingBenchPhase>>& phases() {
    static std::multimap<OnboardingStep, std::pair<QString, OnboardingBenchPhase>> registered;
    return registered;
}

}  // namespace

OnboardingView& OnboardingBenchContext::view() const {
    auto* shown = qobject_cast<OnboardingView*>(window.contentView()->currentScreenWidget());
    check(shown != nullptr, "the walkthrough is shown");
    return *shown;
}

double OnboardingBenchContext::paintedAfter(const std::function<void()>& action) const {
    const auto start = Clock::now();
    action();
    QCoreApplication::processEvents();
    window.repaint();
    return msSince(start);
}

double OnboardingBenchContext::cpuPercentWhileIdle(int milliseconds) const {
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    serveEvents(milliseconds);
    const double wall = msSince(start) / 1000.0;
    return wall > 0 ? 100.0 * (cpuSeconds() - cpuStart) / wall : 0.0;
}

void OnboardingBenchContext::settle() const {
    serveEvents(1200);
    pumpUntil([this] { return !view().isTransitionRunning() && !view().currentPage()->isAnimating(); });
}

void OnboardingBenchContext::report(OnboardingStep step, const QString& phase, std::vector<double> samples,
                                    const char* unit) const {
    if (samples.empty()) return;
    const QString prefix = QStringLiteral("onboarding_%1_%2").arg(onboardingBenchPageName(step), phase);
    figure(prefix + QStringLiteral("_p50"), percentile(samples, 0.5), unit);
    figure(prefix + QStringLiteral("_p95"), percentile(samples, 0.95), unit);
    figure(prefix + QStringLiteral("_max"), *std::max_element(samples.begin(), samples.end()), unit);
}

bool registerOnboardingBenchPhase(OnboardingStep step, const QString& name, OnboardingBenchPhase phase) {
    phases().emplace(step, std::pair{name, std::move(phase)});
    return true;
}

QString onboardingBenchPageName(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::welcome: return QStringLiteral("welcome");
        case OnboardingStep::permissions: return QStringLiteral("permissions");
        case OnboardingStep::searchTutorial: return QStringLiteral("search");
        case OnboardingStep::navigationTutorial: return QStringLiteral("navigation");
        case OnboardingStep::multiSelectTutorial: return QStringLiteral("multiselect");
        case OnboardingStep::soundSetup: return QStringLiteral("sound");
        case OnboardingStep::hotkeySetup: return QStringLiteral("hotkey");
        case OnboardingStep::sidebarBehavior: return QStringLiteral("sidebar");
    }
    return QStringLiteral("page");
}

}  // namespace kavra::bench

namespace {

void usage() {
    std::fprintf(stderr, "usage: kavra_onboarding_bench [--clips N] [--db-dir DIR] [--keep] [--runs R]\n");
    std::exit(2);
}

QPushButton* barButton(const OnboardingBenchContext& context, const char* name) {
    auto* button = context.view().findChild<QPushButton*>(QString::fromLatin1(name));
    check(button != nullptr, name);
    return button;
}

// A page at rest still runs its demos: the search page's card highlight turns
// every 2.5 s and its typed query every 4.5 s. A sample holding two of the
// longest cycle reads the same wherever the cycles stand when it starts; a
// 2 s one read 1.5 to 3.7% on the same code.
constexpr int kIdleSampleMs = 9000;

// Next through every page and Back to the start, `runs` times: each page's
// arrival, the paints while it slides in and the CPU once it sits.
void measurePages(OnboardingBenchContext& context) {
    std::map<OnboardingStep, std::vector<double>> arrivals, paints, idle;
    for (int run = 0; run <= context.runs; ++run) {
        for (OnboardingStep step : allOnboardingSteps) {
            if (step != OnboardingStep::welcome) {
                const double arrival =
                    context.paintedAfter([&] { barButton(context, "OnboardingNextButton")->click(); });
                // The first showing of each page is cold.
                if (run > 0) arrivals[step].push_back(arrival);
                // Once a frame while the page slides: the walkthrough drawn
                // whole as it stands, an upper bound of what a frame repaints
                // (a window's repaint() here finds nothing dirty between ticks
                // and times nothing).
                while (context.view().isTransitionRunning()) {
                    const auto start = Clock::now();
                    const QPixmap frame = context.view().grab();
                    if (run > 0 && !frame.isNull()) paints[step].push_back(msSince(start));
                    serveEvents(16);
                }
            }
            context.settle();
            if (run == context.runs) {
                idle[step].push_back(context.cpuPercentWhileIdle(kIdleSampleMs));
                const auto [first, last] = phases().equal_range(step);
                for (auto it = first; it != last; ++it) {
                    it->second.second(context);
                    context.settle();
                }
            }
        }
        for (int i = 0; i < 7; ++i) context.view().viewModel().previousStep();
        context.settle();
    }
    for (OnboardingStep step : allOnboardingSteps) {
        context.report(step, QStringLiteral("next_painted_ms"), arrivals[step], "ms");
        context.report(step, QStringLiteral("transition_paint_ms"), paints[step], "ms");
        context.report(step, QStringLiteral("idle_cpu_percent"), idle[step], "%");
    }
}

// The welcome page's own phase: a language tile until the rebuilt page is painted.
const bool welcomeTiles =
    registerOnboardingBenchPhase(OnboardingStep::welcome, QStringLiteral("tile"), [](OnboardingBenchContext& context) {
        std::vector<double> rebuilds;
        for (int i = 0; i < context.runs * 2; ++i) {
            const char* tile = i % 2 == 0 ? "OnboardingLanguageButton_japanese" : "OnboardingLanguageButton_english";
            OnboardingPage* before = context.view().currentPage();
            rebuilds.push_back(context.paintedAfter([&] {
                auto* button = context.view().findChild<QAbstractButton*>(QString::fromLatin1(tile));
                check(button != nullptr, tile);
                button->click();
                pumpUntil([&] { return context.view().currentPage() != before; });
            }));
            context.settle();
        }
        context.report(OnboardingStep::welcome, QStringLiteral("tile_rebuild_painted_ms"), rebuilds, "ms");
        context.model.setAppLanguage(AppLanguage::system);
    });

int run(const QStringList& args) {
    HistoryOptions history;
    history.clips = 1000;
    int runs = 10;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, history, usage)) continue;
        bool ok = false;
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = args[++i].toInt(&ok);
        if (!ok || runs <= 0) usage();
    }
    const QString rootPath =
        history.dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("kavra-onboarding-bench")) : history.dir;
    check(QDir().mkpath(rootPath), "the bench folder can be made");
    const QDir root(rootPath);
    UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
    AppModel::setAppSupportOverride(rootPath);
    prepareModelHistory(history, root);
    UserDefaults::standard().clear();
    SecurityModeManager::set(history.mode);
    {
        AppModelOptions modelOptions;
        modelOptions.dependencies = benchModelDependencies(makeBenchVault(root));
        modelOptions.arguments = QStringList{QStringLiteral("kavra")};
        AppModel model(std::move(modelOptions));
        check(model.store() != nullptr, "the storage opened");
        // As a reopened walkthrough over the stored mode.
        model.reopenOnboarding();
        MainWindow window(model);
        window.resize(960, 720);
        window.show();
        OnboardingBenchContext context{.window = window, .model = model, .runs = runs};
        context.settle();
        measurePages(context);
        model.setAppLanguage(AppLanguage::system);
    }
    QThreadPool::globalInstance()->waitForDone();
    AppModel::setAppSupportOverride(std::nullopt);
    if (!history.keep) QDir(rootPath).removeRecursively();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
