#pragma once

#include "Platform/PrivateFile.h"

#include <QByteArray>
#include <QString>

#include <dirent.h>

#include <functional>
#include <mutex>
#include <optional>

namespace kavra {

class EncryptionManaging;

// The files of image contents in the store's blob folder: "content_<id>.<ext>"
// for the image and "content_<id>.thumb.png" for its thumbnail, directly in
// the folder. Names read back from the database are joined to the folder only
// when they have exactly this form, so a crafted database can never point the
// store at a file elsewhere. Every function is pure or touches only the named
// file, and may run on any thread.

// "content_" + contentId in decimal + "." + extension. contentId is a content
// row's id (positive); extension one of imageFileExtension's results.
QString imageBlobFileName(qint64 contentId, const QString& extension);

// "content_" + contentId in decimal + ".thumb.png".
QString thumbnailBlobFileName(qint64 contentId);

// True only for "content_", one or more ASCII digits and then exactly one of
// ".png", ".jpg", ".gif", ".webp", ".tiff", ".bin" or ".thumb.png". Anything
// else (folders, "..", absolute paths, other cases or endings) is false.
bool isValidBlobFileName(const QString& name);

// The path of name inside blobsDir; none when name is not a valid blob file
// name (the caller logs and skips it).
std::optional<QString> blobFilePath(const QString& blobsDir, const QString& name);

// Replaces blobsDir/name with bytes: a temporary file created 0600 in the same
// folder is written, synced and renamed over the name, so readers see the old
// file or the whole new one. With PrivateFileSync::byCaller the syncs are left
// to the caller (syncWrittenFiles before the commit that records the file).
// beforeReplace (tests) runs just before the rename.
// On failure the temporary file is removed and
// std::filesystem::filesystem_error is thrown (EINVAL for an invalid name).
// Does not create blobsDir.
void writeBlobFileAtomically(const QString& blobsDir, const QString& name, const QByteArray& bytes,
                             PrivateFileSync sync = PrivateFileSync::onCommit,
                             const std::function<void()>& beforeReplace = {});

// The content id named by a valid blob file name; none for any other name.
std::optional<qint64> blobFileContentId(const QString& name);

// Removes what a crash can leave in blobsDir: the temporary files of
// writeBlobFileAtomically, and valid blob files whose content isStored says
// is gone (written before a transaction that never committed, or not yet
// removed after a delete that did). Nothing else is touched; failures are
// logged and skipped. It works in steps, so that other work of the folder's
// store can run between them: each step reads and looks at the folder's next
// entries. A step must not run while a write to the folder is in progress; a
// file removed meanwhile is skipped quietly. Not copyable.
class OrphanedBlobSweep {
public:
    explicit OrphanedBlobSweep(const QString& blobsDir);
    ~OrphanedBlobSweep();
    OrphanedBlobSweep(const OrphanedBlobSweep&) = delete;
    OrphanedBlobSweep& operator=(const OrphanedBlobSweep&) = delete;

    // Looks at up to `count` more entries; false once the folder is read to its end.
    bool step(qsizetype count, const std::function<bool(qint64 contentId)>& isStored);
    int removed() const { return removed_; }

private:
    QString blobsDir_;
    DIR* dir_ = nullptr;  // read on by each step; closed at the end
    int removed_ = 0;
};

// This process's use of one blob folder by a store, for as long as the object
// lives. A sweep removes what no committed row names, so it must run only
// while its store is the folder's one user: another store there may be
// writing a file its transaction has not committed yet (a store released on a
// worker while its successor opens on the same folder). Any thread.
class BlobFolderUse {
public:
    explicit BlobFolderUse(const QString& blobsDir);
    ~BlobFolderUse();
    BlobFolderUse(const BlobFolderUse&) = delete;
    BlobFolderUse& operator=(const BlobFolderUse&) = delete;

    // Held while a sweep step runs, so that no other store takes up the
    // folder meanwhile; not owning a lock while another store uses it.
    std::unique_lock<std::mutex> alone() const;

private:
    QString folder_;
};

// The bytes of blobsDir/name as stored (sealed in encrypted mode); none for an
// invalid name or a file that cannot be read.
std::optional<QByteArray> readBlobFile(const QString& blobsDir, const QString& name);

// The bytes of the regular file at path; none for anything else (a FIFO or a
// device would block the reading thread) or a file that cannot be read.
std::optional<QByteArray> readRegularFile(const QString& path);

// bytes opened through vault; bytes unchanged without a vault or when it
// cannot open them (a plain file, or sealed while locked).
QByteArray unsealedOrAsRead(const QByteArray& bytes, const EncryptionManaging* vault);

// readRegularFile, then unsealedOrAsRead.
std::optional<QByteArray> readSealedFile(const QString& path, const EncryptionManaging* vault);

}  // namespace kavra
