// The storage-mode switch of the real model, both ways, over the store
// bench's seeded history (plus optional 1280×800 screenshots): clips per
// second and megabytes per second from the switch call to "Migration
// complete", the peak resident size, the longest gap of a 5 ms GUI-thread
// timer during the switch, and the time from the commit to the source's
// removal. Headless (offscreen). Prints "name value unit" lines.
#include "BenchHistoryFolder.h"
#include "BenchModel.h"

#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"
#include "fakes/InMemoryLoginItemManager.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace kavra;
using namespace kavra::bench;

namespace {

struct Options {
    qint64 clips = 1000;
    quint64 seed = 1;
    int screenshots = 0;
    bool keep = false;
    QString dir;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_migration_bench [--clips N] [--seed S] [--screenshots N] [--db-dir ROOT] [--keep]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--keep")) {
            options.keep = true;
        } else if (i + 1 >= args.size()) {
            usage();
        } else if (args[i] == QLatin1String("--clips")) {
            options.clips = args[++i].toLongLong(&ok);
        } else if (args[i] == QLatin1String("--seed")) {
            options.seed = args[++i].toULongLong(&ok);
        } else if (args[i] == QLatin1String("--screenshots")) {
            options.screenshots = args[++i].toInt(&ok);
        } else if (args[i] == QLatin1String("--db-dir")) {
            options.dir = args[++i];
        } else {
            usage();
        }
        if (!ok) usage();
    }
    return options;
}

qint64 folderBytes(const QString& path) {
    qint64 bytes = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) bytes += QFileInfo(it.next()).size();
    return bytes;
}

