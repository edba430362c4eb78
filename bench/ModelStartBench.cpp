// Start-up of the application model over a seeded synthetic history: the time
// from construction until the storage of the stored mode is open (plain:
// unlocked with its first search asked for; encrypted: open and locked). The
// store opens synchronously on the main thread at every launch, so this is
// time the user waits for the first window. With --delete-stall, also the
// longest stall of the main thread while clips are deleted during searches
// over the whole history. Prints "name value unit" lines.
#include "BenchModel.h"
#include "StallMeter.h"
#include "ViewModels/VaultLock.h"

#include "Platform/UserDefaults.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "ViewModels/AppModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <stdexcept>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

// The history's options, shared with the other drivers, and how many launches.
struct Options {
    HistoryOptions history;
    int runs = 5;
    // Encrypted mode: also time an unlock's completion and the idle lock, and
    // the first at-rest pass over a history written in plain mode.
    bool lockCycle = false;
    // Clips deleted while searches run, with a 1 ms timer on the main thread.
    int deleteStall = 0;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_model_start_bench [--clips N] [--mode plain|encrypted] [--db-dir ROOT] [--seed S]\n"
                 "                               [--runs R] [--keep] [--lock-cycle] [--delete-stall N]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, options.history, usage)) continue;
        if (args[i] == QLatin1String("--lock-cycle")) {
            options.lockCycle = true;
            continue;
        }
        bool ok = false;
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            options.runs = args[++i].toInt(&ok);
            ok = ok && options.runs > 0;
        }
        if (args[i] == QLatin1String("--delete-stall") && i + 1 < args.size()) {
            options.deleteStall = args[++i].toInt(&ok);
            ok = ok && options.deleteStall > 0;
        }
        if (!ok) usage();
    }
    return options;
}

// How the application makes its model, over the history in the bench folder.
AppModelOptions modelOptions(const std::shared_ptr<EncryptionManager>& vault, double* storeOpenMs) {
    AppModelOptions options;
    options.dependencies = benchModelDependencies(vault, storeOpenMs);
    options.arguments = QStringList{QStringLiteral("kavra")};
    return options;
}

