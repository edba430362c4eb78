/*
 * Takes a folder out of use in two stages: a rename to a hidden name beside it, then a recursive
 * erase that a later start can take up again. A marker file in a new folder shows that a switch
 * into it is unfinished, and recovery weighs that marker against the stored mode to choose what
 * goes. A rename can first wait on a tracker that counts the stores open per folder. Failures come
 * back as values with a path and a reason.
 */
#include "ViewModels/StorageFolders.h"

#include "Platform/PrivateFile.h"
#include "Services/Storage/ClipStoring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace kavra {
namespace {

namespace fs = std::filesystem;

// Written by moveFolderToTrash and matched by isStorageTrashName; changing it would leave trash
// from earlier runs unrecognised at start-up.
const QString trashInfix = QStringLiteral(".removing-");

fs::path nativePath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }
QString fromNative(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

FolderRemovalFailure failureOf(const fs::path& path, const std::error_code& error) {
    return {fromNative(path), QString::fromStdString(error.message())};
}

std::mutex& injectionLock() {
    static std::mutex lock;
    return lock;
}
std::function<std::optional<QString>(const QString&)>& removalFailureInjection() {
    static std::function<std::optional<QString>(const QString&)> inject;
    return inject;
}
// Calls the injected function with the lock held, so that function must not call
// setRemovalFailureInjection: the mutex is not recursive.
std::optional<QString> injectedRemovalFailure(const fs::path& path) {
    const std::lock_guard guard(injectionLock());
    return removalFailureInjection() ? removalFailureInjection()(fromNative(path)) : std::nullopt;
}

// Works depth first, because remove deletes a folder only when it is empty. The deepest failure is
// recorded before its parents fail as "not empty", so first names the cause. A path already gone
// counts as erased.
void eraseInto(const fs::path& path, std::optional<FolderRemovalFailure>& first) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory && !first) first = failureOf(path, error);
        return;
    }
    if (fs::is_directory(status)) {
        fs::directory_iterator it(path, error);
        if (!error) {
            for (; it != fs::directory_iterator(); it.increment(error)) {
                eraseInto(it->path(), first);
                if (error) break;
            }
        }
        if (error && !first) first = failureOf(path, error);
    }
    if (const std::optional<QString> reason = injectedRemovalFailure(path)) {
        if (!first) first = FolderRemovalFailure{fromNative(path), *reason};
        return;
    }
    // A link, a file or a folder now empty; a link is never followed.
    if (!fs::remove(path, error) && error && error != std::errc::no_such_file_or_directory && !first)
        first = failureOf(path, error);
}

}  // namespace

void setRemovalFailureInjection(std::function<std::optional<QString>(const QString& path)> inject) {
    const std::lock_guard guard(injectionLock());
    removalFailureInjection() = std::move(inject);
}

bool isStorageTrashName(const QString& name) {
    for (const QString& folder : {plainModeFolderName, encryptedModeFolderName})
        if (name.startsWith(QLatin1Char('.') + folder + trashInfix)) return true;
    return false;
}

// Both fields stay empty when folder does not exist. folder must have no trailing slash, since
// QFileInfo::fileName() would then be empty.
TrashMoveResult moveFolderToTrash(const QString& folder) {
    const fs::path source = nativePath(folder);
    std::error_code error;
    (void)fs::symlink_status(source, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory) return {};
        return {std::nullopt, failureOf(source, error)};
    }
    const QFileInfo info(folder);
    // The same parent keeps the rename inside one directory, and the fresh UUID avoids a clash
    // with trash left earlier.
    const QString trash = QDir(info.absolutePath())
                              .filePath(QLatin1Char('.') + info.fileName() + trashInfix +
                                        QUuid::createUuid().toString(QUuid::WithoutBraces));
    fs::rename(source, nativePath(trash), error);
    if (error) return {std::nullopt, failureOf(source, error)};
    syncFolder(QFile::encodeName(info.absolutePath()));
    return {trash, std::nullopt};
}

std::optional<FolderRemovalFailure> eraseTree(const QString& path) {
    std::optional<FolderRemovalFailure> first;
    eraseInto(nativePath(path), first);
    return first;
}

// Syncing folder makes the marker's entry durable, and syncing the parent does the same for the
// folder's entry. The first failure ends the work and leaves in place what was already created.
std::optional<FolderRemovalFailure> createMarkedDestination(const QString& folder) {
    if (const int error = createPrivateFolders(QFile::encodeName(folder)))
        return FolderRemovalFailure{folder, QString::fromStdString(std::generic_category().message(error))};
    const QString marker = QDir(folder).filePath(modeSwitchMarkerFileName);
    if (const auto failure = writePrivateFileAtomically(QFile::encodeName(marker), QByteArray("switch\n")))
        return FolderRemovalFailure{marker, QString::fromStdString(std::generic_category().message(failure->error))};
    syncFolder(QFile::encodeName(folder));
    syncFolder(QFile::encodeName(QFileInfo(folder).absolutePath()));
    return std::nullopt;
}

std::optional<FolderRemovalFailure> removeSwitchMarker(const QString& folder) {
    const fs::path marker = nativePath(QDir(folder).filePath(modeSwitchMarkerFileName));
    std::error_code error;
    if (!fs::remove(marker, error) && error && error != std::errc::no_such_file_or_directory)
        return failureOf(marker, error);
    syncFolder(QFile::encodeName(folder));
    return std::nullopt;
}

