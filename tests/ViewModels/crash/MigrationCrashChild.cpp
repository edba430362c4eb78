// Drives the real model through storage-mode switches until it is killed, or
// checks what a normal start finds after a kill.
//
//   kavra_migration_crash_child drive <root> <preferences> <secrets> <log> <plan>
//     Switches in alternating directions, forever. Each phase it enters is
//     logged (and synced) as "phase <name>" so the parent can kill inside it:
//     preparation, waiting, batch, commit, erase, recovery, reset. <plan> is
//     "switch" (every third switch meets a destination that cannot be opened,
//     so that recoveries run too) or "reset" (one switch started, then a reset
//     while it runs).
//   kavra_migration_crash_child verify <root> <preferences> <secrets> <expected> [or-none]
//     A normal start; then the open mode, its preference, the history against
//     the expected stream (a file of JSON lines; with "or-none" an
//     empty history passes too, as after a reset) and nothing of a switch left
//     behind. Prints "ok <mode> <count> <database>" and exits 0, or prints
//     what is wrong and exits 1.
//   kavra_migration_crash_child reset <root> <preferences> <secrets> -
//     A normal start and a full reset.
#include "Platform/Linux/FileSecretStore.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"
#include "ViewModels/StorageState.h"
#include "fakes/InMemoryLoginItemManager.h"
#include "support/PumpEvents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace kavra;

