// The settings window offscreen over the application model on a seeded
// history (100,000 clips by default): the GUI-thread build and layout of the
// hidden window shortly after launch, once the main window has shown
// (settings_prewarm_ms), a warm showing
// until painted (settings_show_warm_ms) and the page's rebuild at a change of
// display language, the main window's own rebuild included
// (settings_language_rebuild_ms, median and slowest of several).
// Prints "name value unit" lines.
#include "BenchModel.h"

#include "Application/AppSettingsCoordinator.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppModel.h"
#include "Views/MainWindow.h"

#include <QApplication>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

void usage() {
    std::fprintf(stderr, "usage: kavra_settings_bench [--clips N] [--db-dir DIR] [--keep] [--runs R]\n");
    std::exit(2);
}

int run(const QStringList& args) {
    HistoryOptions history;
    history.clips = 100000;
    int runs = 10;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, history, usage)) continue;
        bool ok = false;
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = args[++i].toInt(&ok);
        if (!ok || runs <= 0) usage();
    }
    const QString rootPath =
        history.dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("kavra-settings-bench")) : history.dir;
    check(QDir().mkpath(rootPath), "the bench folder can be made");
    const QDir root(rootPath);
    UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
    AppModel::setAppSupportOverride(rootPath);
    prepareModelHistory(history, root);
    UserDefaults::standard().clear();
    SecurityModeManager::set(history.mode);
    UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);

    {
        AppModelOptions modelOptions;
        modelOptions.dependencies = benchModelDependencies(makeBenchVault(root));
        modelOptions.arguments = QStringList{QStringLiteral("kavra")};
        AppModel model(std::move(modelOptions));
        check(model.store() != nullptr, "the storage opened");
        pumpUntil([&] { return !model.mainResults().results().isEmpty(); });

        // As at launch: the settings are built after the main window has shown.
        MainWindow main(model);
        main.show();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();

        AppSettingsCoordinator settings(SettingsWindowEnvironment::live());
        settings.setAppModel(&model);
        auto start = Clock::now();
        settings.prewarmSettingsWindowIfNeeded();
        figure(QStringLiteral("settings_prewarm_ms"), msSince(start), "ms");

        std::vector<double> shows;
        for (int i = 0; i < runs; ++i) {
            start = Clock::now();
            settings.showSettings(SettingsTab::general, false);
            settings.window()->repaint();
            shows.push_back(msSince(start));
            settings.window()->hide();
            QCoreApplication::processEvents();
        }
        figure(QStringLiteral("settings_show_warm_ms"), percentile(shows, 0.5), "ms");
        figure(QStringLiteral("settings_show_warm_max_ms"), *std::max_element(shows.begin(), shows.end()), "ms");

        settings.showSettings(SettingsTab::general, false);
        QCoreApplication::processEvents();
        std::vector<double> rebuilds;
        for (int i = 0; i < runs; ++i) {
            const QString before = settings.page()->objectName();  // names the language's refresh
            start = Clock::now();
            model.setAppLanguage(i % 2 == 0 ? AppLanguage::japanese : AppLanguage::english);
            pumpUntil([&] { return settings.page() && settings.page()->objectName() != before; });
            settings.window()->repaint();
            rebuilds.push_back(msSince(start));
        }
        figure(QStringLiteral("settings_language_rebuild_ms"), percentile(rebuilds, 0.5), "ms");
        figure(QStringLiteral("settings_language_rebuild_max_ms"), *std::max_element(rebuilds.begin(), rebuilds.end()),
               "ms");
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
