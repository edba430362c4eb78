#pragma once

// The two mode folders under the data root, as files: moving a folder aside
// to a hidden trash name, erasing trees without following symbolic links,
// the marker of an unfinished switch destination, and the start-up recovery
// that leaves exactly one mode behind after an interrupted switch.

#include "Models/SecurityMode.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

class ClipStoring;

// A path that could not be removed, and why (the system's description).
struct FolderRemovalFailure {
    QString path;
    QString reason;
    // "<path>: <reason>".
    QString description() const { return path + QStringLiteral(": ") + reason; }
};

// The mode folders' names under the data root.
inline const QString plainModeFolderName = QStringLiteral("KavraClipboardManagerPlain");
inline const QString encryptedModeFolderName = QStringLiteral("KavraClipboardManagerEncrypted");

// Marks a mode folder as the destination of a switch that has not committed.
inline const QString modeSwitchMarkerFileName = QStringLiteral(".kavra-switch-destination");

// Whether name is a trash name made by moveFolderToTrash for one of the mode
// folder names. Never true for a mode folder's own name. Pure.
bool isStorageTrashName(const QString& name);

// Renames folder to "." + its name + ".removing-" + a UUID in the same parent
// (one atomic rename) and syncs the parent. Returns the trash path; none when
// there was nothing to move. A symbolic link in place of the folder is moved
// as the link. Any thread except the GUI thread (it may wait on the disk).
struct TrashMoveResult {
    std::optional<QString> trashPath;
    std::optional<FolderRemovalFailure> failure;
};
TrashMoveResult moveFolderToTrash(const QString& folder);

// Removes path and everything below it; a symbolic link is removed as a link,
// never followed. Goes on past failures and returns the first one. Any thread.
std::optional<FolderRemovalFailure> eraseTree(const QString& path);

// Tests only: eraseTree leaves a path for which inject gives a reason, and
// reports that reason. Empty stops injecting. Any thread.
void setRemovalFailureInjection(std::function<std::optional<QString>(const QString& path)> inject);

// Creates folder (0700, with missing parents) holding the switch marker, then
// syncs the marker, the folder and its parent. Any thread.
std::optional<FolderRemovalFailure> createMarkedDestination(const QString& folder);
// Removes the marker and syncs the folder. Any thread.
std::optional<FolderRemovalFailure> removeSwitchMarker(const QString& folder);
bool hasSwitchMarker(const QString& folder);

// What the start-up recovery did, for the log. Paths only.
struct StartupRecoveryReport {
    QStringList lines;
    std::optional<FolderRemovalFailure> failure;
};

// Run before the stored mode is resolved. plainFolder and encryptedFolder are
// the mode folders (same parent); storedMode the "SecurityMode" preference,
// none when absent. Erases trash folders in the parent; a marked folder that
// is not the stored mode's goes to trash; a marked folder that is the stored
// mode's means the switch committed: the other folder goes to trash and the
// marker is removed. Nothing is removed merely because it exists.
StartupRecoveryReport recoverInterruptedModeSwitch(const QString& plainFolder, const QString& encryptedFolder,
                                                   std::optional<SecurityMode> storedMode);

// Knows, per mode folder, how many stores opened on it are still open, so
// that a folder is renamed or erased only once its stores have closed, and no
// store opens on a folder while an older one there is still open.
// Thread-safe. Held by shared_ptr: each wrapper keeps it alive.
class StoreCloseTracker : public std::enable_shared_from_this<StoreCloseTracker> {
public:
    // Wraps store: when the wrapper's last reference goes, the store is
    // released there and its close counted as finished.
    std::shared_ptr<ClipStoring> track(const QString& folder, std::shared_ptr<ClipStoring> store);
    // Blocks until every tracked store of folder has closed, at most timeout
    // milliseconds; false when one is still open. Never on a thread that holds
    // one of its references.
    bool waitUntilClosed(const QString& folder, int timeoutMilliseconds);
    int openCount(const QString& folder) const;

private:
    mutable std::mutex lock_;
    std::condition_variable closed_;
    std::map<QString, int> open_;
};

// A store opened off the GUI thread for the GUI thread to take. Once
// abandoned it keeps nothing: a store it holds, or is given later, is
// released off the GUI thread, so no folder wait ever needs the GUI thread to
// let go of it. Any thread.
class StoreHandOff {
public:
    // Keeps store for take(); after abandon() releases it on this thread.
    void give(std::shared_ptr<ClipStoring> store);
    // The store given, once; none before give() and after abandon().
    std::shared_ptr<ClipStoring> take();
    // A store kept is released on a pool thread.
    void abandon();

private:
    std::mutex lock_;
    std::shared_ptr<ClipStoring> store_;
    bool abandoned_ = false;
};

// Waits until every tracked store of folder has closed (at most
// timeoutMilliseconds), then moves folder to trash as moveFolderToTrash does.
// A store still open moves nothing and fails with busyReason. Never on the GUI
// thread.
TrashMoveResult moveClosedFolderToTrash(StoreCloseTracker& tracker, const QString& folder, int timeoutMilliseconds,
                                        const QString& busyReason);

}  // namespace kavra
