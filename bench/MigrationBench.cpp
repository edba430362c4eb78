// The storage-mode switch of the real model, both ways, over the store
// bench's seeded history (plus optional 1280×800 screenshots): clips per
// second and megabytes per second from the switch call to "Migration
// complete", the peak resident size, the longest gap of a 5 ms GUI-thread
// timer during the switch, and the time from the commit to the source's
// removal. With --transfer, the history export and import instead: both
// export modes through the model's operation (clips/s, MB/s, peak resident
// size, and the GUI stall while a clip is marked sensitive and another copied
// back), then each file imported into an empty plain and an empty encrypted
// store. With --crowded-clip N, one plain file holding a single clip with N
// events, none with an id, is imported into an empty plain store twice: time
// and peak resident size of each. Headless (offscreen). Prints "name value
// unit" lines.
#include "BenchHistoryFolder.h"
#include "BenchModel.h"
#include "StallMeter.h"

#include "Models/ClipboardStreamIO.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"
#include "ViewModels/StorageState.h"
#include "fakes/FakePasteboard.h"
#include "fakes/InMemoryLoginItemManager.h"

#include <QBuffer>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace kavra;
using namespace kavra::bench;

namespace {

// Runs one of three measurements, picked in main. The crowded import comes first and returns
// before any history or model exists. The other two share one AppModel over a history that seed()
// has written and closed beforehand: either the exports followed by direct imports, or a switch to
// encrypted and then back to plain, where the second switch works on what the first produced. The
// model works asynchronously, so runSwitch and timeExport start an operation and then serve events
// in idleUntil() until the model's state shows the end. The imports instead block the calling
// thread and need no event loop.
struct Options {
    qint64 clips = 1000;
    quint64 seed = 1;
    int screenshots = 0;
    // Has an effect only together with --db-dir, because the default folder is a new temporary one
    // in each run and never holds a marker.
    bool keep = false;
    bool transfer = false;
    // Zero leaves this measurement off; a positive value takes precedence over --transfer.
    qint64 crowdedEvents = 0;
    QString dir;
};

// Ends the process with code 2, which keeps a wrong command line apart from a failed run, where
// main returns 1.
[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_migration_bench [--clips N] [--seed S] [--screenshots N] [--db-dir ROOT] [--keep] "
                 "[--transfer] [--crowded-clip EVENTS]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--keep")) {
            options.keep = true;
        } else if (args[i] == QLatin1String("--transfer")) {
            options.transfer = true;
        } else if (i + 1 >= args.size()) {
            // An argument in last place that is neither of the two flags ends here, whether it is
            // unknown or lacks its value. The branches below can therefore read args[++i] without
            // a bounds check.
            usage();
        } else if (args[i] == QLatin1String("--clips")) {
            options.clips = args[++i].toLongLong(&ok);
        } else if (args[i] == QLatin1String("--seed")) {
            options.seed = args[++i].toULongLong(&ok);
        } else if (args[i] == QLatin1String("--screenshots")) {
            options.screenshots = args[++i].toInt(&ok);
        } else if (args[i] == QLatin1String("--db-dir")) {
            options.dir = args[++i];
        } else if (args[i] == QLatin1String("--crowded-clip")) {
            options.crowdedEvents = args[++i].toLongLong(&ok);
        } else {
            usage();
        }
        // Only the number conversions can clear ok: "--clips 10x" does, since the whole word has
        // to parse.
        if (!ok) usage();
    }
    return options;
}

// Adds up file lengths, not disk blocks, including hidden files and subfolders. A folder that does
// not exist counts as 0.
qint64 folderBytes(const QString& path) {
    qint64 bytes = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) bytes += QFileInfo(it.next()).size();
    return bytes;
}