namespace {

// The drive and verify modes run as separate processes on the same secrets directory, so both take
// this one constant: verify can open only a vault that was created with the same password.
const QString password = QStringLiteral("crash suite password");

// Opened by main for the drive mode alone; it stays -1 in verify and reset, which never log.
int logFd = -1;
void logLine(const QByteArray& line) {
    const QByteArray bytes = line + '\n';
    // The parent aims its kills by this log, so a short write or a failed sync ends the process at
    // once with code 3 instead of going on with a phase left unlogged.
    if (::write(logFd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(logFd) != 0) std::_Exit(3);
}

// A one-shot switch between drive, which sets it anew each round, and the store factory, which
// clears it as it reads it.
bool failNextDestination = false;

// Wires the model the same way for all three modes, so a verify start meets the files and secrets
// just as a driver left them. The clipboard monitor factory hands back null, so no monitor adds
// clips to a history that verify compares line by line.
std::unique_ptr<AppModel> makeModel(const QString& secrets) {
    EncryptionManager::Options options;
    options.creationIterations = 1000;
    // Lies inside the secrets directory given on the command line, so each child started with that
    // directory gets the same fallback location.
    options.fallbackBaseDir = secrets + QStringLiteral("/legacy");
    // One instance goes to the model and, captured by value, to the store factory. The stores the
    // factory makes therefore work with the very vault that the model sets up and unlocks.
    auto vault = std::make_shared<EncryptionManager>(std::make_shared<FileSecretStore>(secrets),
                                                     std::make_shared<LinuxBiometricAuthenticator>(), options);
    AppModelOptions given;
    given.arguments = QStringList{QStringLiteral("kavra")};
    given.dependencies = AppModelDependencies{
        .encryptionManager = vault,
        .hotkeyManager = std::make_shared<SidebarHotkeyManager>(),
        .securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>(),
        .migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>(),
        .clipStoreFactory =
            [vault](const QString& databasePath, const QString& blobsPath) {
                // The exchange reads and clears the flag in one step, so an armed failure hits a
                // single open. The next call gets a real store, which lets the model open one
                // again while it recovers.
                if (std::exchange(failNextDestination, false))
                    throw ClipStoreError(ClipStoreErrorCode::openDatabase, QStringLiteral("injected open failure"));
                return std::shared_ptr<ClipStoring>(std::make_shared<ClipStore>(databasePath, blobsPath, vault));
            },
        .clipboardMonitorFactory = [](ClipboardMonitor::Handler) { return std::unique_ptr<ClipboardMonitor>(); },
        .loginItemManager = std::make_shared<InMemoryLoginItemManager>(),
    };
    return std::make_unique<AppModel>(std::move(given));
}

// A switch on a loaded machine takes far longer than a test's usual wait.
bool pumpUntil(const std::function<bool()>& done) { return test::pumpUntil(done, 60000); }

// Under the "switch" plan this returns only on failure, and the code tells which wait gave up: 4
// the first unlock, 5 the password prompt, 6 the end of a switch, 7 the unlock between rounds.
int drive(const QString& secrets, const QString& plan) {
    std::unique_ptr<AppModel> model = makeModel(secrets);
    AppModel& m = *model;
    QObject::connect(&m.storageState(), &StorageState::migrationDetailChanged, [&m] {
        if (!m.migrationDetail().startsWith(QLatin1String("Imported"))) return;
        // Both %1 take the same argument, so only a full count matches. With a total of 120,
        // "Imported 120/120 clips" is logged as commit, and "Imported 50/120 clips" as batch.
        const bool last = m.migrationDetail() == QStringLiteral("Imported %1/%1 clips").arg(m.migrationTotal());
        logLine(last ? "phase commit" : "phase batch");
    });
    QObject::connect(&m.storageState(), &StorageState::migrationLogsChanged, [&m] {
        // On an empty list the index is -1, for which value() returns a default string instead of
        // asserting, so clearing the logs logs no phase.
        const QString last = m.migrationLogs().value(m.migrationLogs().size() - 1);
        if (last.startsWith(QLatin1String("Security mode persisted"))) logLine("phase erase");
        if (last.startsWith(QLatin1String("Error: "))) logLine("phase recovery");
    });
    // A driver starts on whatever the previous kill left behind. If that is the encrypted mode,
    // the vault has to be open before the first switch away from it.
    if (m.securityMode() == SecurityMode::encrypted) {
        m.unlockWithPassword(password);
        if (!pumpUntil([&] { return m.isUnlocked(); })) return 4;
    }
    for (int round = 0;; ++round) {
        // The direction follows the mode that is open now, not the round number, because a failed
        // switch or an earlier kill can leave either mode behind.
        const bool toEncrypted = m.securityMode() == SecurityMode::plain;
        // Arms the failure in rounds 2, 5, 8 and so on. Assigning it every round also disarms a
        // failure that the round before did not use up.
        failNextDestination = plan == QLatin1String("switch") && round % 3 == 2;
        logLine("phase preparation");
        if (toEncrypted) {
            m.switchToEncryptedMode();
            // The switch stops here in one of two ways: with an error, or with a store that wants
            // a password before any clip can be copied.
            if (!pumpUntil([&] { return m.errorMessage() || (m.store() && m.needsSetup()); })) return 5;
            if (m.errorMessage()) {
                // An error left standing would satisfy the next round's waits at once, before its
                // switch had done anything.
                m.setErrorMessage(std::nullopt);
                continue;
            }
            // Logged before the password is given, so a kill aimed at this phase can land before
            // or during the vault's setup. Switching to plain mode asks for no password and has no
            // such phase.
            logLine("phase waiting");
            m.initializeVault(password);
        } else {
            m.switchToPlainMode();
        }
        if (plan == QLatin1String("reset")) {
            // Holds the reset back until a first batch has been imported, so that it meets a
            // running switch. The result is not looked at: after a timeout the reset goes ahead
            // all the same.
            pumpUntil([&] { return m.migrationDetail().startsWith(QLatin1String("Imported")); });
            logLine("phase reset");
            m.resetEverything();
            m.waitForStorageFolderWork();
            QThreadPool::globalInstance()->waitForDone();
            // Has no "phase " prefix, so the parent still reads "reset" as the last phase.
            logLine("reset done");
            return 0;
        }
        // A switch is over when it has finished and no source store is pending any more, or when
        // it has failed and the model has stopped migrating. An error alone is not enough, since
        // recovery may still be running.
        if (!pumpUntil([&] {
                return (m.migrationFinished() && !m.pendingMigrationSourceStore()) ||
                       (m.errorMessage() && !m.isMigrating());
            }))
            return 6;
        // The parent looks for the phase name with its line end, so this line is not taken for
        // "phase commit".
        logLine("phase commit-done");
        // Folder work and pooled tasks end first; the events they posted are then delivered, so
        // nothing of this round reaches into the next one.
        m.waitForStorageFolderWork();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        m.dismissMigrationOverlay();
        m.setErrorMessage(std::nullopt);
        if (m.securityMode() == SecurityMode::encrypted && !m.isUnlocked()) {
            m.unlockWithPassword(password);
            if (!pumpUntil([&] { return m.isUnlocked(); })) return 7;
        }
    }
}

// A start-up error is printed but does not stop the reset, which has to work on a damaged state
// too. An error that is set at the end decides the exit code.
int resetOnce(const QString& secrets) {
    std::unique_ptr<AppModel> model = makeModel(secrets);
    if (model->errorMessage()) std::fprintf(stdout, "start-up error: %s\n", qUtf8Printable(*model->errorMessage()));
    model->resetEverything();
    model->waitForStorageFolderWork();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    if (model->errorMessage()) {
        std::fprintf(stdout, "%s\n", qUtf8Printable(*model->errorMessage()));
        return 1;
    }
    return 0;
}

// Gathers the problems instead of stopping at the first, so one failed run reports them together.
// It waits for the start's own folder work before looking, because leftovers may be removed in the
// background.
int verify(const QString& root, const QString& secrets, const QString& expectedPath, bool orNone) {
    std::unique_ptr<AppModel> model = makeModel(secrets);
    AppModel& m = *model;
    m.waitForStorageFolderWork();
    QThreadPool::globalInstance()->waitForDone();
    QStringList problems;
    if (m.errorMessage()) problems << QStringLiteral("start-up error: ") + *m.errorMessage();
    const bool anyHistory = orNone;
    if (!m.store()) {
        // No history: the mode picker, or the first launch's walkthrough once
        // the reset got as far as clearing the settings.
        if (!anyHistory || !(m.showModePicker() || m.showOnboarding()))
            problems << QStringLiteral("no store open (mode picker %1, walkthrough %2)")
                            .arg(m.showModePicker())
                            .arg(m.showOnboarding());
    } else if (SecurityModeManager::current() != m.securityMode() && !SecurityModeManager::isFirstLaunch()) {
        problems << QStringLiteral("SecurityMode does not name the open mode");
    }
    if (m.store() && m.securityMode() == SecurityMode::encrypted) {
        m.unlockWithPassword(password);
        // The wait also ends on an error, so the lock is tested once more; a timeout and a refused
        // password count alike.
        if (!pumpUntil([&] { return m.isUnlocked() || m.errorMessage(); }) || !m.isUnlocked())
            problems << QStringLiteral("the switch's password does not open the vault");
    }
    qint64 count = 0;
    if (m.store() && m.isUnlocked()) {
        QStringList streamed;
        {
            // Store calls are made directly on this thread here, and the guard permits that until
            // the block closes.
            const AllowStoreCallOnThisThread check;
            m.store()->prepareMigrationExportUsingCurrentEncryptionState();
            m.store()->streamMigrationClips(
                [&](const MigratableClip& clip) { streamed << QString::fromUtf8(clip.toJson()); });
        }
        count = streamed.size();
        QFile file(expectedPath);
        file.open(QIODevice::ReadOnly);
        // Skipping empty parts drops the piece after the last line end. The lists are then
        // compared in order, so a lost, doubled, changed or moved clip fails.
        const QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // With "or-none" an empty history passes as well, but a partial one still fails.
        if (streamed != expected && !(orNone && streamed.isEmpty())) {
            problems
                << QStringLiteral("history differs: %1 clips, %2 expected").arg(streamed.size()).arg(expected.size());
        }
    }
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == modeSwitchMarkerFileName || isStorageTrashName(it.fileName()))
            problems << QStringLiteral("left behind: ") + path;
        // Every seeded text starts with the marker, so finding it in any file of an encrypted root
        // means that plain text was left on disk. In plain mode the marker belongs in the store,
        // and the search is skipped.
        if (m.securityMode() == SecurityMode::encrypted && it.fileInfo().isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("CRASH-MARKER"))
                problems << QStringLiteral("plaintext under the data root: ") + path;
        }
    }
    if (!problems.isEmpty()) {
        for (const QString& problem : problems) std::fprintf(stdout, "%s\n", qUtf8Printable(problem));
        return 1;
    }
    // The parent splits this line at spaces and opens the fourth field as the database; a "-"
    // there tells it that there is none.
    std::fprintf(stdout, "ok %s %lld %s\n", qUtf8Printable(rawValue(m.securityMode())), static_cast<long long>(count),
                 qUtf8Printable(m.dbPath().value_or(QStringLiteral("-"))));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Six counts the program name, the mode and four arguments, which is why a reset is called
    // with a "-" in the last place.
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: see the file's head\n");
        return 2;
    }
    // Both locations have to be set before a model is made, or it would start on the user's own
    // data and preferences.
    AppModel::setAppSupportOverride(args[2]);
    UserDefaults::setStandardFile(args[3]);
    if (args[1] == QLatin1String("drive") && args.size() == 7) {
        // Appending keeps the lines of earlier drivers, and the parent reads from the size the log
        // had before this one started.
        logFd = ::open(QFile::encodeName(args[5]).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (logFd < 0) return 2;
        return drive(args[4], args[6]);
    }
    if (args[1] == QLatin1String("verify"))
        return verify(args[2], args[4], args[5], args.value(6) == QLatin1String("or-none"));
    if (args[1] == QLatin1String("reset")) return resetOnce(args[4]);
    return 2;
}
