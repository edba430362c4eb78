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

// Makes a rename or unlink in folder durable; failures are ignored (the entry
// is already in place).
void syncFolder(const QByteArray& folder);

// Creates path and its missing parents, each 0700 whatever the umask: the
// history holds whatever users copy, so no one else may list it. Existing
// folders are left as they are. Throws std::filesystem::filesystem_error
// naming the folder that could not be made (ENOTDIR when a file is in the way).
void createPrivateDirectories(const QString& path);

}  // namespace kavra
