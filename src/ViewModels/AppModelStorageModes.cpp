// The storage-mode switch: preparation, the streamed run, the crash-safe
// commit, cleanup, recovery, cancel and the migration log; the start-up
// recovery of an interrupted switch; and the full reset.
//
// Crash safety: the destination of a switch with a real source is a fresh
// folder holding a marker. The run makes it durable, then "SecurityMode" is
// written and synced: that write is the commit. Only after it does the source
// folder go, then the marker. A start-up finds a marked folder and either
// finishes the commit (the stored mode is the marked folder's) or discards
// the unfinished destination.
#include "ViewModels/AppModel.h"

#include "Models/LanguageManager.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"
#include "ViewModels/StoreWorkRunners.h"
#include "ViewModels/TransferErrorDescription.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <cstdio>
#include <exception>

namespace kavra {
namespace {

constexpr qsizetype migrationBatchSize = 400;
constexpr qsizetype migrationLogLimit = 200;

Q_LOGGING_CATEGORY(lcMigration, "app.kavra.ClipboardManager.Migration")

// Lines of the switch: its steps are info (shown with KAVRA_DEBUG), what
// went wrong a warning. Never clip text or key bytes.
void printLine(const QString& line) { qCInfo(lcMigration).noquote() << line; }
void printFailure(const QString& line) { qCWarning(lcMigration).noquote() << line; }

// A count and its noun in the log's English: "1 clip", "2 clips".
QString counted(qint64 count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}
QString clipCount(qint64 count) { return counted(count, "clip", "clips"); }

// The published fields of a switch back at rest; the log is left alone.
void clearMigrationFields(AppModel& model) {
    model.setMigrating(false);
    model.setMigrationFinished(false);
    model.setMigrationDetail(QString());
    model.setMigrationTitle(QString());
    model.setMigrationProgress(0);
    model.setMigrationTotal(0);
}

// Thrown inside the stream to stop a run that a reset or cancel made stale.
struct StaleMigrationRun {};

}  // namespace

std::optional<QString> AppModel::modeFolder(SecurityMode mode) {
    try {
        return baseDirectory(mode);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AppModel::stopCaptureForModeChange() {
    if (monitor_) monitor_->stop();
    setMonitor(nullptr);
}

void AppModel::logMigration(const QString& line) {
    printLine(QStringLiteral("[Migration] ") + line);
    QStringList logs = migrationLogs();
    logs.append(line);
    if (logs.size() > migrationLogLimit) logs.erase(logs.begin(), logs.end() - migrationLogLimit);
    setMigrationLogs(logs);
}

void AppModel::waitForStorageFolderWork() {
    storageFolderQueue_->sync([] {});
}

// --- Switches ---

bool AppModel::refuseModeSwitch(SecurityMode target) {
    if (isDataTransferInProgress()) {
        setErrorMessage(localized(QStringLiteral("Finish import or export before switching modes.")));
        return true;
    }
    // One switch at a time; a second request is ignored.
    if (isPreparingMigration_ || pendingMigrationSourceStore_ || isMigrationRunUnfinished_) {
        printLine(QStringLiteral("[Migration] Ignored switch to ") + rawValue(target) +
                  QStringLiteral(": another switch is in progress"));
        return true;
    }
    // The destination starts empty, so a switch onto the open store's own
    // mode would erase the history it is about to read.
    if (store_ && securityMode_ == target) {
        printLine(QStringLiteral("[Migration] Ignored switch to ") + rawValue(target) +
                  QStringLiteral(": the history is already in that mode"));
        return true;
    }
    return false;
}

void AppModel::switchToEncryptedMode() {
    if (refuseModeSwitch(SecurityMode::encrypted)) return;
    prepareMigrationSwitch(SecurityMode::encrypted, [this](qint64 count) {
        continueSwitchToEncrypted(count, pendingMigrationSourceStore_ != nullptr);
    });
}

void AppModel::switchToPlainMode() {
    if (store_ && !isUnlocked() && isUITestMode() && UITestLaunchEnvironment::autoPassword(ProcessInfo::current()))
        setUnlocked(true);
    if (store_ && !isUnlocked() && !isDataTransferInProgress()) {
        setErrorMessage(localized(QStringLiteral("Unlock before switching modes.")));
        return;
    }
    if (refuseModeSwitch(SecurityMode::plain)) return;
    prepareMigrationSwitch(SecurityMode::plain, [this](qint64 count) {
        continueSwitchToPlain(count, pendingMigrationSourceStore_ != nullptr);
    });
}

void AppModel::prepareMigrationSwitch(SecurityMode target, std::function<void(qint64 count)> proceed) {
    stopCaptureForModeChange();
    const std::uint64_t generation = advanceMigrationGeneration();
    std::shared_ptr<ClipStoring> source = store_;
    if (!source) {
        detachSourceForMigration(target, 0, nullptr);
        proceed(0);
        return;
    }
    source->prepareMigrationExportUsingCurrentEncryptionState();
    isPreparingMigration_ = true;
    const std::optional<QString> targetFolder = modeFolder(target);
    struct Prepared {
        qint64 count = 0;
        std::optional<QString> failure;
    };
    // A prune or a search may hold the store queue for seconds: count off the
    // GUI thread, then make the destination empty and marked.
    storeWorkRunners_->runStoreWork<Prepared>(
        this, "migration preparation",
        [source, targetFolder, tracker = storeCloseTracker_, folders = storageFolderQueue_]() -> Prepared {
            Prepared prepared;
            try {
                prepared.count = source->countMigrationClips();
            } catch (...) {
                prepared.failure = describeError(std::current_exception());
                return prepared;
            }
            if (!targetFolder) {
                prepared.failure = QStringLiteral("No data folder for the history");
                return prepared;
            }
            // On the folder queue, after any discard a cancelled switch left
            // there: it would otherwise move this fresh destination away.
            folders->sync([&] {
                const TrashMoveResult moved = moveClosedFolderToTrash(
                    *tracker, *targetFolder, storeCloseWaitMilliseconds, QStringLiteral("still in use"));
                if (moved.failure) {
                    prepared.failure = moved.failure->description();
                    return;
                }
                if (moved.trashPath) {
                    QThreadPool::globalInstance()->start([trash = *moved.trashPath] {
                        if (const auto failure = eraseTree(trash))
                            printFailure(QStringLiteral("[Migration] Could not erase ") + failure->description());
                    });
                }
                if (const auto failure = createMarkedDestination(*targetFolder))
                    prepared.failure = failure->description();
            });
            return prepared;
        },
        // No store reference rides on the GUI thread's queue: a folder wait
        // there would never see it released.
        [this, target, generation, weakSource = std::weak_ptr<ClipStoring>(source), rawSource = source.get(),
         proceed = std::move(proceed)](Prepared prepared) {
            if (generation != migrationGeneration_->load()) return;  // a reset came first
            isPreparingMigration_ = false;
            const bool sameStore = !weakSource.expired() && store_.get() == rawSource;
            if (prepared.failure) {
                if (sameStore) store_->wipeMigrationExportKey();
                setErrorMessage(localized(QStringLiteral("Failed to prepare migration: ")) + *prepared.failure);
                logMigration(QStringLiteral("Failed to prepare ") + rawValue(target) + QStringLiteral(" migration: ") +
                             *prepared.failure);
                if (isUnlocked()) startClipboardMonitoring();
                return;
            }
            if (!sameStore) return;  // the store changed meanwhile: nothing moves
            detachSourceForMigration(target, prepared.count, store_);
            proceed(prepared.count);
        });
}

void AppModel::detachSourceForMigration(SecurityMode target, qint64 count, std::shared_ptr<ClipStoring> source) {
    printLine(QStringLiteral("Migrating ") + clipCount(count) + QStringLiteral(" from ") + rawValue(otherMode(target)) +
              QStringLiteral(" to ") + rawValue(target));
    migrationHasFreshDestination_ = source != nullptr;
    // Kept by the model as the pending source, so the store observer must not release it.
    pendingMigrationSourceStore_ = source;
    setStore(nullptr);
    for (ResultsController* results : {mainResults_.get(), sidebarResults_.get()}) {
        results->setStore(nullptr, clipboardStoreGeneration_);
        results->releaseTransientResults(QueryReset::keep);
    }
    setMigrationLogs({});
    logMigration(QStringLiteral("Requested switch to ") + rawValue(target) +
                 QStringLiteral(" mode; preparing streamed migration for ") + clipCount(count));
    setMigrationTitle(migrationTitleFor(target));
    if (count == 0)
        setMigrationDetail(localized(QStringLiteral("No clips to migrate.")));
    else if (target == SecurityMode::plain)
        setMigrationDetail(localized(QStringLiteral("Preparing streamed migration. Creating destination...")));
    else
        setMigrationDetail(localized(QStringLiteral("Preparing streamed migration. Waiting for unlock...")));
    setMigrationTotal(count);
    setMigrationProgress(0);
    setMigrationFinished(count == 0);
    setMigrating(count > 0);
    if (count > 0)
        logMigration(QStringLiteral("Prepared streamed export from ") + rawValue(otherMode(target)) +
                     QStringLiteral(" store"));
}

void AppModel::continueSwitchToEncrypted(qint64 count, bool hasSource) {
    EncryptionManaging& vault = *dependencies_.encryptionManager;
    vault.clearVault();
    setNeedsSetup(true);
    setUnlocked(false);
    securityMode_ = SecurityMode::encrypted;
    vault.setMode(SecurityMode::encrypted);
    const auto askForPassword = [this, count] {
        setShowModePicker(false);
        if (const std::optional<QString> password = UITestLaunchEnvironment::autoPassword(ProcessInfo::current())) {
            initializeVault(*password);
            return;
        }
        if (count >= 1) dependencies_.migrationCoordinator->present(*this);
    };
    if (hasSource) {
        openMigrationDestination(SecurityMode::encrypted, askForPassword);
        return;
    }
    // Without a history to move the choice is made now; with one, only the commit writes it.
    dependencies_.securityModeManager->set(SecurityMode::encrypted);
    configureEnvironment(SecurityMode::encrypted);
    askForPassword();
}

void AppModel::continueSwitchToPlain(qint64 count, bool hasSource) {
    securityMode_ = SecurityMode::plain;
    // The source opens its payloads with the key it captured.
    dependencies_.encryptionManager->setMode(SecurityMode::plain);
    setShowModePicker(false);
    const auto run = [this, count] {
        importPendingMigrationIfNeeded();
        if (count >= 1) dependencies_.migrationCoordinator->present(*this);
    };
    if (hasSource) {
        openMigrationDestination(SecurityMode::plain, run);
        return;
    }
    dependencies_.securityModeManager->set(SecurityMode::plain);
    configureEnvironment(SecurityMode::plain);
    run();
}

void AppModel::openMigrationDestination(SecurityMode mode, std::function<void()> proceed) {
    detachFromStoreBeforeOpen();
    const std::uint64_t generation = migrationGeneration_->load();
    // The store waits in the hand-off, not on the GUI thread's queue: a stale
    // switch's store must close without the GUI thread, which may itself be
    // waiting on folder work that waits for that close.
    auto handOff = std::make_shared<StoreHandOff>();
    destinationHandOff_ = handOff;
    struct Opened {
        QString databasePath;
        QString blobsPath;
        std::optional<QString> failure;
    };
    storeWorkRunners_->runStoreWork<Opened>(
        this, "storage open",
        [mode, generation, handOff, current = migrationGeneration_, tracker = storeCloseTracker_,
         folders = storageFolderQueue_, factory = dependencies_.clipStoreFactory]() -> Opened {
            Opened result;
            if (current->load() != generation) return result;
            OpenedModeStore opened;
            // On the folder queue, so that a discard queued by a cancel or
            // reset meanwhile comes after the open and waits for its close.
            folders->sync([&] {
                try {
                    opened = openModeStore(baseDirectory(mode), *tracker, factory);
                } catch (const std::exception& error) {
                    result.failure = QString::fromUtf8(error.what());
                }
            });
            result.databasePath = opened.databasePath;
            result.blobsPath = opened.blobsPath;
            handOff->give(std::move(opened.store));
            return result;
        },
        [this, mode, generation, handOff, proceed = std::move(proceed)](const Opened& result) {
            if (generation != migrationGeneration_->load()) return;  // the advance abandoned the hand-off
            if (destinationHandOff_ == handOff) destinationHandOff_.reset();
            std::shared_ptr<ClipStoring> store = handOff->take();
            if (result.failure || !store) {
                recoverFromMigrationFailure(QStringLiteral("Failed to open environment: ") +
                                            result.failure.value_or(QStringLiteral("no store")));
                return;
            }
            dbPath_ = result.databasePath;
            blobsPath_ = result.blobsPath;
            reattachStore(mode, std::move(store));
            proceed();
        });
}

std::uint64_t AppModel::advanceMigrationGeneration() {
    if (destinationHandOff_) std::exchange(destinationHandOff_, nullptr)->abandon();
    return migrationGeneration_->fetch_add(1) + 1;
}

// --- The run ---

void AppModel::importPendingMigrationIfNeeded() {
    if (!store_) return;
    if (!pendingMigrationSourceStore_) {
        if (isMigrating()) {
            setMigrationDetail(localized(QStringLiteral("No clips to migrate.")));
            setMigrationFinished(true);
            setMigrating(false);
        }
        return;
    }
    if (isMigrationRunUnfinished_) return;
    isMigrationRunUnfinished_ = true;
    const std::uint64_t generation = migrationGeneration_->load();
    QPointer<AppModel> model(this);
    // One background job; it holds both stores and reaches the model only
    // through calls queued to the GUI thread.
    QThreadPool::globalInstance()->start([model, generation, current = migrationGeneration_,
                                          source = pendingMigrationSourceStore_, destination = store_]() mutable {
        const auto post = [&](std::function<void(AppModel&)> step) {
            postToMainThread([model, generation, step = std::move(step)] {
                if (model && model->migrationGeneration_->load() == generation) step(*model);
            });
        };
        const auto fail = [&](const QString& message) {
            post([message](AppModel& m) { m.recoverFromMigrationFailure(message); });
        };
        qint64 total = 0;
        try {
            total = source->countMigrationClips();
        } catch (...) {
            const QString description = describeError(std::current_exception());
            printFailure(QStringLiteral("Migration streamed export failed: ") + description);
            fail(QStringLiteral("Migration export failed: ") + description);
            return;
        }
        post([total](AppModel& m) { m.beginMigrationImport(total); });

        QList<MigratableClip> batch;
        batch.reserve(migrationBatchSize);
        qint64 handedOver = 0;
        const auto flush = [&] {
            if (batch.isEmpty()) return;
            destination->importBatch(batch, QDateTime::currentMSecsSinceEpoch());
            batch.clear();  // keeps its capacity
        };
        try {
            if (total > 0) {
                source->streamMigrationClips([&](const MigratableClip& clip) {
                    if (current->load() != generation) throw StaleMigrationRun{};
                    batch.append(clip);
                    if (batch.size() >= migrationBatchSize) flush();
                    ++handedOver;
                    if (handedOver == total || handedOver % 10 == 0)
                        post([count = handedOver](AppModel& m) { m.publishMigrationProgress(count); });
                });
                flush();
            }
            // The commit that follows must not outlive a power cut's loss of these rows.
            destination->checkpointDurably();
        } catch (const StaleMigrationRun&) {
            return;
        } catch (...) {
            const QString description = describeError(std::current_exception());
            printFailure(QStringLiteral("Migration streamed insert failed: ") + description);
            fail(QStringLiteral("Migration insert failed: ") + description);
            return;
        }
        const qint64 required = total > 0 ? source->migrationExportRequiredPayloadFailureCount() : 0;
        const qint64 skipped = total > 0 ? source->migrationExportSkippedPayloadCount() : 0;
        // Released here, off the GUI thread, before the completion closes the source.
        source.reset();
        destination.reset();
        post([required, skipped](AppModel& m) { m.completeMigration(required, skipped); });
    });
}

QString AppModel::migrationTitleFor(SecurityMode target) {
    return target == SecurityMode::encrypted ? localized(QStringLiteral("Migrating to Encrypted Mode"))
                                             : localized(QStringLiteral("Migrating to Plain Mode"));
}

void AppModel::beginMigrationImport(qint64 total) {
    printLine(QStringLiteral("Importing ") + counted(total, "streamed migrated clip", "streamed migrated clips") +
              QStringLiteral(" into ") + rawValue(securityMode_));
    setMigrationLogs(migrationLogs() + QStringList{QStringLiteral("Starting streamed import of ") + clipCount(total) +
                                                   QStringLiteral(" into ") + rawValue(securityMode_)});
    setMigrating(total >= 1);
    setMigrationFinished(total == 0);
    setMigrationTotal(total);
    setMigrationProgress(0);
    if (migrationTitle().isEmpty()) setMigrationTitle(migrationTitleFor(securityMode_));
    setMigrationDetail(total > 0 ? localizedCount(QStringLiteral("Importing %n clips..."), total)
                                 : localized(QStringLiteral("No clips to migrate.")));
}

void AppModel::publishMigrationProgress(qint64 count) {
    setMigrationProgress(migrationTotal() > 0 ? double(count) / double(migrationTotal()) : 1.0);
    setMigrationDetail(
        localizedCount(QStringLiteral("Imported %@/%n clips"), migrationTotal(), {QString::number(count)}));
}

void AppModel::completeMigration(qint64 required, qint64 skipped) {
    if (required >= 1) {
        recoverFromMigrationFailure(QStringLiteral("Migration export skipped ") +
                                    counted(required, "required source payload", "required source payloads") +
                                    QStringLiteral(". Source store was kept."));
        return;
    }
    if (skipped >= 1)
        logMigration(QStringLiteral("Skipped ") +
                     counted(skipped, "optional source payload", "optional source payloads") +
                     QStringLiteral(" during migration export"));

    // The commit point: from here on the new mode holds the history.
    dependencies_.securityModeManager->set(securityMode_);
    if (const std::optional<QString> failure = UserDefaults::standard().sync()) {
        recoverFromMigrationFailure(QStringLiteral("Migration cleanup failed: ") + *failure);
        return;
    }
    logMigration(QStringLiteral("Security mode persisted: ") + rawValue(securityMode_));
    const SecurityMode sourceMode = otherMode(securityMode_);
    isMigrationRunUnfinished_ = false;
    setPendingMigrationSourceStore(nullptr);
    setMigrationFinished(true);
    startClipboardMonitoring();
    mainResults_->performSearch();
    sidebarResults_->performSearch();
    cleanupSourceStoreAfterMigration(sourceMode);
}

void AppModel::cleanupSourceStoreAfterMigration(SecurityMode sourceMode) {
    const std::optional<QString> sourceFolder = modeFolder(sourceMode);
    const std::optional<QString> destinationFolder = modeFolder(securityMode_);
    if (!sourceFolder || !destinationFolder) return;
    printLine(QStringLiteral("Removing source store after migration at ") + *sourceFolder);
    setMigrationLogs(migrationLogs() + QStringList{QStringLiteral("Removing source store at ") + *sourceFolder});
    const std::uint64_t generation = migrationGeneration_->load();
    const bool fresh = std::exchange(migrationHasFreshDestination_, false);
    // Never a recovery from here on: it would erase the new history.
    discardModeFolder(sourceMode, [this, generation, fresh, destinationFolder = *destinationFolder](
                                      std::optional<FolderRemovalFailure> failure) {
        if (!failure && fresh) failure = removeSwitchMarker(destinationFolder);
        if (generation != migrationGeneration_->load()) return;
        if (failure) {
            const QString message =
                localized(QStringLiteral("Migration complete, but the old storage folder could not be removed: ")) +
                failure->description();
            logMigration(QStringLiteral("Error: ") + message);
            setMigrationDetail(message);
            setErrorMessage(message);
            return;
        }
        setMigrationDetail(localized(QStringLiteral("Migration complete. Source store removed.")));
    });
}

void AppModel::recoverFromMigrationFailure(const QString& message) {
    const SecurityMode failedMode = securityMode_;
    const SecurityMode sourceMode = otherMode(failedMode);
    advanceMigrationGeneration();
    logMigration(QStringLiteral("Error: ") + message);
    stopCaptureForModeChange();
    std::shared_ptr<ClipStoring> source = std::exchange(pendingMigrationSourceStore_, nullptr);
    isMigrationRunUnfinished_ = false;
    isPreparingMigration_ = false;
    setMigrating(false);
    setMigrationFinished(true);
    setMigrationDetail(message);

    setStore(nullptr);
    mainResults_->setStore(nullptr, clipboardStoreGeneration_);
    sidebarResults_->setStore(nullptr, clipboardStoreGeneration_);
    // Only a destination this switch made empty is removed: without a source
    // the folder was taken as found and may hold a history of its own.
    if (std::exchange(migrationHasFreshDestination_, false)) {
        if (const std::optional<QString> folder = modeFolder(failedMode)) {
            logMigration(QStringLiteral("Removing incomplete destination store at ") + *folder);
            discardModeFolder(failedMode);
        }
    }

    securityMode_ = sourceMode;
    dependencies_.encryptionManager->setMode(sourceMode);
    if (source) {
        source->wipeMigrationExportKey();
        reattachStore(sourceMode, std::move(source));
    } else {
        configureEnvironment(sourceMode);
    }
    if (sourceMode == SecurityMode::plain && store_) sidebarResults_->performSearch();
    setErrorMessage(message);
}

void AppModel::reattachStore(SecurityMode mode, std::shared_ptr<ClipStoring> store) {
    setStore(std::move(store));
    mainResults_->setStore(store_, clipboardStoreGeneration_);
    sidebarResults_->setStore(store_, clipboardStoreGeneration_);
    if (mode == SecurityMode::plain) {
        setUnlocked(true);
        setNeedsSetup(false);
        mainResults_->setUnlocked(true);
        sidebarResults_->setUnlocked(true);
        startClipboardMonitoring();  // not while a migration is active
        mainResults_->performSearch();
    } else {
        // An encrypted history comes back locked and waits for the user.
        setUnlocked(false);
        setNeedsSetup(!dependencies_.encryptionManager->hasExistingVault());
    }
}

void AppModel::discardModeFolder(SecurityMode mode, std::function<void(std::optional<FolderRemovalFailure>)> done) {
    const std::optional<QString> folder = modeFolder(mode);
    if (!folder) {
        if (done) done(std::nullopt);
        return;
    }
    QPointer<AppModel> model(this);
    // Closing, renaming and the marker go in order on the folder queue; the
    // erase of the trash then runs on a worker.
    storageFolderQueue_->async([model, folder = *folder, tracker = storeCloseTracker_, done = std::move(done)] {
        const TrashMoveResult moved = moveClosedFolderToTrash(*tracker, folder, storeCloseWaitMilliseconds,
                                                              QStringLiteral("the history is still in use"));
        QThreadPool::globalInstance()->start([model, trash = moved.trashPath, failure = moved.failure, done]() mutable {
            if (trash && !failure) failure = eraseTree(*trash);
            if (failure) printFailure(QStringLiteral("[Migration] Could not remove ") + failure->description());
            if (!done) return;
            postToMainThread([model, failure, done] {
                if (model) done(failure);
            });
        });
    });
}

// --- Cancel, dismiss ---

void AppModel::cancelEncryptionMigration() {
    // Only the migration window's form may cancel, and only before a vault
    // exists: after a failed switch to plain this would erase the encrypted
    // history the recovery has just reopened.
    if (!needsSetup()) return;
    advanceMigrationGeneration();
    std::shared_ptr<ClipStoring> source = std::exchange(pendingMigrationSourceStore_, nullptr);
    isMigrationRunUnfinished_ = false;
    isPreparingMigration_ = false;
    clearMigrationFields(*this);
    setMigrationLogs({});
    setNeedsSetup(false);
    setErrorMessage(std::nullopt);
    setPasswordPromptPresented(false);
    dependencies_.encryptionManager->clearVault();

    stopCaptureForModeChange();
    setStore(nullptr);
    mainResults_->setStore(nullptr, clipboardStoreGeneration_);
    sidebarResults_->setStore(nullptr, clipboardStoreGeneration_);
    migrationHasFreshDestination_ = false;
    discardModeFolder(SecurityMode::encrypted);

    securityMode_ = SecurityMode::plain;
    dependencies_.encryptionManager->setMode(SecurityMode::plain);
    if (source) {
        source->wipeMigrationExportKey();
        dependencies_.securityModeManager->set(SecurityMode::plain);
        UserDefaults::standard().sync();
        reattachStore(SecurityMode::plain, std::move(source));
        sidebarResults_->performSearch();
        setShowModePicker(false);
    } else {
        dependencies_.securityModeManager->clear();
        setUnlocked(false);
        setShowModePicker(true);
    }
}

void AppModel::dismissMigrationOverlay() {
    clearMigrationFields(*this);
    setMigrationLogs({});
    setPendingMigrationSourceStore(nullptr);
    setPasswordPromptPresented(false);
}

// --- Start-up ---

void AppModel::recoverInterruptedModeSwitchAtStartup() {
    const std::optional<QString> plain = modeFolder(SecurityMode::plain);
    const std::optional<QString> encrypted = modeFolder(SecurityMode::encrypted);
    if (!plain || !encrypted) return;
    SecurityModeManaging& modes = *dependencies_.securityModeManager;
    const std::optional<SecurityMode> stored =
        modes.isFirstLaunch() ? std::nullopt : std::optional<SecurityMode>(modes.current());
    const StartupRecoveryReport report = recoverInterruptedModeSwitch(*plain, *encrypted, stored);
    for (const QString& line : report.lines) printLine(QStringLiteral("[Migration] ") + line);
    if (report.failure) printFailure(QStringLiteral("[Migration] Could not remove ") + report.failure->description());
}

// --- Reset ---

void AppModel::resetEverything() {
    if (isDataTransferInProgress()) {
        setErrorMessage(localized(QStringLiteral("Finish import or export before resetting.")));
        return;
    }
    stopCaptureForModeChange();
    mainResults_->setUnlocked(false);
    sidebarResults_->setUnlocked(false);
    for (ResultsController* results : {mainResults_.get(), sidebarResults_.get()}) {
        results->setStore(nullptr, clipboardStoreGeneration_);
        results->releaseTransientResults(QueryReset::keep);
        results->refreshAppSuggestions();
    }
    setErrorMessage(std::nullopt);
    setDataTransferInProgress(false);
    setDataTransferTitle(QString());
    setDataTransferDetail(QString());
    setDataTransferProgress(0);
    clearDataTransferMessage();
    setDataTransferMessageIsError(false);

    // A run or preparation still going is stale from here on.
    advanceMigrationGeneration();
    isMigrationRunUnfinished_ = false;
    isPreparingMigration_ = false;
    migrationHasFreshDestination_ = false;
    clearMigrationFields(*this);
    setPendingMigrationSourceStore(nullptr);
    // The stores close (off the GUI thread) before their folders are erased.
    setStore(nullptr);

    const std::uint64_t generation = migrationGeneration_->load();
    auto failures = std::make_shared<QStringList>();
    for (const SecurityMode mode : {SecurityMode::plain, SecurityMode::encrypted}) {
        discardModeFolder(mode, [this, generation, failures](std::optional<FolderRemovalFailure> failure) {
            if (!failure) return;
            failures->append(failure->description());
            if (generation != migrationGeneration_->load()) return;
            setErrorMessage(localized(QStringLiteral("Some data could not be erased: ")) + failures->join(u"; "));
        });
    }

    dependencies_.encryptionManager->clearVault();
    dependencies_.securityModeManager->clear();
    securityMode_ = SecurityMode::plain;
    dependencies_.encryptionManager->configureForCurrentMode();
    dbPath_.reset();
    blobsPath_.reset();
    UserDefaults::standard().clear();
    resetRuntimeSettingsAfterDefaultsClear();
    setUnlocked(false);
    setNeedsSetup(false);
    setNeedsReauthentication(false);
    setShowModePicker(true);
}

void AppModel::resetRuntimeSettingsAfterDefaultsClear() {
    setThemeMode(ThemeMode::system);
    setSearchExperienceMode(SearchExperienceMode::rich);
    setAppLanguage(AppLanguage::system);  // hands it to the language manager too
    setCopySoundEnabled(true);
    setCopySoundName(availableCopySounds().value(0, QStringLiteral("Pop")));
    updateHistoryRetentionPolicy(HistoryRetentionPolicy::unlimited);
    setSensitiveHandling(SensitiveContentHandling::record);
    setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling::keep);
    setSensitiveRevealRequiresAuth(false);
    setAppCapturePolicies({});
    setAutoCheckUpdatesEnabled(true);
    setIdleTimeoutEnabled(true);
    setIdleTimeoutMinutes(5);
    setSidebarAutoHide(true);
    setShowMenuBarIcon(true);
    setHideDockIcon(false);
    setCapturePaused(false);
    UserDefaults::standard().setBool(onboardingCompletedKey, false);
    if (const auto& loginItems = dependencies_.loginItemManager) {
        try {
            loginItems->setEnabled(false);
        } catch (const std::exception&) {
            // Left as it was; the status read next says so.
        }
        refreshLoginItemStatus();
    }
    dependencies_.hotkeyManager->updateShortcut(SidebarShortcut::defaultShortcut());
    sidebarManager_->setPreferredLayout(520, SidebarPlacementEdge::right, 0);
    sidebarManager_->handleAutoHideModeChanged();
}

}  // namespace kavra
