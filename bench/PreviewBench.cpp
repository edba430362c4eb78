// The preview as the user meets it, offscreen: the main window's preview of
// random clips of the store bench's seeded history (--clips, default 100,000;
// plain), timed from the view shown until its activity is listed; then rows
// of the Details tab over planted representations of 1 MiB and 64 MiB (text,
// binary text, dump, image), timed from the expansion until the preview is
// shown. A 1 ms GUI timer runs throughout: its longest gap is the worst
// stall. Resident memory is read before, at the peak with the 64 MiB
// content, and after closing. Prints "name value unit" lines.
#include "BenchHistoryFolder.h"
#include "BenchModel.h"
#include "StallMeter.h"

#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/System/LoginItemManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"
#include "Views/Components/PreviewDetailView.h"
#include "Views/Components/RichTypeEntryRow.h"
#include "Views/Theming.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <cstdio>
#include <random>

using namespace kavra;
using namespace kavra::bench;

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kavra_preview_bench [--clips N] [--dir D] [--keep] [--seed S] [--opens K]\n");
    std::exit(2);
}

long residentKiB() { return statusKiB("VmRSS").value_or(0); }

void waitFor(const std::function<bool()>& done, const char* what) {
    check(spinUntil(done, std::chrono::seconds(120)), what);
}

AppModelOptions modelOptions(SeededHistory& history) {
    std::shared_ptr<EncryptionManaging> vault = history.vault();
    std::shared_ptr<ClipStore> store = history.openStore();
    AppModelDependencies record;
    record.encryptionManager = vault;
    record.hotkeyManager = std::make_shared<SidebarHotkeyManager>();
    record.securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>();
    record.migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>();
    record.clipStoreFactory = [store](const QString&, const QString&) { return std::shared_ptr<ClipStoring>(store); };
    record.clipboardMonitorFactory = [](ClipboardMonitor::Handler) { return nullptr; };
    record.loginItemManager = std::make_shared<LoginItemManager>();
    AppModelOptions options;
    options.dependencies = record;
    options.arguments = QStringList{QStringLiteral("kavra")};
    return options;
}

QByteArray pngOfSize(qint64 bytes) {
    // Noise compresses badly, so the side follows the wanted size.
    const int side = std::max(16, int(std::sqrt(double(bytes) / 3.0)));
    QImage image(side, side, QImage::Format_RGB888);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < side * 3; ++x) line[x] = uchar(random());
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return data;
}

RichTypeEntry planted(const char* kind, qint64 bytes) {
    const QString name = QString::fromLatin1(kind);
    if (name == QLatin1String("text")) {
        QByteArray data(bytes, 'a');
        for (qint64 i = 80; i < bytes; i += 81) data[i] = '\n';
        return {.itemIndex = 0, .typeId = QStringLiteral("public.html"), .data = data, .dataSize = bytes};
    }
    if (name == QLatin1String("binary_text")) {
        QByteArray data(bytes, 'b');
        return {.itemIndex = 0, .typeId = QStringLiteral("com.example.custom"), .data = data, .dataSize = bytes};
    }
    if (name == QLatin1String("dump")) {
        QByteArray data(bytes, '\x80');
        return {.itemIndex = 0, .typeId = QStringLiteral("com.example.custom"), .data = data, .dataSize = bytes};
    }
    const QByteArray data = pngOfSize(bytes);
    return {.itemIndex = 0, .typeId = QStringLiteral("public.png"), .data = data, .dataSize = data.size()};
}

int run(const HistoryOptions& historyOptions, int opens) {
    QTemporaryDir scratch;
    check(scratch.isValid(), "a scratch folder");
    AppModel::setAppSupportOverride(scratch.path());
    {
        const auto seeding = Clock::now();
        SeededHistory history(historyOptions);
        // The history keeps its preferences in its folder; the model's choices go there.
        SecurityModeManager::set(SecurityMode::plain);
        UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);
        AppModel model(modelOptions(history));
        figure("history_ready_ms", msSince(seeding), "ms");
        // From here on the GUI thread runs the preview alone.
        StallMonitor stalls;
        stalls.measure(true);
        check(model.isUnlocked(), "the plain model is unlocked");
        waitFor([&] { return model.store() != nullptr; }, "the plain model's store opens");

        // Opening the preview of random clips until the activity is listed.
        std::mt19937_64 random(historyOptions.seed);
        std::vector<double> opensMs;
        for (int i = 0; i < opens; ++i) {
            const qint64 eventId = qint64(random() % quint64(historyOptions.clips)) + 1;
            std::optional<ClipListItem> item;
            model.fetchEventDetails({.eventId = eventId}, [&](std::optional<ClipListItem> loaded) { item = loaded; });
            waitFor([&] { return item.has_value(); }, "the clip loads");
            const auto start = Clock::now();
            PreviewDetailView view(model, *item, PreviewPresentationOrigin::main, false, [] {});
            applyTheme(&view, Theme::light());
            view.show();
            waitFor([&] { return !view.isLoadingActivity(); }, "the activity is listed");
            opensMs.push_back(msSince(start));
        }
        figure("preview_open_ms_p50", percentile(opensMs, 0.5), "ms");
        figure("preview_open_ms_p95", percentile(opensMs, 0.95), "ms");

        // Expanding planted representations.
        const long baseline = residentKiB();
        long peak = baseline;
        for (qint64 size : {qint64(1) << 20, qint64(64) << 20}) {
            for (const char* kind : {"text", "binary_text", "dump", "image"}) {
                RichTypeEntry entry = planted(kind, size);
                const long before = residentKiB();
                {
                    RichTypeEntryRow row(std::move(entry), 0);
                    applyTheme(&row, Theme::light());
                    row.resize(640, 40);
                    row.show();
                    QCoreApplication::processEvents();
                    const auto start = Clock::now();
                    row.setExpanded(true);
                    waitFor([&] { return row.preview().has_value(); }, "the preview is shown");
                    QCoreApplication::processEvents();
                    figure(QStringLiteral("rich_expand_ms.%1.%2MiB").arg(QLatin1String(kind)).arg(size >> 20),
                           msSince(start), "ms");
                    peak = std::max(peak, residentKiB());
                    if (size > (qint64(1) << 20))
                        figure(QStringLiteral("rss_peak_over_baseline_mib.%1").arg(QLatin1String(kind)),
                               double(residentKiB() - before) / 1024.0, "MiB");
                }
                QCoreApplication::processEvents();
            }
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        figure("rss_after_close_over_baseline_mib", double(residentKiB() - baseline) / 1024.0, "MiB");
        figure("gui_stall_max", stalls.max(), "ms");
    }
    QThreadPool::globalInstance()->waitForDone();
    AppModel::setAppSupportOverride(std::nullopt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    HistoryOptions history;
    history.clips = 100000;
    int opens = 40;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, history, usage)) continue;
        bool ok = false;
        if (args[i] == QLatin1String("--opens") && i + 1 < args.size()) opens = args[++i].toInt(&ok);
        if (!ok || opens < 1) usage();
    }
    try {
        return run(history, opens);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
