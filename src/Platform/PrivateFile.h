#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kavra {

// Where an atomic private write stopped, and the errno it stopped with.
struct PrivateFileWriteFailure {
    enum class Step { create, write, replace };
    Step step;
    int error;

    // "Could not create the file: " (write, replace) + the errno's text.
    QString message() const;
};

// When a private write reaches the disk.
enum class PrivateFileSync {
    // The file is synced before its rename and its folder after it.
    onCommit,
    // Neither: the caller makes many new files durable at once with
    // syncWrittenFiles, before anything durable refers to them. A killed
    // process still leaves the old file or the whole new one; only a power
    // loss before that sync can lose the new one.
    byCaller,
};

// A private file written piece by piece: the bytes go into a new temporary
// file (created O_EXCL|O_NOFOLLOW, 0600 whatever the umask) that commit()
// syncs and renames onto the target, replacing whatever is there (a symbolic
// link is replaced, never followed), then syncs the folder (both syncs only
// for PrivateFileSync::onCommit). Until then the target is untouched; the
// temporary file is removed on every way out but a commit (also when the
// writer is dropped). One thread at a time.
class PrivateFileStreamWriter {
public:
    // Native paths; the temporary one must be in the target's folder.
    PrivateFileStreamWriter(QByteArray targetPath, QByteArray temporaryPath,
                            PrivateFileSync sync = PrivateFileSync::onCommit);
    ~PrivateFileStreamWriter();
    PrivateFileStreamWriter(const PrivateFileStreamWriter&) = delete;
    PrivateFileStreamWriter& operator=(const PrivateFileStreamWriter&) = delete;

    // Creates the temporary file; create step on failure (EEXIST when a
    // file of that name is there).
    std::optional<PrivateFileWriteFailure> open();
    // Buffered; a failure may surface at a later write or at commit.
    std::optional<PrivateFileWriteFailure> write(QByteArrayView bytes);
    // Flushes, syncs and closes; beforeReplace (tests) runs just before the
    // rename. On failure the temporary file is removed.
    std::optional<PrivateFileWriteFailure> commit(const std::function<void()>& beforeReplace = {});
    // Closes and removes the temporary file now (as the destructor does).
    void discard();

    const QByteArray& temporaryPath() const { return temporaryPath_; }

private:
    std::optional<PrivateFileWriteFailure> flush();

    QByteArray targetPath_;
    QByteArray temporaryPath_;
    QByteArray buffer_;
    PrivateFileSync sync_;
    int fd_ = -1;
    bool created_ = false;
};

// Replaces the file at path (a native path) with bytes so that a crash leaves
// the old contents or the new ones, never a part: a temporary file
// "<folder>/.<name>.XXXXXX" (random letters) is written through a
// PrivateFileStreamWriter, synced and renamed over
// path, then the folder entry is synced (both syncs left to the caller with
// PrivateFileSync::byCaller). beforeReplace, when given, runs just before the
// rename (tests use it to stop there). On failure the temporary file is
// removed and the failing step is returned; none on success. Thread-safe
// (distinct paths).
std::optional<PrivateFileWriteFailure> writePrivateFileAtomically(const QByteArray& path, const QByteArray& bytes,
                                                                  const std::function<void()>& beforeReplace = {},
                                                                  PrivateFileSync sync = PrivateFileSync::onCommit);

// Makes files written with PrivateFileSync::byCaller durable: each file's
// data and then each of their folders once. Writeback of the whole set is
// started before the first wait, so the disk sees one batch. Symbolic links
// are not followed. 0, or the errno of the first failure (every file is
// still tried). Thread-safe.
int syncWrittenFiles(const std::vector<QByteArray>& paths);

// Creates folder (a native path) and each of its missing parents 0700, so no
// one else may list what we keep there; a mode the umask narrows further stays
// narrower. Folders that exist already are left exactly as they are, modes
// included: they may be shared ones. Returns 0, or the errno of the first
// failure (ENOTDIR when something other than a folder is in the way).
// Thread-safe.
int createPrivateFolders(const QByteArray& folder);

// Why a file could not be read: an open or read that failed (with its errno)
// or a file that is not a regular file.
struct FileReadFailure {
    enum class Step { open, notRegularFile, read };
    Step step;
    int error = 0;

    QString message() const;
};

// A regular file opened for reading. A FIFO, a device or a folder is refused
// at once, without waiting for a writer. One thread at a time.
class RegularFileReader {
public:
    explicit RegularFileReader(QByteArray path);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    std::optional<FileReadFailure> open();
    // Up to `count` bytes appended to out; 0 appended at the end of the file.
    std::optional<FileReadFailure> read(qsizetype count, QByteArray& out);
    // The size the file had when opened.
    qint64 size() const { return size_; }

private:
    QByteArray path_;
    int fd_ = -1;
    qint64 size_ = 0;
};

// Makes a rename or unlink in folder durable; failures are ignored (the entry
// is already in place).
void syncFolder(const QByteArray& folder);

// createPrivateFolders for a Qt path, throwing std::filesystem::filesystem_error
// naming the folder that could not be made (ENOTDIR when a file is in the way).
void createPrivateDirectories(const QString& path);

}  // namespace kavra
