/*
 * Writes files that only their owner may use, and reads regular files back, through POSIX calls
 * whose errno travels in small failure structs. Written bytes gather in a buffer, pass through
 * flush() into a temporary file and reach the target by the rename in commit(); a failed write,
 * sync, close or rename goes through discard(), which drops descriptor, file and buffer together.
 * A stream writer therefore needs open(), then its writes, then one commit().
 * writePrivateFileAtomically() runs that sequence for a whole byte array, and syncWrittenFiles()
 * later does the syncs a byCaller writer left out.
 */
#include "Platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kavra {
namespace {

// write(2) may take fewer bytes than it is given, so the loop goes on with the rest: of 10 bytes
// with 4 taken, the next call gets data + 4 and size 6. After false, errno is still that of the
// failed write, and the callers read it.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x". The root needs its own case
    // because left(0) would be empty.
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

}  // namespace

int createPrivateFolders(const QByteArray& folder) {
    // With trailing slashes gone, the last slash found below separates the folder from its parent.
    // The size check keeps "/" whole.
    QByteArray path = folder;
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    struct stat info {};
    // stat follows links, so a link to a folder counts as that folder. After a failed stat the
    // code goes on to mkdir, whose errno tells the caller more.
    if (::stat(path.constData(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = path.lastIndexOf('/');
    // "a" and "/a" have no parent to make, which ends the recursion. For "/x/y/z" with only "/x"
    // there, the inner call makes "/x/y" before this one makes "z".
    if (slash > 0) {
        if (const int error = createPrivateFolders(path.left(slash))) return error;
    }
    if (::mkdir(path.constData(), 0700) == 0) return 0;
    const int error = errno;
    // Another process may have made the folder since the stat above, which is as good as making it
    // here. A dangling link also gives EEXIST, but the second stat fails on it and the result is
    // ENOTDIR.
    if (error == EEXIST) return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return error;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString PrivateFileWriteFailure::message() const {
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    switch (step) {
        case Step::create: return QStringLiteral("Could not create the file: %1").arg(reason);
        case Step::write: return QStringLiteral("Could not write the file: %1").arg(reason);
        case Step::replace: return QStringLiteral("Could not replace the file: %1").arg(reason);
    }
    // Reached only when step holds none of the named values; without a default case the compiler
    // can warn about a step added later.
    return reason;
}

PrivateFileStreamWriter::PrivateFileStreamWriter(QByteArray targetPath, QByteArray temporaryPath, PrivateFileSync sync)
    : targetPath_(std::move(targetPath)), temporaryPath_(std::move(temporaryPath)), sync_(sync) {}

PrivateFileStreamWriter::~PrivateFileStreamWriter() { discard(); }

// Each part resets its own state, so a second call, such as the destructor's after a failure, does
// nothing. The writer can't be written to afterwards unless open() succeeds again.
void PrivateFileStreamWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (created_) ::unlink(temporaryPath_.constData());
    created_ = false;
    buffer_.clear();
}

std::optional<PrivateFileWriteFailure> PrivateFileStreamWriter::open() {
    using Step = PrivateFileWriteFailure::Step;
    fd_ = ::open(temporaryPath_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return PrivateFileWriteFailure{Step::create, errno};
    // Set only once O_EXCL has shown that the file is new and ours. After EEXIST it stays false,
    // so discard() leaves the other file of that name alone.
    created_ = true;
    // The umask may only narrow 0600; fchmod keeps it exactly so.
    if (::fchmod(fd_, 0600) != 0) {
        // Saved first, because close and unlink inside discard() may overwrite errno. The failure
        // paths below keep the same order.
        const int error = errno;
        discard();
        return PrivateFileWriteFailure{Step::create, error};
    }
    return std::nullopt;
}

std::optional<PrivateFileWriteFailure> PrivateFileStreamWriter::flush() {
    // An empty buffer succeeds even without a descriptor, which is why commit() checks fd_ itself
    // after flushing.
    if (buffer_.isEmpty()) return std::nullopt;
    if (fd_ < 0 || !writeAll(fd_, buffer_.constData(), static_cast<std::size_t>(buffer_.size()))) {
        const int error = fd_ < 0 ? EBADF : errno;
        discard();
        return PrivateFileWriteFailure{PrivateFileWriteFailure::Step::write, error};
    }
    buffer_.resize(0);  // keeps the allocation: a new one each time costs its page faults again
    return std::nullopt;
}

std::optional<PrivateFileWriteFailure> PrivateFileStreamWriter::write(QByteArrayView bytes) {
    constexpr qsizetype kBufferSize = 256 * 1024;
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    if (fd_ < 0) return PrivateFileWriteFailure{PrivateFileWriteFailure::Step::write, EBADF};
    // Held bytes go out first, so the order is kept. With 200 KiB held, a 100 KiB piece causes a
    // flush and is then buffered, while a 300 KiB piece goes straight to the file without a copy.
    // The buffer thus never outgrows its reservation.
    if (buffer_.size() + bytes.size() > kBufferSize) {
        if (auto failure = flush()) return failure;
        if (bytes.size() >= kBufferSize) {
            if (!writeAll(fd_, bytes.data(), static_cast<std::size_t>(bytes.size()))) {
                const int error = errno;
                discard();
                return PrivateFileWriteFailure{PrivateFileWriteFailure::Step::write, error};
            }
            return std::nullopt;
        }
    }
    buffer_.append(bytes);
    return std::nullopt;
}

std::optional<PrivateFileWriteFailure> PrivateFileStreamWriter::commit(const std::function<void()>& beforeReplace) {
    using Step = PrivateFileWriteFailure::Step;
    if (auto failure = flush()) return failure;
    if (fd_ < 0) return PrivateFileWriteFailure{Step::write, EBADF};
    // The data must be on disk before the rename is; otherwise a power loss could leave the
    // target's name on a file with missing contents.
    if (sync_ == PrivateFileSync::onCommit && ::fsync(fd_) != 0) {
        const int error = errno;
        discard();
        return PrivateFileWriteFailure{Step::write, error};
    }
    // The descriptor is given up before the close: Linux releases the number even when close
    // reports an error, and another thread may already have it when discard() runs. created_ is
    // still set, so the temporary file is removed all the same.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        discard();
        return PrivateFileWriteFailure{Step::write, error};
    }
    // If the callback throws, created_ is still set and the destructor removes the temporary file.
    if (beforeReplace) beforeReplace();
    // rename(2) replaces a symbolic link at the target itself, never its target.
    if (::rename(temporaryPath_.constData(), targetPath_.constData()) != 0) {
        const int error = errno;
        discard();
        return PrivateFileWriteFailure{Step::replace, error};
    }
    // The temporary name is gone after the rename, so discard() must not unlink whatever may take
    // that name later.
    created_ = false;
    if (sync_ == PrivateFileSync::onCommit) syncFolder(folderOf(targetPath_));
    return std::nullopt;
}

std::optional<PrivateFileWriteFailure> writePrivateFileAtomically(const QByteArray& path, const QByteArray& bytes,
                                                                  const std::function<void()>& beforeReplace,
                                                                  PrivateFileSync sync) {
    const qsizetype slash = path.lastIndexOf('/');
    // Unlike folderOf(), this leaves the root as an empty string, since a slash is added below:
    // "/a" becomes "/.a." plus the suffix.
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash);
    const QByteArray name = slash < 0 ? path : path.mid(slash + 1);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0;; ++attempt) {
        QByteArray suffix(6, Qt::Uninitialized);
        // sizeof counts the closing zero of the string, so 63 - 1 gives bounded(62), an index from
        // 0 to 61.
        for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        PrivateFileStreamWriter writer(path, folder + "/." + name + "." + suffix, sync);
        if (auto failure = writer.open()) {
            // Only a taken name is worth another try with new letters. Attempts 0 to 99 may go on,
            // so the 101st collision is returned to the caller.
            if (failure->error == EEXIST && attempt < 100) continue;
            return failure;
        }
        // Leaving here destroys the writer, and with it the temporary file.
        if (auto failure = writer.write(bytes)) return failure;
        return writer.commit(beforeReplace);
    }
}

int syncWrittenFiles(const std::vector<QByteArray>& paths) {
    // A bounded number of descriptors at a time: an import may list thousands.
    constexpr std::size_t kOpenAtOnce = 128;
    int firstError = 0;
    const auto fail = [&firstError](int error) {
        if (firstError == 0) firstError = error;
    };
    std::vector<QByteArray> folders;
    // 300 paths are handled as 0 to 127, 128 to 255 and 256 to 299, and each batch closes its
    // descriptors before the next one opens any.
    for (std::size_t start = 0; start < paths.size(); start += kOpenAtOnce) {
        const std::size_t end = std::min(paths.size(), start + kOpenAtOnce);
        std::vector<int> open;
        open.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) {
            // Reading rights are enough for fsync. A symbolic link fails here with an error that
            // is recorded, and the loop goes on.
            const int fd = ::open(paths[i].constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                fail(errno);
                continue;
            }
            // Starts the writeback without waiting, so the waits below overlap.
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            open.push_back(fd);
            QByteArray folder = folderOf(paths[i]);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(std::move(folder));
        }
        for (const int fd : open) {
            if (::fsync(fd) != 0) fail(errno);
            ::close(fd);
        }
    }
    // Folders come after all the files, so an entry is not forced to disk ahead of its data.
    // Errors count here, whereas syncFolder() drops them.
    for (const QByteArray& folder : folders) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            fail(errno);
            continue;
        }
        if (::fsync(fd) != 0) fail(errno);
        ::close(fd);
    }
    return firstError;
}

