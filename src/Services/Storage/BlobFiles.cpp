// Blob file names, the check of names read back from the database, and the
// atomic private writes of image and thumbnail files.
#include "Services/Storage/BlobFiles.h"

#include "Platform/PayloadBuffer.h"
#include "Platform/PrivateFile.h"
#include "Services/Security/EncryptionManaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kavra {

namespace {

const QString kPrefix = QStringLiteral("content_");
const QString kThumbnailSuffix = QStringLiteral(".thumb.png");

[[noreturn]] void throwFileError(const char* what, const QByteArray& path, int error) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path.toStdString()),
                                            std::error_code(error, std::generic_category()));
}

}  // namespace

QString imageBlobFileName(qint64 contentId, const QString& extension) {
    return kPrefix + QString::number(contentId) + u'.' + extension;
}

QString thumbnailBlobFileName(qint64 contentId) { return kPrefix + QString::number(contentId) + kThumbnailSuffix; }

bool isValidBlobFileName(const QString& name) {
    static const QString suffixes[] = {
        QStringLiteral(".png"),  QStringLiteral(".jpg"), QStringLiteral(".gif"), QStringLiteral(".webp"),
        QStringLiteral(".tiff"), QStringLiteral(".bin"), kThumbnailSuffix,
    };
    if (!name.startsWith(kPrefix)) return false;
    qsizetype end = kPrefix.size();
    while (end < name.size() && name[end] >= u'0' && name[end] <= u'9') ++end;
    if (end == kPrefix.size()) return false;
    const QStringView rest = QStringView(name).mid(end);
    for (const QString& suffix : suffixes) {
        if (rest == suffix) return true;
    }
    return false;
}

std::optional<QString> blobFilePath(const QString& blobsDir, const QString& name) {
    if (!isValidBlobFileName(name)) return std::nullopt;
    return QDir(blobsDir).filePath(name);
}

void writeBlobFileAtomically(const QString& blobsDir, const QString& name, const QByteArray& bytes,
                             PrivateFileSync sync, const std::function<void()>& beforeReplace) {
    const auto path = blobFilePath(blobsDir, name);
    if (!path) throwFileError("Invalid blob file name", QFile::encodeName(name), EINVAL);
    const QByteArray target = QFile::encodeName(*path);

    const auto failure = writePrivateFileAtomically(target, bytes, beforeReplace, sync);
    if (!failure) return;
    switch (failure->step) {
        case PrivateFileWriteFailure::Step::create:
            throwFileError("Failed to create blob file", target, failure->error);
        case PrivateFileWriteFailure::Step::write: throwFileError("Failed to write blob file", target, failure->error);
        case PrivateFileWriteFailure::Step::replace:
            throwFileError("Failed to replace blob file", target, failure->error);
    }
}

