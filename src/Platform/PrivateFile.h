#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kavra {

// Where an atomic private write stopped, and the errno it stopped with.
struct PrivateFileWriteFailure {
    enum class Step { create, write, replace };
    Step step;
    int error;
};

// Replaces the file at path (a native path) with bytes so that a crash leaves
// the old contents or the new ones, never a part: a temporary file
// "<folder>/.<name>.XXXXXX" created 0600 is written, synced and renamed over
// path, then the folder entry is synced. beforeReplace, when given, runs just
// before the rename (tests use it to stop there). On failure the temporary
// file is removed and the failing step is returned; none on success.
// Thread-safe (distinct paths).
std::optional<PrivateFileWriteFailure> writePrivateFileAtomically(const QByteArray& path, const QByteArray& bytes,
                                                                  const std::function<void()>& beforeReplace = {});

// Creates folder (a native path) and each of its missing parents 0700, so no
// one else may list what we keep there; a mode the umask narrows further stays
// narrower. Folders that exist already are left exactly as they are, modes
// included: they may be shared ones. Returns 0, or the errno of the first
// failure (ENOTDIR when something other than a folder is in the way).
// Thread-safe.
int createPrivateFolders(const QByteArray& folder);

// Makes a rename or unlink in folder durable; failures are ignored (the entry
// is already in place).
void syncFolder(const QByteArray& folder);

// createPrivateFolders for a Qt path, throwing std::filesystem::filesystem_error
// naming the folder that could not be made (ENOTDIR when a file is in the way).
void createPrivateDirectories(const QString& path);

}  // namespace kavra
