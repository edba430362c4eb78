/*
 * Builds the dependency records from which the drivers create an application model over a
 * generated history. There are two routes: prepareModelHistory() writes the history into the
 * model's own folder beforehand and benchModelDependencies() opens it by the paths the model
 * passes, while seededHistoryDependencies() leaves both opening and writing to a SeededHistory.
 * The first route gives the model a fake pasteboard, the second the live clipboard monitor. The
 * two waiting functions serve the event loop so that a model's queued work can finish on the main
 * thread.
 */
#include "BenchModel.h"

#include "fakes/FakePasteboard.h"

#include "Platform/ImageTranscoder.h"
#include "Platform/Linux/FileSecretStore.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/Linux/LinuxDesktopServices.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/System/LoginItemManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace kavra::bench {

// Vaults made over the same root share one secrets folder, so a later one can be unlocked with the
// password that prepareModelHistory() set. Choosing the mode and unlocking are left to the caller.
std::shared_ptr<EncryptionManager> makeBenchVault(const QDir& root) {
    EncryptionManager::Options vaultOptions;
    vaultOptions.creationIterations = 10000;  // the figures are about the store, not the key derivation
    vaultOptions.service = QStringLiteral("app.kavra.ClipboardManager.bench");
    vaultOptions.fallbackBaseDir = root.filePath(QStringLiteral("legacy"));
    return std::make_shared<EncryptionManager>(
        std::make_shared<FileSecretStore>(root.filePath(QStringLiteral("secrets"))),
        std::make_shared<LinuxBiometricAuthenticator>(), vaultOptions);
}

// The model's storage root must already point at the bench's folder: on a mismatch everything in
// the mode's base directory is deleted.
void prepareModelHistory(const HistoryOptions& history, const QDir& root) {
    const QDir folder(AppModel::baseDirectory(history.mode));
    const QString marker = folder.filePath(QStringLiteral("history.txt"));
    // The mode is not named because it already selects the folder the marker lies in.
    const QString expected = QStringLiteral("clips=%1 seed=%2\n").arg(history.clips).arg(history.seed);
    QFile markerFile(marker);
    if (markerFile.open(QIODevice::ReadOnly) && QString::fromUtf8(markerFile.readAll()) == expected &&
        QFileInfo::exists(folder.filePath(AppModel::databaseFileName)))
        return;
    // The file may still be open for reading after a mismatch, and QFile refuses to open a second
    // time, which would fail the check below.
    markerFile.close();
    QDir(folder.path()).removeRecursively();
    QDir(root.filePath(QStringLiteral("secrets"))).removeRecursively();

    auto vault = makeBenchVault(root);
    vault->setMode(history.mode);
    if (history.mode == SecurityMode::encrypted) vault->initializeVault(history.password);
    {
        // The block ends the store's life before the marker is written, so a marker stands only
        // beside a finished, released history. If populate() throws, there is no marker and the
        // next run seeds again.
        ClipStore store(folder.filePath(AppModel::databaseFileName), folder.filePath(AppModel::blobsFolderName), vault);
        const auto start = Clock::now();
        HistoryGenerator(history.seed, history.clips).populate(store);
        figure(QStringLiteral("seed_s"), msSince(start) / 1000.0, "s");
    }
    check(markerFile.open(QIODevice::WriteOnly | QIODevice::Truncate), "the history marker can be written");
    markerFile.write(expected.toUtf8());
}

AppModelDependencies benchModelDependencies(const std::shared_ptr<EncryptionManaging>& vault, double* storeOpenMs) {
    AppModelDependencies record;
    record.encryptionManager = vault;
    record.hotkeyManager = std::make_shared<SidebarHotkeyManager>();
    record.securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>();
    record.migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>();
    // The factory keeps the bare storeOpenMs pointer, so its target must live as long as the
    // factory can be called. Each opening overwrites the previous time.
    record.clipStoreFactory = [vault, storeOpenMs](const QString& databasePath, const QString& blobsPath) {
        const auto start = Clock::now();
        auto store = std::shared_ptr<ClipStoring>(std::make_shared<ClipStore>(databasePath, blobsPath, vault));
        if (storeOpenMs) *storeOpenMs = msSince(start);
        return store;
    };
    // The fake pasteboard keeps copies made on the desktop during a run out of the measured
    // history.
    record.clipboardMonitorFactory = [](ClipboardMonitor::Handler handler) {
        return std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Timing{},
            ClipboardMonitor::Sources{.pasteboard = std::make_shared<test::FakePasteboard>(),
                                      .workspace = {},
                                      .imageTranscoder = makeQtImageTranscoder()},
            std::move(handler));
    };
    record.loginItemManager = std::make_shared<LoginItemManager>();
    return record;
}

const DesktopServices& benchDesktop() {
    // Only the pointer is static. The object gets no destructor call at exit, when the application
    // object in main is already gone.
    static const auto* desktop = new DesktopServices(makeLinuxDesktop());
    return *desktop;
}

AppModelDependencies seededHistoryDependencies(SeededHistory& history,
                                               std::shared_ptr<SidebarHotkeyManaging> hotkeyManager) {
    AppModelDependencies record;
    record.encryptionManager = std::shared_ptr<EncryptionManaging>(history.vault());
    record.hotkeyManager = std::move(hotkeyManager);
    record.securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>();
    record.migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>();
    // Holds the history by reference, so it must outlive the record and whatever copies the
    // factory. The model's paths are ignored because SeededHistory knows its own folder; the first
    // call may also generate the clips.
    record.clipStoreFactory = [&history](const QString&, const QString&) {
        return std::shared_ptr<ClipStoring>(history.openStore());
    };
    record.clipboardMonitorFactory = AppModelDependencies::makeLive(benchDesktop()).clipboardMonitorFactory;
    record.loginItemManager = std::make_shared<LoginItemManager>();
    return record;
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// timeout, and one met during the last round of events still counts. It runs many times and should
// be cheap.
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void pumpUntil(const std::function<bool()>& done) {
    // A timeout throws std::runtime_error through check(), so callers need no result to test.
    check(spinUntil(done, std::chrono::minutes(1)), "the model settles within a minute");
}

}  // namespace kavra::bench