std::optional<qint64> blobFileContentId(const QString& name) {
    if (!isValidBlobFileName(name)) return std::nullopt;
    bool ok = false;
    const qint64 id = name.mid(8, name.indexOf(QLatin1Char('.')) - 8).toLongLong(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

namespace {

// "." + a valid blob name + "." + the six characters mkostemp put in.
bool isBlobTemporaryFileName(const QString& name) {
    if (!name.startsWith(QLatin1Char('.')) || name.size() < 9 || name[name.size() - 7] != QLatin1Char('.'))
        return false;
    return isValidBlobFileName(name.mid(1, name.size() - 8));
}

}  // namespace

namespace {

struct BlobFolderUsers {
    std::mutex mutex;
    QHash<QString, int> count;  // by the folder's absolute, clean path
};

BlobFolderUsers& blobFolderUsers() {
    static BlobFolderUsers users;
    return users;
}

}  // namespace

BlobFolderUse::BlobFolderUse(const QString& blobsDir) : folder_(QDir::cleanPath(QFileInfo(blobsDir).absoluteFilePath())) {
    BlobFolderUsers& users = blobFolderUsers();
    const std::lock_guard lock(users.mutex);
    ++users.count[folder_];
}

BlobFolderUse::~BlobFolderUse() {
    BlobFolderUsers& users = blobFolderUsers();
    const std::lock_guard lock(users.mutex);
    if (--users.count[folder_] <= 0) users.count.remove(folder_);
}

std::unique_lock<std::mutex> BlobFolderUse::alone() const {
    BlobFolderUsers& users = blobFolderUsers();
    std::unique_lock lock(users.mutex);
    if (users.count.value(folder_) > 1) lock.unlock();
    return lock;
}

OrphanedBlobSweep::OrphanedBlobSweep(const QString& blobsDir)
    : blobsDir_(blobsDir), dir_(::opendir(QFile::encodeName(blobsDir).constData())) {}

OrphanedBlobSweep::~OrphanedBlobSweep() {
    if (dir_) ::closedir(dir_);
}

bool OrphanedBlobSweep::step(qsizetype count, const std::function<bool(qint64 contentId)>& isStored) {
    // readdir a step at a time, not QDir: listing a large folder at once (and
    // stating every entry) took tens of milliseconds that other store calls
    // waited for.
    const QDir folder(blobsDir_);
    while (dir_ && count > 0) {
        errno = 0;
        const dirent* entry = ::readdir(dir_);
        if (!entry) {
            if (errno != 0) qWarning("Blob sweep stopped: %s", std::strerror(errno));
            ::closedir(dir_);
            dir_ = nullptr;
            break;
        }
        const QByteArray nativeName(entry->d_name);
        if (nativeName == "." || nativeName == ".." || entry->d_type == DT_DIR) continue;
        --count;
        if (entry->d_type != DT_REG) {
            // A link or an unknown type: a folder it leads to is never swept.
            struct stat status {};
            if (::fstatat(::dirfd(dir_), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode)) continue;
        }
        const QString name = QFile::decodeName(nativeName);
        bool orphaned = isBlobTemporaryFileName(name);
        if (!orphaned) {
            const std::optional<qint64> id = blobFileContentId(name);
            orphaned = id && !isStored(*id);
        }
        if (!orphaned) continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // unlink removes a link itself, never what it points at.
        if (::unlink(path.constData()) == 0)
            ++removed_;
        else if (errno != ENOENT)  // gone meanwhile: its delete removed it
            qWarning("Failed to remove orphaned blob file %s: %s", path.constData(), std::strerror(errno));
    }
    return dir_ != nullptr;
}

namespace {

// Past this a file is read as it comes: its size is no promise (a sparse
// file), and room made resident is memory taken at once.
constexpr qint64 kLargestResidentRead = qint64(256) << 20;

// All of an open file, read into room made resident at once: a large file
// read into fresh pages faulted in one by one took longer than the read.
std::optional<QByteArray> readWhole(QFile& file) {
    const qint64 size = file.size();
    QByteArray bytes = size <= kLargestResidentRead ? residentPayload(size) : QByteArray();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 read = file.read(bytes.data() + done, bytes.size() - done);
        if (read < 0) return std::nullopt;
        if (read == 0) break;  // shorter than it was a moment ago
        done += read;
    }
    bytes.truncate(done);
    bytes += file.readAll();  // what was added since
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<QByteArray> readBlobFile(const QString& blobsDir, const QString& name) {
    const auto path = blobFilePath(blobsDir, name);
    if (!path) return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return readWhole(file);
}

std::optional<QByteArray> readRegularFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return readWhole(file);
}

QByteArray unsealedOrAsRead(const QByteArray& bytes, const EncryptionManaging* vault) {
    if (!vault) return bytes;
    try {
        return vault->decryptData(bytes);
    } catch (...) {
        return bytes;
    }
}

std::optional<QByteArray> readSealedFile(const QString& path, const EncryptionManaging* vault) {
    std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    return unsealedOrAsRead(*bytes, vault);
}

}  // namespace kavra