// A screenshot-like picture: flat areas, text-like stripes and some noise.
QByteArray screenshot(int index) {
    QImage image(1280, 800, QImage::Format_RGB32);
    // Seeding with the index gives picture i the same pixels in each run of a build while making
    // the pictures differ from one another.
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

// Leaves a closed plain store behind for the model to open: the ClipStore is local and is gone
// when this returns. It depends on the application support override set in main, since
// baseDirectory() decides which folders are deleted and filled.
void seed(const Options& options, const QDir& root) {
    const QDir plain(AppModel::baseDirectory(SecurityMode::plain));
    const QString marker = root.filePath(QStringLiteral("history.txt"));
    // This text is the identity of a history. A folder seeded with "clips=1000 seed=1
    // screenshots=0" does not match a run with --screenshots 5, so that run seeds anew. An option
    // that changes the content has to appear here as well.
    const QString expected = QStringLiteral("clips=%1 seed=%2 screenshots=%3\n")
                                 .arg(options.clips)
                                 .arg(options.seed)
                                 .arg(options.screenshots);
    QFile markerFile(marker);
    // The marker alone is not enough: a switch removes its source store, so a run that stopped
    // while encrypted can leave a matching marker without a plain database.
    if (options.keep && markerFile.open(QIODevice::ReadOnly) && QString::fromUtf8(markerFile.readAll()) == expected &&
        QFileInfo::exists(plain.filePath(AppModel::databaseFileName)))
        return;
    // The file may still be open for reading after a mismatch, and QFile refuses to open a file
    // that is already open, so the write below would fail without this.
    markerFile.close();
    // The folders of both modes go, so that no encrypted store from an earlier run remains beside
    // the new plain one.
    QDir(plain.path()).removeRecursively();
    QDir(AppModel::baseDirectory(SecurityMode::encrypted)).removeRecursively();
    const AllowStoreCallOnThisThread seeding;
    ClipStore store(plain.filePath(AppModel::databaseFileName), plain.filePath(AppModel::blobsFolderName),
                    std::make_shared<PlainEncryptionManager>());
    const auto start = Clock::now();
    HistoryGenerator(options.seed, options.clips).populate(store);
    // The times start from a constant instead of the clock, so repeated runs record the same
    // values; screenshot 3 lies 3000 after screenshot 0.
    for (int i = 0; i < options.screenshots; ++i)
        store.recordCopy({.kind = ClipKind::imageOnly,
                          .appName = QStringLiteral("Screenshot"),
                          .imageData = screenshot(i),
                          .createdAt = 1767225600000 + i * 1000});
    figure("seed_s", msSince(start) / 1000.0, "s");
    // Comes after the store is filled, so a first seeding that fails leaves no marker behind.
    check(markerFile.open(QIODevice::WriteOnly | QIODevice::Truncate), "the history marker can be written");
    markerFile.write(expected.toUtf8());
}

struct SwitchFigures {
    qint64 clips = 0;  // the switch's own count: the seeded history folds repeated copies
    double seconds = 0;
    double stallMaxMs = 0;
    QString stallMaxAfter;
    // Stays 0 when runSwitch never saw the commit's log line.
    double commitToRetiredMs = 0;
};

// Serves the GUI thread's events, sleeping between them as the application's
// event loop does, until done() or the timeout; whether done() held. A busy
// loop here would keep the thread runnable, so the scheduler of a loaded
// machine would preempt it for a whole time slice and the stall figure would
// measure the spinning, not the model.
bool idleUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    QTimer wake;  // the deadline is checked even when no event comes
    wake.start(50);
    // The condition is asked before the deadline, so one that already holds returns true without
    // serving an event, even when the time is up.
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        // Sleeps until an event arrives. The wake timer bounds that sleep to about 50 ms, so the
        // timeout can be overrun by roughly that plus the time the handlers take.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void waitForSwitch(const std::function<bool()>& done) {
    check(idleUntil(done, std::chrono::minutes(30)), "the switch ends within 30 minutes");
}

