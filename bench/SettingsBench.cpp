// The settings window offscreen over the application model on a seeded
// history (100,000 clips by default): the GUI-thread build and layout of the
// hidden window shortly after launch, once the main window has shown
// (settings_prewarm_ms), a warm showing
// until painted (settings_show_warm_ms) and the page's rebuild at a change of
// display language, the main window's own rebuild included
// (settings_language_rebuild_ms, median and slowest of several). Two stalls
// the Data section makes on the GUI thread, from the file dialog's answer
// until it returns: a history import whose header line is just under the
// 1 MiB the header is read to, up to its password sheet
// (import_choice_stall_ms), and a settings import of a file just under 1 MiB
// (settings_import_stall_ms). Then, with 500 capture rules, a new window's
// prewarm (settings_prewarm_ms.rules_500) and one rule added through the
// editor until painted (rule_add_ms.rules_500).
// Prints "name value unit" lines.
#include "BenchModel.h"

#include "Application/AppSettingsCoordinator.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppModel.h"
#include "Views/Components/DataSettingsView.h"
#include "Views/Components/PasswordPromptSheet.h"
#include "Views/MainWindow.h"
#include "fakes/FakeFilePicking.h"
#include "support/ExportFiles.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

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

// The Data section's synchronous reads, timed from the file dialog's answer.
void dataSectionStalls(AppModel& model, const QDir& root, int runs) {
    constexpr qsizetype cap = 1024 * 1024;
    // An encrypted export whose header line, padded in front, ends just under the cap.
    const QByteArray exported = test::exportFileBytes({}, {.mode = ClipboardExportMode::encrypted});
    const QByteArray header = exported.left(exported.indexOf('\n'));
    const QString history = root.filePath(QStringLiteral("large-header.kavra"));
    check(test::writeFile(history, QByteArray(cap - 64 - header.size(), ' ') + header + '\n' +
                                       exported.mid(exported.indexOf('\n') + 1)),
          "the history file is written");

    auto files = std::make_shared<test::FakeFilePicking>();
    SettingsWindowEnvironment environment = SettingsWindowEnvironment::live();
    environment.filePicker = files;
    AppSettingsCoordinator settings(environment);
    settings.setAppModel(&model);
    settings.showSettings(SettingsTab::data, false);
    QCoreApplication::processEvents();
    // A settings import may rebuild the page: the section is looked up anew each time.
    const auto dataSection = [&settings] {
        auto* section = settings.window()->findChild<DataSettingsView*>();
        check(section != nullptr, "the Data section is built");
        return section;
    };

    // A settings file just under the cap: this model's export, padded inside.
    const QString prefs = root.filePath(QStringLiteral("large.kavrasettings"));
    model.exportAppSettings(prefs);
    QFile file(prefs);
    check(file.open(QIODevice::ReadOnly), "the settings file is written");
    QByteArray bytes = file.readAll();
    file.close();
    bytes.insert(1, QByteArray(cap - 64 - bytes.size(), ' '));
    check(test::writeFile(prefs, bytes), "the settings file is padded");

    std::vector<double> choices, imports;
    for (int i = 0; i < runs; ++i) {
        DataSettingsView* section = dataSection();
        section->confirmHistoryImport();
        for (QAbstractButton* button : section->activeDialog()->buttons())
            if (button->text() == QStringLiteral("Import")) button->click();
        auto start = Clock::now();
        files->answer(history);
        choices.push_back(msSince(start));
        check(section->passwordSheet() != nullptr, "the password sheet opens");
        section->passwordSheet()->reject();
        QCoreApplication::processEvents();

        section = dataSection();
        section->importSettings();
        start = Clock::now();
        files->answer(prefs);
        imports.push_back(msSince(start));
        check(!model.dataTransferMessageIsError(), "the settings file imports");
    }
    figure(QStringLiteral("import_choice_stall_ms"), percentile(choices, 0.5), "ms");
    figure(QStringLiteral("import_choice_stall_max_ms"), *std::max_element(choices.begin(), choices.end()), "ms");
    figure(QStringLiteral("settings_import_stall_ms"), percentile(imports, 0.5), "ms");
    figure(QStringLiteral("settings_import_stall_max_ms"), *std::max_element(imports.begin(), imports.end()), "ms");
}

// With 500 capture rules: a new window's prewarm, and one rule added through
// the Privacy section's editor until its row is painted.
void manyRules(AppModel& model, int runs) {
    QList<AppCapturePolicyRule> rules;
    for (int i = 0; i < 500; ++i)
        rules.append({.bundleId = QStringLiteral("org.example.app%1").arg(i, 3, 10, QLatin1Char('0')),
                      .appName = QStringLiteral("App %1").arg(i),
                      .action = i % 2 == 0 ? AppCapturePolicyAction::ignore : AppCapturePolicyAction::sensitive});
    model.setAppCapturePolicies(std::move(rules));
    AppSettingsCoordinator ruled(SettingsWindowEnvironment::live());
    ruled.setAppModel(&model);
    auto start = Clock::now();
    ruled.prewarmSettingsWindowIfNeeded();
    figure(QStringLiteral("settings_prewarm_ms.rules_500"), msSince(start), "ms");
    ruled.showSettings(SettingsTab::privacy, false);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    auto* bundleId = ruled.window()->findChild<QLineEdit*>(QStringLiteral("AppPolicyBundleIdField"));
    auto* add = ruled.window()->findChild<QPushButton*>(QStringLiteral("AppPolicyAddButton"));
    check(bundleId && add, "the rule editor is on the page");
    std::vector<double> adds;
    for (int i = 0; i < runs; ++i) {
        bundleId->setText(QStringLiteral("org.example.added%1").arg(i));
        start = Clock::now();
        add->click();
        ruled.window()->repaint();
        adds.push_back(msSince(start));
        QCoreApplication::processEvents();
    }
    figure(QStringLiteral("rule_add_ms.rules_500"), percentile(adds, 0.5), "ms");
    figure(QStringLiteral("rule_add_max_ms.rules_500"), *std::max_element(adds.begin(), adds.end()), "ms");
    ruled.releaseWindow();
    model.setAppCapturePolicies({});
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
        dataSectionStalls(model, root, runs);
        manyRules(model, runs);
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