QString FileReadFailure::message() const {
    switch (step) {
        case Step::notRegularFile: return QStringLiteral("The file could not be read: it is not a regular file.");
        case Step::open:
        case Step::read: break;
    }
    return QStringLiteral("The file could not be read: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
}

RegularFileReader::RegularFileReader(QByteArray path) : path_(std::move(path)) {}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<FileReadFailure> RegularFileReader::open() {
    using Step = FileReadFailure::Step;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    fd_ = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return FileReadFailure{Step::open, errno};
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return FileReadFailure{Step::open, errno};
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        // Marks the reader as closed: read() then answers EBADF and the destructor does not close
        // the number twice.
        fd_ = -1;
        return FileReadFailure{Step::notRegularFile, 0};
    }
    size_ = info.st_size;
    // The flag was needed only for the open, so it is taken off again; a failure to do so is
    // ignored.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return std::nullopt;
}

std::optional<FileReadFailure> RegularFileReader::read(qsizetype count, QByteArray& out) {
    if (fd_ < 0) return FileReadFailure{FileReadFailure::Step::read, EBADF};
    const qsizetype start = out.size();
    // Room for the whole count is made first and trimmed to what arrived: with 10 bytes in out and
    // a count of 100, a read of 30 goes from 110 to 40. At the end of the file out returns to its
    // old size without a failure, and on an error it does too.
    out.resize(start + count);
    for (;;) {
        const ssize_t got = ::read(fd_, out.data() + start, static_cast<std::size_t>(count));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            out.resize(start);
            return FileReadFailure{FileReadFailure::Step::read, error};
        }
        out.resize(start + got);
        return std::nullopt;
    }
}

void createPrivateDirectories(const QString& path) {
    // The path is made absolute first, so a relative one is resolved against the current folder;
    // the exception names it as the caller gave it.
    if (const int error = createPrivateFolders(QFile::encodeName(QFileInfo(path).absoluteFilePath())))
        throw std::filesystem::filesystem_error("Failed to create folder",
                                                std::filesystem::path(QFile::encodeName(path).toStdString()),
                                                std::error_code(error, std::generic_category()));
}

}  // namespace kavra