// Times one switch from the call to the model's final message. Going to encrypted takes two calls
// with a wait between them, going to plain takes one, and both then share the same final wait. The
// password is used only in the encrypted direction.
SwitchFigures runSwitch(AppModel& model, SecurityMode target, const QString& password) {
    SwitchFigures figures;
    // Compared for equality with the model's detail text as the sign of success. If the model's
    // wording changes, a successful switch goes unnoticed and the wait runs into its 30 minutes.
    const QString complete = QStringLiteral("Migration complete. Source store removed.");
    auto lastTick = Clock::now();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The gap includes the timer's own interval, so an idle thread shows about 5 ms rather
        // than 0, and a handler that blocks for 40 ms shows at least 40.
        const double gap = msSince(lastTick);
        if (gap > figures.stallMaxMs) {
            figures.stallMaxMs = gap;
            // Where the switch was when the longest stall ended, to find its cause.
            figures.stallMaxAfter = model.migrationDetail() + QStringLiteral(" | ") +
                                    model.migrationLogs().value(model.migrationLogs().size() - 1);
        }
        // Read again here instead of reusing the time from above, so that building the strings
        // does not count towards the next gap.
        lastTick = Clock::now();
    });
    std::optional<Clock::time_point> committed;
    // Kept so that it can be disconnected below: the model outlives this function, while the
    // lambda refers to its locals. The ticker needs no such care, as its connection ends with it.
    const QMetaObject::Connection onLog =
        QObject::connect(&model.storageState(), &StorageState::migrationLogsChanged, [&] {
            // Looks only at the newest line and keeps the first match. For an empty log the index
            // is -1, for which value() returns an empty string.
            if (!committed && model.migrationLogs()
                                  .value(model.migrationLogs().size() - 1)
                                  .startsWith(QLatin1String("Security mode persisted")))
                committed = Clock::now();
        });
    ticker.start();
    // Restarted next to the clock, so that the set-up above is not taken for a stall.
    lastTick = Clock::now();
    const auto start = Clock::now();
    if (target == SecurityMode::encrypted) {
        model.switchToEncryptedMode();
        // The vault can be initialised only once the model has opened a store that asks for setup.
        // An error ends the wait too, so a failure is reported at once and not after the timeout.
        waitForSwitch([&] { return model.errorMessage() || (model.store() && model.needsSetup()); });
        check(!model.errorMessage(), "the switch to encrypted mode is prepared");
        model.initializeVault(password);
    } else {
        model.switchToPlainMode();
    }
    // An error counts as the end only when the model is no longer migrating, so the figures are
    // not taken while work is still running.
    waitForSwitch(
        [&] { return model.migrationDetail() == complete || (model.errorMessage() && !model.isMigrating()); });
    figures.seconds = msSince(start) / 1000.0;
    check(!model.errorMessage(), "the switch succeeds");
    figures.clips = model.migrationTotal();
    if (committed) figures.commitToRetiredMs = msSince(*committed);
    ticker.stop();
    QObject::disconnect(onLog);
    model.dismissMigrationOverlay();
    return figures;
}

// The kernel's high-water mark for the whole process, from KiB to units of 1024 KiB: 2048 KiB
// gives 2.0. File sizes here are divided by 1e6 instead, so the two kinds of MB differ slightly. A
// missing entry gives 0.
double peakRssMb() { return statusKiB("VmHWM").value_or(0) / 1024.0; }

struct ExportFigures {
    double seconds = 0;
    double megabytes = 0;
    double rssPeakMb = 0;
    double stallMaxMs = 0;
};

