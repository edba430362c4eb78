// Copy-back on the X11 clipboard of a private X server (the desktop tests'
// harness), with an encrypted seeded history:
//   copyback_prepare_ms.<clip>  the request to the moment the prepared write
//                               is about to be made (the preparation off the
//                               main thread, the vault's unsealing included)
//   copyback_main_ms.<clip>     the main thread's write itself
// for a text with a 10 MiB RTF representation ("rtf") and a 24-megapixel image
// ("image"), the p50 of --rounds runs; and resolve_event_item_ms p50/p95:
// the model's synchronous read of a list row's full clip while the main
// list's search runs.
// usage: kavra_copyback_bench [--clips N] [--rounds N]
#include "BenchHistoryFolder.h"
#include "BenchModel.h"
#include "DesktopBench.h"

#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "Services/System/LoginItemManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelDependencies.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QThreadPool>

#include <cstdio>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

HistoryOptions encryptedHistory() {
    HistoryOptions history;
    history.clips = 10000;
    history.mode = SecurityMode::encrypted;
    return history;
}

struct Options {
    HistoryOptions history = encryptedHistory();
    int rounds = 5;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kavra_copyback_bench [--clips N] [--rounds N]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, options.history, usage)) continue;
        bool ok = i + 1 < args.size();
        if (ok && args[i] == QLatin1String("--rounds"))
            options.rounds = args[++i].toInt(&ok);
        else
            ok = false;
        if (!ok || options.rounds < 1) usage();
    }
    options.history.mode = SecurityMode::encrypted;
    return options;
}


// A photo-like picture of 6000 × 4000 pixels (noise over gradients, so its
// PNG is of a photo's size), as PNG.
QByteArray photoPng() {
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x / 24 + noise) & 0xff, (y / 16 + noise) & 0xff, ((x + y) / 40 + noise) & 0xff);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ClipListItem record(AppModel& model, RecordCopyRequest request) {
    const AllowStoreCallOnThisThread bench;
    const RecordCopyResult result = model.store()->recordCopy(request);
    const auto item = model.store()->fetchEvent(result.eventId);
    check(item.has_value(), "the recorded clip is read back");
    return *item;
}

struct CopyTimes {
    double prepareMs = 0;
    double mainMs = 0;
};

CopyTimes timeCopy(AppModel& model, const ClipListItem& item) {
    CopyTimes times;
    bool done = false;
    bool cancelled = false;
    Clock::time_point writing;
    const auto start = Clock::now();
    model.copyClip({.item = item,
                    .callbacks = {.shouldAbortWrite =
                                      [&] {
                                          writing = Clock::now();
                                          return false;
                                      },
                                  .onWriteCancelled = [&] { cancelled = done = true; },
                                  .onNothingToWrite = [&] { cancelled = done = true; },
                                  .completion =
                                      [&] {
                                          times.mainMs = msSince(writing);
                                          done = true;
                                      }}});
    check(spinUntil([&] { return done; }, std::chrono::seconds(60)), "the copy ends");
    check(!cancelled, "the copy is written");
    times.prepareMs = std::chrono::duration<double, std::milli>(writing - start).count();
    return times;
}

int run(Options options, const QString& scratch) {
    UserDefaults::setStandardFile(scratch + QStringLiteral("/preferences.json"));
    AppModel::setAppSupportOverride(options.history.dir.isEmpty() ? scratch + QStringLiteral("/support")
                                                                  : options.history.dir);
    options.history.dir = AppModel::baseDirectory(options.history.mode);
    SecurityModeManager::set(options.history.mode);
    UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);

    SeededHistory history(options.history);
    history.openStore();
    AppModelOptions modelOptions;
    modelOptions.dependencies = seededHistoryDependencies(history, std::make_shared<SidebarHotkeyManager>());
    modelOptions.arguments = QStringList{QStringLiteral("kavra")};
    modelOptions.pasteboard = benchDesktop().pasteboard;
    auto model = std::make_unique<AppModel>(std::move(modelOptions));
    check(model->store() != nullptr, "the storage opened");
    model->setUnlocked(true);  // the seeded history's vault is unlocked

    const ClipListItem rtf = record(
        *model, {.kind = ClipKind::textOnly,
                 .text = QStringLiteral("A letter with a large RTF body"),
                 .createdAt = 1'800'000'000'000,
                 .richTypes = QList<RichTypeInput>{{.typeId = QStringLiteral("public.rtf"),
                                                    .data = "{\\rtf1 " + QByteArray(10 * 1024 * 1024, 'r') + "}"}}});
    const ClipListItem image =
        record(*model, {.kind = ClipKind::imageOnly, .imageData = photoPng(), .createdAt = 1'800'000'000'001});

    for (const auto& [name, item] : {std::pair{"rtf", rtf}, std::pair{"image", image}}) {
        std::vector<double> prepare;
        std::vector<double> main;
        timeCopy(*model, item);  // warm
        for (int round = 0; round < options.rounds; ++round) {
            const CopyTimes times = timeCopy(*model, item);
            prepare.push_back(times.prepareMs);
            main.push_back(times.mainMs);
        }
        figure(QStringLiteral("copyback_prepare_ms.%1").arg(QLatin1String(name)), percentile(prepare, 0.5), "ms");
        figure(QStringLiteral("copyback_main_ms.%1").arg(QLatin1String(name)), percentile(main, 0.5), "ms");
        figure(QStringLiteral("copyback_main_ms.%1.max").arg(QLatin1String(name)),
               *std::max_element(main.begin(), main.end()), "ms");
    }

    // List rows (not loaded whole), each resolved once while searches run.
    QList<ClipListItem> rows;
    {
        const AllowStoreCallOnThisThread bench;
        rows = model->store()->fetchRecentEvents(200, 0, ClipSortMode::lastCopy, ClipFilterMode::all);
    }
    const QStringList queries{"report", "meeting", "error", "invoice", "config", "server"};
    std::vector<double> resolve;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i % 20 == 0) model->mainResults().performSearch(queries.value(int(i / 20) % queries.size()));
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        model->resolveEventItem(rows[i]);
        resolve.push_back(msSince(start));
    }
    figure(QStringLiteral("resolve_event_item_ms.p50"), percentile(resolve, 0.5), "ms");
    figure(QStringLiteral("resolve_event_item_ms.p95"), percentile(resolve, 0.95), "ms");

    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(argc, argv, [](const QString& scratch) {
        return run(parseOptions(QCoreApplication::arguments()), scratch);
    });
}
