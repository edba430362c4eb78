/*
 * Keeps each secret as a file of its own, in a folder per service with one file per account. Every
 * operation takes the same path: it refuses an empty base folder, turns service and account into
 * encoded file names, makes its file system calls and translates a failing errno into a store
 * status. Nothing is cached, so each call sees what is on disk at that moment. Reading and the
 * status query accept regular files only and do not follow a link in the item's place.
 */
#include "Platform/Linux/FileSecretStore.h"

#include "Platform/PrivateFile.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstdlib>

namespace kavra {
namespace {

// The encoded name never starts with "." (temporary files do) and never
// contains "/", so names cannot collide with temporary files or leave the folder.
std::optional<QByteArray> encodeName(const QString& name) {
    // An empty name would make the item's path end at its folder instead of a file.
    if (name.isEmpty()) return std::nullopt;
    // "%" is itself encoded, so different names stay different: "a/b" becomes "a%2Fb", while a
    // literal "a%2Fb" becomes "a%252Fb". Dots are left alone by this call, hence the next line,
    // which turns ".." into "%2E.".
    QByteArray encoded = name.toUtf8().toPercentEncoding();
    if (encoded.startsWith('.')) encoded.replace(0, 1, "%2E");
    return encoded;
}

// The paths are held as bytes, ready for the POSIX calls.
struct ItemPath {
    QByteArray serviceFolder;
    QByteArray file;
    QByteArray fileName;
};

std::optional<ItemPath> itemPath(const QString& folder, const QString& service, const QString& account) {
    const auto serviceName = encodeName(service);
    const auto accountName = encodeName(account);
    if (!serviceName || !accountName) return std::nullopt;
    ItemPath path;
    path.serviceFolder = QFile::encodeName(folder) + '/' + *serviceName;
    path.file = path.serviceFolder + '/' + *accountName;
    path.fileName = *accountName;
    return path;
}

// ENOTDIR counts as not found because no item can exist below something that is not a folder. A
// used-up quota is reported like a full disk.
std::int32_t statusForErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return SecretStoreStatus::itemNotFound;
        case ENOSPC:
        case EDQUOT: return SecretStoreStatus::diskFull;
        case EACCES:
        case EPERM:
        case EROFS: return SecretStoreStatus::writePermission;
        default: return SecretStoreStatus::ioError;
    }
}

}  // namespace

QString FileSecretStore::defaultFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return data + QStringLiteral("/KavraClipboardManagerSecrets");
}

FileSecretStore::FileSecretStore(QString folder) : folder_(std::move(folder)) {}

std::int32_t FileSecretStore::write(const QString& service, const QString& account, const QByteArray& data) {
    // With an empty folder the path would start at the root, as "/service/account".
    if (folder_.isEmpty()) return SecretStoreStatus::notAvailable;
    const auto path = itemPath(folder_, service, account);
    if (!path) return SecretStoreStatus::invalidParameter;
    // Zero means the folders are there; any other value is the errno. They must exist before the
    // file can be written into them.
    if (const int error = createPrivateFolders(path->serviceFolder)) return statusForErrno(error);

    if (const auto failure = writePrivateFileAtomically(path->file, data, beforeReplace_)) {
        return statusForErrno(failure->error);
    }
    return SecretStoreStatus::success;
}

SecretReadResult FileSecretStore::read(const QString& service, const QString& account) const {
    if (folder_.isEmpty()) return {SecretStoreStatus::notAvailable, {}};
    const auto path = itemPath(folder_, service, account);
    if (!path) return {SecretStoreStatus::invalidParameter, {}};
    // O_NOFOLLOW makes open fail when the item is a symbolic link, which ends as ioError;
    // O_CLOEXEC keeps the descriptor from programs this process starts.
    const int fd = ::open(path->file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {statusForErrno(errno), {}};
    SecretReadResult result{SecretStoreStatus::success, {}};
    struct stat info {};
    // Checked on the open descriptor, so it concerns the very file read below. A folder can be
    // opened read-only too and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {SecretStoreStatus::ioError, {}};
    }
    char buffer[4096];
    for (;;) {
        // A read may return less than asked, so only zero ends the loop: 10000 bytes can come as
        // 4096, 4096 and 1808. An empty file is a success with empty data.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            // Replaces the whole result, so that no partly read secret is returned; break still
            // reaches the close.
            result = {SecretStoreStatus::ioError, {}};
            break;
        }
        if (count == 0) break;
        result.data.append(buffer, count);
    }
    ::close(fd);
    return result;
}

std::int32_t FileSecretStore::itemStatus(const QString& service, const QString& account) const {
    if (folder_.isEmpty()) return SecretStoreStatus::notAvailable;
    const auto path = itemPath(folder_, service, account);
    if (!path) return SecretStoreStatus::invalidParameter;
    struct stat info {};
    // The file is not opened, so an item this process may not read can still report success here.
    if (::lstat(path->file.constData(), &info) != 0) return statusForErrno(errno);
    return S_ISREG(info.st_mode) ? SecretStoreStatus::success : SecretStoreStatus::ioError;
}

std::int32_t FileSecretStore::remove(const QString& service, const QString& account) {
    if (folder_.isEmpty()) return SecretStoreStatus::notAvailable;
    const auto path = itemPath(folder_, service, account);
    if (!path) return SecretStoreStatus::invalidParameter;
    if (::unlink(path->file.constData()) != 0) return statusForErrno(errno);
    // The removal changes the folder, not the file, so the folder is what gets synced. The service
    // folder stays, even when empty.
    syncFolder(path->serviceFolder);
    return SecretStoreStatus::success;
}

}  // namespace kavra