// Only a regular file counts: a link with the marker's name gives false, and so does a status that
// cannot be read.
bool hasSwitchMarker(const QString& folder) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(nativePath(QDir(folder).filePath(modeSwitchMarkerFileName)), error));
}

// With storedMode plain and both folders marked, the plain side moves the encrypted folder to
// trash and drops its own marker; if that move succeeded, the encrypted side then finds no marker
// and is skipped. With no storedMode the comparison fails for both sides, so each marked folder is
// discarded.
StartupRecoveryReport recoverInterruptedModeSwitch(const QString& plainFolder, const QString& encryptedFolder,
                                                   std::optional<SecurityMode> storedMode) {
    StartupRecoveryReport report;
    const auto note = [&](const std::optional<FolderRemovalFailure>& failure) {
        if (failure && !report.failure) report.failure = failure;
    };
    // Renames before erasing, so a stop halfway leaves a trash name that the scan below finds at
    // the next start.
    const auto discard = [&](const QString& folder) {
        const TrashMoveResult moved = moveFolderToTrash(folder);
        note(moved.failure);
        if (moved.trashPath) {
            report.lines.append(QStringLiteral("Removing ") + folder);
            note(eraseTree(*moved.trashPath));
        }
    };

    struct Side {
        SecurityMode mode;
        QString folder;
        QString other;
    };
    const Side sides[] = {{SecurityMode::plain, plainFolder, encryptedFolder},
                          {SecurityMode::encrypted, encryptedFolder, plainFolder}};
    for (const Side& side : sides) {
        if (!hasSwitchMarker(side.folder)) continue;
        if (storedMode == side.mode) {
            // The switch committed: its source goes, then the marker.
            report.lines.append(QStringLiteral("Finishing committed switch into ") + side.folder);
            discard(side.other);
            // The marker goes last: after a stop before this point it is still there, and the next
            // start enters this branch again.
            note(removeSwitchMarker(side.folder));
        } else {
            report.lines.append(QStringLiteral("Discarding unfinished switch destination ") + side.folder);
            discard(side.folder);
        }
    }

    // Hidden is needed because trash names begin with a dot. The scan follows the loop above, so
    // trash whose erase has just failed gets a second try.
    const QDir parent = QFileInfo(plainFolder).absoluteDir();
    for (const QString& name :
         parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!isStorageTrashName(name)) continue;
        report.lines.append(QStringLiteral("Erasing ") + parent.filePath(name));
        note(eraseTree(parent.filePath(name)));
    }
    return report;
}

std::shared_ptr<ClipStoring> StoreCloseTracker::track(const QString& folder, std::shared_ptr<ClipStoring> store) {
    if (!store) return store;
    {
        const std::lock_guard guard(lock_);
        ++open_[folder];
    }
    ClipStoring* raw = store.get();
    return std::shared_ptr<ClipStoring>(
        raw, [self = shared_from_this(), folder, inner = std::move(store)](ClipStoring*) mutable {
            inner.reset();  // the store closes here, unless something else still holds it
            // Counted only after the reset, so a waiter does not wake before this reference is
            // gone. Two stores take the count from 2 to 1 to no entry at all, and that absence is
            // what waitUntilClosed tests.
            const std::lock_guard guard(self->lock_);
            if (--self->open_[folder] == 0) self->open_.erase(folder);
            self->closed_.notify_all();
        });
}

// The flag test and the store's keeping share one lock, so whichever of give and abandon comes
// second sees what the first did.
void StoreHandOff::give(std::shared_ptr<ClipStoring> store) {
    {
        const std::lock_guard guard(lock_);
        if (!abandoned_) {
            store_ = std::move(store);
            return;
        }
    }
    store.reset();  // closes here, outside the lock
}

std::shared_ptr<ClipStoring> StoreHandOff::take() {
    const std::lock_guard guard(lock_);
    return std::exchange(store_, nullptr);
}

void StoreHandOff::abandon() {
    std::shared_ptr<ClipStoring> kept;
    {
        const std::lock_guard guard(lock_);
        abandoned_ = true;
        kept = std::exchange(store_, nullptr);
    }
    // Moving kept into the task leaves no reference here, so this thread cannot be the one that
    // closes the store.
    if (kept) QThreadPool::globalInstance()->start([kept = std::move(kept)]() mutable { kept.reset(); });
}

// The condition is tested before any wait, so a folder without tracked stores gives true at once,
// even with a timeout of 0.
bool StoreCloseTracker::waitUntilClosed(const QString& folder, int timeoutMilliseconds) {
    std::unique_lock guard(lock_);
    return closed_.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds),
                            [&] { return open_.find(folder) == open_.end(); });
}

int StoreCloseTracker::openCount(const QString& folder) const {
    const std::lock_guard guard(lock_);
    const auto found = open_.find(folder);
    return found == open_.end() ? 0 : found->second;
}

TrashMoveResult moveClosedFolderToTrash(StoreCloseTracker& tracker, const QString& folder, int timeoutMilliseconds,
                                        const QString& busyReason) {
    if (!tracker.waitUntilClosed(folder, timeoutMilliseconds))
        return {std::nullopt, FolderRemovalFailure{folder, busyReason}};
    return moveFolderToTrash(folder);
}

}  // namespace kavra