// An unlock's completion once the key derivation is done (the at-rest pass off
// the main thread, then the lists and monitoring), the part of it spent on the
// main thread, and the idle lock, on the already sealed history.
void measureLockCycle(const Options& options, const QDir& root) {
    auto vault = makeBenchVault(root);
    double storeOpenMs = 0;
    auto model = std::make_unique<AppModel>(modelOptions(vault, &storeOpenMs));
    check(model->store() && !model->isUnlocked(), "the encrypted history opened locked");

    // The derivation alone, on a vault of its own, so it can be taken out.
    auto probe = makeBenchVault(root);
    probe->setMode(SecurityMode::encrypted);
    auto start = Clock::now();
    probe->unlockWithPassword(options.history.password);
    const double derivationMs = msSince(start);

    // Main-thread time: the call itself, and the completion from the lock
    // flag's change until control returns to the event loop.
    double mainThreadMs = 0;
    QObject::connect(&model->vaultLock(), &VaultLock::isUnlockedChanged, model.get(), [&] {
        if (!model->isUnlocked()) return;
        const auto unlockedAt = Clock::now();
        QTimer::singleShot(0, model.get(), [&mainThreadMs, unlockedAt] { mainThreadMs += msSince(unlockedAt); });
    });
    start = Clock::now();
    model->unlockWithPassword(options.history.password);
    mainThreadMs += msSince(start);
    pumpUntil([&] { return model->isUnlocked() && !model->isUnlockInProgress(); });
    const double completionMs = msSince(start) - derivationMs;
    pumpUntil([&] { return !model->mainResults().results().isEmpty(); });
    figure("unlock_key_derivation_ms", derivationMs, "ms");
    figure("unlock_complete_ms", completionMs, "ms");
    figure("unlock_complete_main_thread_ms", mainThreadMs, "ms");
    figure("unlock_first_list_ms", msSince(start) - derivationMs, "ms");

    start = Clock::now();
    model->lockForReauthentication();
    figure("idle_lock_ms", msSince(start), "ms");
    check(!model->isUnlocked() && !vault->masterKey(), "the idle lock dropped the key");
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

// The first at-rest pass: a history written in plain mode, opened with an
// unlocked vault, seals every preview and window title.
void measureFirstAtRestPass(const Options& options, const QDir& root) {
    QDir folder(root.filePath(QStringLiteral("first-pass")));
    folder.removeRecursively();
    check(QDir().mkpath(folder.path()), "the first-pass folder can be made");
    const QString db = folder.filePath(AppModel::databaseFileName);
    const QString blobs = folder.filePath(AppModel::blobsFolderName);
    {
        ClipStore plain(db, blobs, std::make_shared<PlainEncryptionManager>());
        HistoryGenerator(options.history.seed, options.history.clips).populate(plain);
    }
    auto vault = makeBenchVault(folder);
    vault->setMode(SecurityMode::encrypted);
    vault->initializeVault(options.history.password);
    ClipStore sealed(db, blobs, vault);
    const auto start = Clock::now();
    sealed.handleVaultUnlock();
    figure("first_at_rest_pass_ms", msSince(start), "ms");
}

// Deletes `count` clips of the open model, each while a search over the whole
// history runs in the main list and each first marked sensitive, so that the
// delete's tidying also writes the mark's removal. The main thread must stay
// responsive: the rows leave the lists on it, every store call runs off it.
void measureDeleteStall(const Options& options, const QDir& root) {
    auto vault = makeBenchVault(root);
    double storeOpenMs = 0;
    auto model = std::make_unique<AppModel>(modelOptions(vault, &storeOpenMs));
    if (options.history.mode == SecurityMode::encrypted) {
        model->unlockWithPassword(options.history.password);
        pumpUntil([&] { return model->isUnlocked() && !model->isUnlockInProgress(); });
    }
    check(model->isUnlocked(), "the history is unlocked");
    ResultsController& results = model->mainResults();
    // The victims come from the first page of recent clips; a larger count
    // takes what that page holds.
    pumpUntil([&] { return !results.results().isEmpty() && !results.isLoadingRecents(); });
    const QList<ClipListItem> victims = results.results().mid(0, options.deleteStall);
    figure("delete_count", double(victims.size()), "count");
    std::shared_ptr<ClipStoring> store = model->store();

    StallMeter meter;
    std::vector<double> deleteMs;
    int duringSearch = 0;
    bool searchStarted = false;
    QObject::connect(&results, &ResultsController::searchStateChanged, model.get(), [&] {
        if (results.searchState() == SearchLoadState::loadingFirstBatch) searchStarted = true;
    });
    for (qsizetype i = 0; i < victims.size(); ++i) {
        const ClipListItem& victim = victims[i];
        model->markContentSensitive(victim.contentId);
        // A term no clip holds: the search reads the whole history.
        searchStarted = false;
        results.setSearchQuery(QStringLiteral("zqxv%1").arg(i));
        pumpUntil([&] { return searchStarted; });
        if (i == 0) meter.start();
        if (results.searchState() == SearchLoadState::loadingFirstBatch) ++duringSearch;
        const auto start = Clock::now();
        model->deleteClip(victim);
        deleteMs.push_back(msSince(start));
        // The store queue is serial: once the event is gone, the delete ran.
        // Asked off the main thread, so the wait is no stall of its own.
        std::future<bool> gone;
        pumpUntil([&] {
            if (!gone.valid())
                gone = std::async(std::launch::async, [&] { return !store->fetchEvent(victim.id).has_value(); });
            if (gone.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
            return gone.get();
        });
        const auto settled = Clock::now();
        pumpUntil([&] { return msSince(settled) > 50; });
    }
    meter.stop();
    results.setSearchQuery(QString());
    figure("delete_gui_stall", meter.maxGapMs(), "ms");
    figure("delete_call_p95", percentile(deleteMs, 0.95), "ms");
    figure("delete_during_search", duringSearch, "count");
    store.reset();
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

int run(const Options& options) {
    const QString rootPath = options.history.dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("kavra-model-start"))
                                                           : options.history.dir;
    check(QDir().mkpath(rootPath), "the bench folder can be made");
    const QDir root(rootPath);
    UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
    AppModel::setAppSupportOverride(rootPath);
    prepareModelHistory(options.history, root);

    UserDefaults::standard().clear();
    SecurityModeManager::set(options.history.mode);
    UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);
    UserDefaults::standard().sync();

    std::vector<double> samples;
    std::vector<double> storeSamples;
    for (int i = 0; i < options.runs; ++i) {
        auto vault = makeBenchVault(root);  // a fresh, locked vault per launch
        double storeOpenMs = 0;
        AppModelOptions launch = modelOptions(vault, &storeOpenMs);
        const auto start = Clock::now();
        auto model = std::make_unique<AppModel>(std::move(launch));
        samples.push_back(msSince(start));
        storeSamples.push_back(storeOpenMs);
        check(model->store() != nullptr, "the storage opened");
        check(!model->errorMessage(), "no start-up error");
        check(model->isUnlocked() == (options.history.mode == SecurityMode::plain), "the lock state of the mode");
        check(!model->needsSetup(), "the vault exists");
        model.reset();
        QThreadPool::globalInstance()->waitForDone();  // the store closes off the main thread
    }
    figure("model_start_first_ms", samples.front(), "ms");
    std::sort(samples.begin(), samples.end());
    figure("model_start_ms", samples[samples.size() / 2], "ms");
    figure("model_start_max_ms", samples.back(), "ms");
    // The store's own opening, inside the figures above.
    std::sort(storeSamples.begin(), storeSamples.end());
    figure("store_open_ms", storeSamples[storeSamples.size() / 2], "ms");
    if (options.lockCycle && options.history.mode == SecurityMode::encrypted) {
        measureLockCycle(options, root);
        measureFirstAtRestPass(options, root);
    }
    if (options.deleteStall > 0) measureDeleteStall(options, root);

    AppModel::setAppSupportOverride(std::nullopt);
    if (!options.history.keep) QDir(rootPath).removeRecursively();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
