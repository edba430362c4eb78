#include "Platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kavra {
namespace {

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

}  // namespace

int createPrivateFolders(const QByteArray& folder) {
    QByteArray path = folder;
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = createPrivateFolders(path.left(slash))) return error;
    }
    if (::mkdir(path.constData(), 0700) == 0) return 0;
    const int error = errno;
    if (error == EEXIST) return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return error;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<PrivateFileWriteFailure> writePrivateFileAtomically(const QByteArray& path, const QByteArray& bytes,
                                                                  const std::function<void()>& beforeReplace) {
    using Step = PrivateFileWriteFailure::Step;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash);
    const QByteArray name = slash < 0 ? path : path.mid(slash + 1);

    // mkostemp creates the file 0600, so the bytes are never readable by others;
    // fchmod keeps it so whatever the umask.
    QByteArray temporary = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return PrivateFileWriteFailure{Step::create, errno};
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.constData());
        return PrivateFileWriteFailure{Step::write, error};
    }
    if (beforeReplace) beforeReplace();
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return PrivateFileWriteFailure{Step::replace, error};
    }
    syncFolder(folder);
    return std::nullopt;
}

void createPrivateDirectories(const QString& path) {
    if (const int error = createPrivateFolders(QFile::encodeName(QFileInfo(path).absoluteFilePath())))
        throw std::filesystem::filesystem_error("Failed to create folder",
                                                std::filesystem::path(QFile::encodeName(path).toStdString()),
                                                std::error_code(error, std::generic_category()));
}

}  // namespace kavra