// One export through the model's operation while the GUI thread marks `marked`
// sensitive and copies `copied` back, as a user would meanwhile.
ExportFigures timeExport(AppModel& model, const QString& target, ClipboardExportMode mode, const ClipListItem& marked,
                         const ClipListItem& copied) {
    ExportFigures figures;
    // Set by each of the three callbacks, because a copy that is cancelled or has nothing to write
    // is over as well. Waiting for completion alone could last until the timeout.
    bool copyEnded = false;
    QTimer markLater;
    markLater.setSingleShot(true);
    QObject::connect(&markLater, &QTimer::timeout, [&] { model.markContentSensitive(marked.contentId); });
    QTimer copyLater;
    copyLater.setSingleShot(true);
    QObject::connect(&copyLater, &QTimer::timeout, [&] {
        model.copyClip({.item = copied,
                        .callbacks = {.onWriteCancelled = [&] { copyEnded = true; },
                                      .onNothingToWrite = [&] { copyEnded = true; },
                                      .completion = [&] { copyEnded = true; }}});
    });
    // Restarts the high-water mark, so the peak read below belongs to this export and not to
    // seeding or an earlier export.
    resetPeakRss();
    StallMeter stall(std::chrono::milliseconds(5));
    stall.start();
    const auto start = Clock::now();
    model.exportClipboardHistory(target, mode, QStringLiteral("bench password"));
    // Both timers start once the export has been requested, with the mark due before the copy.
    // They fire even if the export takes less than 20 ms, because the wait for the copy goes on
    // serving events.
    markLater.start(20);
    copyLater.start(40);
    check(idleUntil([&] { return !model.isDataTransferInProgress(); }, std::chrono::minutes(30)),
          "the export ends within 30 minutes");
    // Taken before the wait for the copy, so a copy that outlasts the export does not lower the
    // export's rate.
    figures.seconds = msSince(start) / 1000.0;
    check(!model.dataTransferMessageIsError(), "the export succeeds");
    // The callbacks write to a local by reference, so the function must not return before one has
    // run. The stall meter keeps running through this wait and covers the copy too.
    check(idleUntil([&] { return copyEnded; }, std::chrono::minutes(1)), "the copy back ends");
    figures.stallMaxMs = stall.stop();
    figures.rssPeakMb = peakRssMb();
    figures.megabytes = QFileInfo(target).size() / 1e6;
    return figures;
}

struct ImportFigures {
    double seconds = 0;
    double cpuSeconds = 0;  // of the whole process: steadier than the wall clock on a busy machine
    double rssPeakMb = 0;
};

// User plus system time of all threads, so parallel work can use more CPU seconds than wall-clock
// seconds pass. 3 s and 250000 µs make 3.25.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One import into an empty store of `mode` in `folder`, as the model's job
// runs it.
ImportFigures timeImport(const QString& file, SecurityMode mode, const QDir& folder, qint64 clips) {
    // The folder is shared by imports of different files, so it has to be emptied before the vault
    // and the store are created in it.
    QDir(folder.path()).removeRecursively();
    std::shared_ptr<EncryptionManaging> vault = std::make_shared<PlainEncryptionManager>();
    if (mode == SecurityMode::encrypted) {
        auto sealed = makeBenchVault(QDir(folder.filePath(QStringLiteral("vault"))));
        sealed->setMode(SecurityMode::encrypted);
        // Sets up the vault before the clock starts, so its key derivation is not part of the
        // import time. This password belongs to the store; the one passed to the import belongs to
        // the file and has to equal the one used in timeExport.
        sealed->initializeVault(QStringLiteral("bench password"));
        vault = sealed;
    }
    const AllowStoreCallOnThisThread importing;
    auto store = std::make_shared<ClipStore>(folder.filePath(AppModel::databaseFileName),
                                             folder.filePath(AppModel::blobsFolderName), vault);
    ImportFigures figures;
    resetPeakRss();
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    const AppModel::StreamedImportSummary summary = AppModel::performStreamedImport({
        .file = file,
        .store = store,
        .passwordUtf8 = SecureBytes::fromByteArray(QByteArrayLiteral("bench password")),
        .fallbackTime = QDateTime::currentMSecsSinceEpoch(),
    });
    figures.seconds = msSince(start) / 1000.0;
    figures.cpuSeconds = processCpuSeconds() - cpuStart;
    figures.rssPeakMb = peakRssMb();
    // The expected number was counted in the source store, and the target starts empty, so any
    // difference means clips were lost or skipped.
    check(summary.importedCount == clips, "every exported clip is imported");
    return figures;
}