// A screenshot-like picture: flat areas, text-like stripes and some noise.
QByteArray screenshot(int index) {
    QImage image(1280, 800, QImage::Format_RGB32);
    std::mt19937 random(index);
    image.fill(QColor(240, 240, 244));
    for (int y = 40; y < 800; y += 18)
        for (int x = 60 + int(random() % 40); x < 1200; x += 7 + int(random() % 9))
            image.setPixel(x, y + int(random() % 6), qRgb(int(random() % 90), int(random() % 90), 120));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void seed(const Options& options, const QDir& root) {
    const QDir plain(AppModel::baseDirectory(SecurityMode::plain));
    const QString marker = root.filePath(QStringLiteral("history.txt"));
    const QString expected = QStringLiteral("clips=%1 seed=%2 screenshots=%3\n")
                                 .arg(options.clips)
                                 .arg(options.seed)
                                 .arg(options.screenshots);
    QFile markerFile(marker);
    if (options.keep && markerFile.open(QIODevice::ReadOnly) && QString::fromUtf8(markerFile.readAll()) == expected &&
        QFileInfo::exists(plain.filePath(AppModel::databaseFileName)))
        return;
    markerFile.close();
    QDir(plain.path()).removeRecursively();
    QDir(AppModel::baseDirectory(SecurityMode::encrypted)).removeRecursively();
    const AllowStoreCallOnThisThread seeding;
    ClipStore store(plain.filePath(AppModel::databaseFileName), plain.filePath(AppModel::blobsFolderName),
                    std::make_shared<PlainEncryptionManager>());
    const auto start = Clock::now();
    HistoryGenerator(options.seed, options.clips).populate(store);
    for (int i = 0; i < options.screenshots; ++i)
        store.recordCopy({.kind = ClipKind::imageOnly,
                          .appName = QStringLiteral("Screenshot"),
                          .imageData = screenshot(i),
                          .createdAt = 1767225600000 + i * 1000});
    figure("seed_s", msSince(start) / 1000.0, "s");
    check(markerFile.open(QIODevice::WriteOnly | QIODevice::Truncate), "the history marker can be written");
    markerFile.write(expected.toUtf8());
}

struct SwitchFigures {
    double seconds = 0;
    double stallMaxMs = 0;
    double commitToRetiredMs = 0;
};

void waitForSwitch(const std::function<bool()>& done) {
    check(spinUntil(done, std::chrono::minutes(30)), "the switch ends within 30 minutes");
}

SwitchFigures runSwitch(AppModel& model, SecurityMode target, const QString& password) {
    SwitchFigures figures;
    const QString complete = QStringLiteral("Migration complete. Source store removed.");
    auto lastTick = Clock::now();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.stallMaxMs = std::max(figures.stallMaxMs, msSince(lastTick));
        lastTick = Clock::now();
    });
    std::optional<Clock::time_point> committed;
    const QMetaObject::Connection onLog = QObject::connect(&model, &AppModel::migrationLogsChanged, [&] {
        if (!committed && model.migrationLogs()
                              .value(model.migrationLogs().size() - 1)
                              .startsWith(QLatin1String("Security mode persisted")))
            committed = Clock::now();
    });
    ticker.start();
    lastTick = Clock::now();
    const auto start = Clock::now();
    if (target == SecurityMode::encrypted) {
        model.switchToEncryptedMode();
        waitForSwitch([&] { return model.errorMessage() || (model.store() && model.needsSetup()); });
        check(!model.errorMessage(), "the switch to encrypted mode is prepared");
        model.initializeVault(password);
    } else {
        model.switchToPlainMode();
    }
    waitForSwitch(
        [&] { return model.migrationDetail() == complete || (model.errorMessage() && !model.isMigrating()); });
    figures.seconds = msSince(start) / 1000.0;
    check(!model.errorMessage(), "the switch succeeds");
    if (committed) figures.commitToRetiredMs = msSince(*committed);
    ticker.stop();
    QObject::disconnect(onLog);
    model.dismissMigrationOverlay();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const Options options = parseOptions(app.arguments());
        QTemporaryDir scratch;
        const QDir root(options.dir.isEmpty() ? scratch.path() : options.dir);
        QDir().mkpath(root.path());
        AppModel::setAppSupportOverride(root.filePath(QStringLiteral("data")));
        UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
        seed(options, root);
        SecurityModeManager::set(SecurityMode::plain);

        auto vault = makeBenchVault(root);
        AppModelOptions modelOptions;
        modelOptions.arguments = QStringList{QStringLiteral("kavra")};
        modelOptions.dependencies = AppModelDependencies{
            .encryptionManager = vault,
            .hotkeyManager = std::make_shared<SidebarHotkeyManager>(),
            .securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>(),
            .migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>(),
            .clipStoreFactory =
                [vault](const QString& databasePath, const QString& blobsPath) {
                    return std::shared_ptr<ClipStoring>(std::make_shared<ClipStore>(databasePath, blobsPath, vault));
                },
            .clipboardMonitorFactory = [](ClipboardMonitor::Handler) { return std::unique_ptr<ClipboardMonitor>(); },
            .loginItemManager = std::make_shared<InMemoryLoginItemManager>(),
        };
        auto model = std::make_unique<AppModel>(std::move(modelOptions));
        check(model->store() != nullptr, "the plain history opens");
        const qint64 clips = options.clips + options.screenshots;
        const double megabytes = folderBytes(AppModel::baseDirectory(SecurityMode::plain)) / 1e6;

        const SwitchFigures toEncrypted = runSwitch(*model, SecurityMode::encrypted, QStringLiteral("bench password"));
        const double encryptedMegabytes = folderBytes(AppModel::baseDirectory(SecurityMode::encrypted)) / 1e6;
        const SwitchFigures toPlain = runSwitch(*model, SecurityMode::plain, QString());

        figure("migrate_rate.to_encrypted", clips / toEncrypted.seconds, "clips/s");
        figure("migrate_rate.to_plain", clips / toPlain.seconds, "clips/s");
        figure("migrate_mb_s.to_encrypted", megabytes / toEncrypted.seconds, "MB/s");
        figure("migrate_mb_s.to_plain", encryptedMegabytes / toPlain.seconds, "MB/s");
        figure("migrate_seconds.to_encrypted", toEncrypted.seconds, "s");
        figure("migrate_seconds.to_plain", toPlain.seconds, "s");
        figure("migrate_rss_peak_mb", statusKiB("VmHWM").value_or(0) / 1024.0, "MB");
        figure("gui_stall_max_ms", std::max(toEncrypted.stallMaxMs, toPlain.stallMaxMs), "ms");
        figure("commit_to_retired_ms.to_encrypted", toEncrypted.commitToRetiredMs, "ms");
        figure("commit_to_retired_ms.to_plain", toPlain.commitToRetiredMs, "ms");
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kavra_migration_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
