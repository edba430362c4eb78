// One change of a long paste queue as the user sees it: a main-window panel
// and a sidebar panel, both expanded over one plain model, redraw after each
// change (move, remove, reverse, complete, append) of a queue of --entries
// entries (default 1000). Timed from the change until both panels were
// refreshed, laid out and painted (into an image, offscreen). Prints "name
// value unit" lines.
#include "BenchHistoryFolder.h"

#include "Platform/Linux/FileSecretStore.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/System/LoginItemManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"
#include "Views/Components/PasteQueueView.h"
#include "Views/Theming.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <functional>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kavra_paste_queue_bench [--entries N] [--changes C]\n");
    std::exit(2);
}

AppModelOptions plainModelOptions(const QDir& root) {
    EncryptionManager::Options vaultOptions;
    vaultOptions.service = QStringLiteral("app.kavra.ClipboardManager.bench");
    vaultOptions.fallbackBaseDir = root.filePath(QStringLiteral("legacy"));
    std::shared_ptr<EncryptionManaging> vault =
        std::make_shared<EncryptionManager>(std::make_shared<FileSecretStore>(root.filePath(QStringLiteral("secrets"))),
                                            std::make_shared<LinuxBiometricAuthenticator>(), vaultOptions);
    AppModelDependencies record;
    record.encryptionManager = vault;
    record.hotkeyManager = std::make_shared<SidebarHotkeyManager>();
    record.securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>();
    record.migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>();
    record.clipStoreFactory = [vault](const QString& databasePath, const QString& blobsPath) {
        return std::shared_ptr<ClipStoring>(std::make_shared<ClipStore>(databasePath, blobsPath, vault));
    };
    // No capture: the figure is the panels' alone.
    record.clipboardMonitorFactory = [](ClipboardMonitor::Handler) { return nullptr; };
    record.loginItemManager = std::make_shared<LoginItemManager>();
    AppModelOptions options;
    options.dependencies = record;
    options.arguments = QStringList{QStringLiteral("kavra")};
    return options;
}

QList<ClipListItem> rows(int count) {
    QList<ClipListItem> items;
    for (int i = 1; i <= count; ++i) {
        ClipListItem item;
        item.id = item.contentId = item.eventTime = i;
        item.displayTitle = QStringLiteral("Queued clip number %1 with a longer title").arg(i);
        item.hasImage = i % 7 == 0;
        item.isSensitive = i % 11 == 0;
        items.append(item);
    }
    return items;
}

int run(int entries, int changes) {
    QTemporaryDir scratch;
    check(scratch.isValid(), "a scratch folder");
    const QDir root(scratch.path());
    UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
    AppModel::setAppSupportOverride(scratch.path());
    SecurityModeManager::set(SecurityMode::plain);
    UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);
    UserDefaults::standard().sync();
    {
        AppModel model(plainModelOptions(root));
        check(model.isUnlocked(), "the plain model is unlocked");
        model.setSensitiveRevealRequiresAuth(true);
        model.setSensitiveRevealUnlocked(false);

        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* main = new PasteQueueView(model.pasteQueueState(), model.captureControl(), model.preferences(),
                                        PasteQueuePlace::mainWindow, 0, &window);
        auto* sidebar = new PasteQueueView(model.pasteQueueState(), model.captureControl(), model.preferences(),
                                           PasteQueuePlace::sidebar, 3, &window);
        row->addWidget(main, 2);
        row->addWidget(sidebar, 1);
        applyTheme(&window, Theme::light());
        window.resize(1100, 700);
        window.show();

        const auto fill = Clock::now();
        model.addToPasteQueue(rows(entries));
        QCoreApplication::processEvents();
        figure("fill_ms", msSince(fill), "ms");
        check(model.pasteQueue().entries.size() == entries, "the queue holds every entry");

        // Each change as the panels' buttons and the operations make it.
        const std::vector<std::function<void(PasteQueue&)>> kinds = {
            [](PasteQueue& q) { q.move(q.entries.first().id, 1); },
            [](PasteQueue& q) { q.remove(q.entries.at(q.entries.size() / 2).id); },
            [](PasteQueue& q) { q.reverse(); },
            [](PasteQueue& q) { q.complete(q.entries.first().id); },
            [](PasteQueue& q) { q.append(rows(1).first(), false, std::nullopt); },
        };
        // The panels' own redraw (their widgets updated), and the frame:
        // that and both panels painted.
        // Both panels painted into one image made once, so the figure is our
        // drawing, not the offscreen platform's copy of the window.
        QImage canvas(window.size(), QImage::Format_ARGB32_Premultiplied);
        const auto paintBoth = [&] {
            main->render(&canvas, main->pos());
            sidebar->render(&canvas, sidebar->pos());
        };
        // Painting with nothing changed: the floor under the frame.
        std::vector<double> idle;
        for (int i = 0; i < 20; ++i) {
            const auto start = Clock::now();
            paintBoth();
            idle.push_back(msSince(start));
        }
        figure("idle_frame_p50_ms", percentile(idle, 0.5), "ms");
        std::vector<double> refreshes;
        std::vector<double> layouts;
        std::vector<double> paints;
        std::vector<double> frames;
        for (int i = 0; i < changes; ++i) {
            const auto start = Clock::now();
            // A queue worn down to one entry only grows again.
            const std::size_t kind =
                model.pasteQueue().entries.size() < 2 ? kinds.size() - 1 : std::size_t(i) % kinds.size();
            model.modifyPasteQueue(kinds[kind]);
            refreshes.push_back(msSince(start));
            const auto laidOut = Clock::now();
            QCoreApplication::sendPostedEvents();  // the layouts' own requests
            layouts.push_back(msSince(laidOut));
            const auto painted = Clock::now();
            paintBoth();
            paints.push_back(msSince(painted));
            frames.push_back(msSince(start));
        }
        // Where a frame's time goes: the panels' refresh, the posted layout
        // work, and the painting.
        figure("queue_change_refresh_p50_ms", percentile(refreshes, 0.5), "ms");
        figure("queue_change_refresh_max_ms", percentile(refreshes, 1.0), "ms");
        figure("queue_change_layout_p50_ms", percentile(layouts, 0.5), "ms");
        figure("queue_change_paint_p50_ms", percentile(paints, 0.5), "ms");
        figure("queue_change_frame_p50_ms", percentile(frames, 0.5), "ms");
        figure("queue_change_frame_p95_ms", percentile(frames, 0.95), "ms");
        figure("queue_change_frame_max_ms", percentile(frames, 1.0), "ms");
    }
    QThreadPool::globalInstance()->waitForDone();
    AppModel::setAppSupportOverride(std::nullopt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int entries = 1000;
    int changes = 100;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            entries = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--changes") && i + 1 < args.size())
            changes = args[++i].toInt(&ok);
        if (!ok || entries < 1 || changes < 1) usage();
    }
    try {
        return run(entries, changes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