void runTransfer(AppModel& model, const QDir& root) {
    QList<ClipListItem> items;
    qint64 clips = 0;
    {
        // The block limits this object to the two direct store calls; the exports that follow go
        // through the model.
        const AllowStoreCallOnThisThread picking;
        items = model.store()->fetchRecentEvents(2, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
        clips = model.store()->countMigrationClips();
    }
    figure("transfer_clips", double(clips), "clips");
    // One clip is marked and another copied, so a history that yields a single clip, as with
    // --clips 1, stops here.
    check(items.size() == 2, "the history has clips to mark and copy");
    const QDir exports(root.filePath(QStringLiteral("exports")));
    QDir().mkpath(exports.path());
    const QString plainFile = exports.filePath(QStringLiteral("history-plain.kavra"));
    const QString sealedFile = exports.filePath(QStringLiteral("history-encrypted.kavra"));

    const ExportFigures plain = timeExport(model, plainFile, ClipboardExportMode::plain, items[0], items[1]);
    // The roles are swapped, so this export marks a clip the first one did not mark, and copies
    // back the one it did.
    const ExportFigures sealed = timeExport(model, sealedFile, ClipboardExportMode::encrypted, items[1], items[0]);
    figure("export_rate.plain", clips / plain.seconds, "clips/s");
    figure("export_rate.encrypted", clips / sealed.seconds, "clips/s");
    figure("export_mb_s.plain", plain.megabytes / plain.seconds, "MB/s");
    figure("export_mb_s.encrypted", sealed.megabytes / sealed.seconds, "MB/s");
    figure("export_seconds.plain", plain.seconds, "s");
    figure("export_seconds.encrypted", sealed.seconds, "s");
    // A value of 1.2 means the encrypted export took 20 percent longer.
    figure("export_time_ratio.encrypted_to_plain", sealed.seconds / plain.seconds, "x");
    figure("export_file_mb.plain", plain.megabytes, "MB");
    figure("export_file_mb.encrypted", sealed.megabytes, "MB");
    figure("export_rss_peak_mb", std::max(plain.rssPeakMb, sealed.rssPeakMb), "MB");
    figure("gui_stall_max_ms", std::max(plain.stallMaxMs, sealed.stallMaxMs), "ms");

    double importRssPeakMb = 0;
    const QDir stores(root.filePath(QStringLiteral("imports")));
    // Two files times two stores give four imports, with names such as
    // import_rate.plain_file.to_encrypted_store. Only the largest of their memory peaks is
    // reported.
    for (const auto& [fileName, file] : {std::pair{"plain_file", plainFile}, std::pair{"encrypted_file", sealedFile}}) {
        for (const auto& [storeName, mode] :
             {std::pair{"plain_store", SecurityMode::plain}, std::pair{"encrypted_store", SecurityMode::encrypted}}) {
            const ImportFigures imported =
                timeImport(file, mode, QDir(stores.filePath(QString::fromLatin1(storeName))), clips);
            figure(QStringLiteral("import_rate.%1.to_%2")
                       .arg(QString::fromLatin1(fileName), QString::fromLatin1(storeName)),
                   clips / imported.seconds, "clips/s");
            figure(QStringLiteral("import_cpu_rate.%1.to_%2")
                       .arg(QString::fromLatin1(fileName), QString::fromLatin1(storeName)),
                   clips / imported.cpuSeconds, "clips/cpu-s");
            importRssPeakMb = std::max(importRssPeakMb, imported.rssPeakMb);
        }
    }
    figure("import_rss_peak_mb", importRssPeakMb, "MB");
    // Removed by hand because with --db-dir the root is the caller's folder and outlives the run.
    QDir(stores.path()).removeRecursively();
    QDir(exports.path()).removeRecursively();
}

// A plain export file of one clip with `events` events, written line by
// line without holding the clip.
void writeCrowdedClipFile(const QString& path, qint64 events) {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the crowded file can be written");
    // This writer produces only the header line. The clip is put together by hand below, so that
    // its events never have to be in memory together.
    ClipboardStreamWriter header([&](QByteArrayView line) { file.write(line.data(), line.size()); },
                                 {.header = ClipboardStreamHeaderRecord::make({.exportedAt = 1767225600000})});
    header.writeHeader();
    file.write(R"({"clip":{"events":[)");
    QByteArray chunk;
    for (qint64 i = 0; i < events; ++i) {
        // The comma goes before each event but the first, so the array has no trailing comma, and
        // a flush between two events does not matter.
        if (i > 0) chunk += ',';
        chunk += R"({"appName":"Bench","time":)" + QByteArray::number(1700000000000 + i) + R"(,"type":)" +
                 QByteArray::number(i % 2) + '}';
        // Keeps the buffer to about 1 MiB plus one event, however many events are asked for.
        if (chunk.size() > 1024 * 1024) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    // Closes the array and the clip opened above. The whole clip is one line, with its only line
    // break at the end, because the format holds one record per line.
    file.write(R"(],"isFile":false,"isSensitive":false,"kind":0,"richTypes":[],"text":"crowded clip"},)"
               R"("index":0,"recordType":"clip"})"
               "\n");
    file.write(ClipboardStreamTrailerRecord(1).toJson() + '\n');
}

void runCrowdedImport(const QDir& root, qint64 events) {
    const QString path = root.filePath(QStringLiteral("crowded.kavra"));
    writeCrowdedClipFile(path, events);
    figure("crowded_file_mb", QFileInfo(path).size() / 1e6, "MB");
    // The current size, not the peak: the baseline against which the import peaks below can be
    // read.
    figure("crowded_rss_before_mb", statusKiB("VmRSS").value_or(0) / 1024.0, "MB");
    const QDir folder(root.filePath(QStringLiteral("crowded-store")));
    QDir(folder.path()).removeRecursively();
    const AllowStoreCallOnThisThread importing;
    // Created once, outside the loop, so the second run meets a store that has already taken in
    // the same file.
    auto store = std::make_shared<ClipStore>(folder.filePath(AppModel::databaseFileName),
                                             folder.filePath(AppModel::blobsFolderName),
                                             std::make_shared<PlainEncryptionManager>());
    for (const char* run : {"first", "again"}) {
        // Without this the second run would report at least the first run's peak.
        resetPeakRss();
        const auto start = Clock::now();
        const AppModel::StreamedImportSummary summary = AppModel::performStreamedImport({
            .file = path,
            .store = store,
            .fallbackTime = QDateTime::currentMSecsSinceEpoch(),
        });
        figure(QStringLiteral("crowded_import_seconds.%1").arg(QLatin1String(run)), msSince(start) / 1000.0, "s");
        figure(QStringLiteral("crowded_import_rss_peak_mb.%1").arg(QLatin1String(run)), peakRssMb(), "MB");
        // Checks the clips read, not those imported, since the second run may import or skip the
        // clip; the two figures below show which it was.
        check(summary.clipCount == 1, "the crowded clip is read");
        figure(QStringLiteral("crowded_import_imported.%1").arg(QLatin1String(run)), summary.importedCount, "clips");
        figure(QStringLiteral("crowded_import_skipped.%1").arg(QLatin1String(run)), summary.skippedCount, "clips");
    }
    // Releases the store before its files are deleted.
    store.reset();
    QDir(folder.path()).removeRecursively();
    QFile::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the application object, which picks its platform plugin on construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const Options options = parseOptions(app.arguments());
        // Declared before the model, so it is destroyed after it, also when an exception leaves
        // the block.
        QTemporaryDir scratch;
        const QDir root(options.dir.isEmpty() ? scratch.path() : options.dir);
        QDir().mkpath(root.path());
        if (options.crowdedEvents > 0) {
            runCrowdedImport(root, options.crowdedEvents);
            return 0;
        }
        // The order matters: seed() asks baseDirectory() for its folders, and the mode below is
        // stored in the preferences. Set later, these two lines would leave the user's own data
        // and settings exposed to the bench.
        AppModel::setAppSupportOverride(root.filePath(QStringLiteral("data")));
        UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
        seed(options, root);
        // A reused folder may hold preferences from a run that ended in encrypted mode, while the
        // model has to open the plain history.
        SecurityModeManager::set(SecurityMode::plain);

        auto vault = makeBenchVault(root);
        AppModelOptions modelOptions;
        // A fixed list, so the model does not see the bench's own options.
        modelOptions.arguments = QStringList{QStringLiteral("kavra")};
        modelOptions.dependencies = AppModelDependencies{
            .encryptionManager = vault,
            .hotkeyManager = std::make_shared<SidebarHotkeyManager>(),
            .securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>(),
            .migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>(),
            .clipStoreFactory =
                [vault](const QString& databasePath, const QString& blobsPath) {
                    // Each store the model opens, in either mode, gets the same vault object that
                    // the model itself holds.
                    return std::shared_ptr<ClipStoring>(std::make_shared<ClipStore>(databasePath, blobsPath, vault));
                },
            .clipboardMonitorFactory = [](ClipboardMonitor::Handler) { return std::unique_ptr<ClipboardMonitor>(); },
            .loginItemManager = std::make_shared<InMemoryLoginItemManager>(),
        };
        modelOptions.pasteboard = std::make_shared<test::FakePasteboard>();
        auto model = std::make_unique<AppModel>(std::move(modelOptions));
        check(model->store() != nullptr, "the plain history opens");
        // Measured now because the switch removes this folder's store; the encrypted size is taken
        // between the two switches for the same reason. Each MB/s figure thus rests on the size of
        // its source.
        const double megabytes = folderBytes(AppModel::baseDirectory(SecurityMode::plain)) / 1e6;

        if (options.transfer) {
            runTransfer(*model, root);
            model.reset();
            // Stores can close on pool threads, so the pool has to finish before the scratch
            // folder and the application object go away.
            QThreadPool::globalInstance()->waitForDone();
            return 0;
        }

        const SwitchFigures toEncrypted = runSwitch(*model, SecurityMode::encrypted, QStringLiteral("bench password"));
        const double encryptedMegabytes = folderBytes(AppModel::baseDirectory(SecurityMode::encrypted)) / 1e6;
        const SwitchFigures toPlain = runSwitch(*model, SecurityMode::plain, QString());

        figure("migrate_clips", double(toEncrypted.clips), "clips");
        figure("migrate_rate.to_encrypted", toEncrypted.clips / toEncrypted.seconds, "clips/s");
        figure("migrate_rate.to_plain", toPlain.clips / toPlain.seconds, "clips/s");
        figure("migrate_mb_s.to_encrypted", megabytes / toEncrypted.seconds, "MB/s");
        figure("migrate_mb_s.to_plain", encryptedMegabytes / toPlain.seconds, "MB/s");
        figure("migrate_seconds.to_encrypted", toEncrypted.seconds, "s");
        figure("migrate_seconds.to_plain", toPlain.seconds, "s");
        figure("migrate_rss_peak_mb", statusKiB("VmHWM").value_or(0) / 1024.0, "MB");
        figure("gui_stall_max_ms", std::max(toEncrypted.stallMaxMs, toPlain.stallMaxMs), "ms");
        figure("commit_to_retired_ms.to_encrypted", toEncrypted.commitToRetiredMs, "ms");
        figure("commit_to_retired_ms.to_plain", toPlain.commitToRetiredMs, "ms");
        // Free text that does not fit the "name value unit" form, so it goes to stderr. The pairs
        // hold pointers to avoid copying the figures.
        for (const auto& [name, run] : {std::pair{"to_encrypted", &toEncrypted}, std::pair{"to_plain", &toPlain}})
            std::fprintf(stderr, "gui_stall_max.%s %.1f ms, ended at: %s\n", name, run->stallMaxMs,
                         qUtf8Printable(run->stallMaxAfter));
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kavra_migration_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
