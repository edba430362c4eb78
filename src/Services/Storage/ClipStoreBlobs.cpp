// Image and thumbnail files of image contents: writing and recording them,
// the look-ups of their stored names, and the later thumbnail backfill.
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QFile>

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>

namespace kavra {
namespace {

// The readers below rely on the order: column 0 is the image, column 1 the thumbnail.
constexpr const char* selectImagePathsSQL = "SELECT image_path, thumb_path FROM content_images WHERE content_id = ?;";
constexpr const char* insertImageSQL =
    "INSERT OR REPLACE INTO content_images (content_id, image_path, thumb_path) VALUES (?, ?, ?);";
// The last condition lets the first recorded thumbnail win. A later backfill changes no row, which
// updateMissingThumbnailPathImpl detects by the change count.
constexpr const char* updateMissingThumbnailSQL =
    "UPDATE content_images\n"
    "SET thumb_path = ?\n"
    "WHERE content_id = ?\n"
    "  AND (thumb_path IS NULL OR length(TRIM(thumb_path)) = 0);";

// The path of a name read from the database; a name of any other form than
// our own could point outside the blob folder, so it is logged and ignored.
std::optional<QString> storedBlobPath(const QString& blobsDir, const std::optional<QString>& name, qint64 contentId) {
    // A missing or blank name is an ordinary state, such as an image without a thumbnail, and is
    // not logged.
    if (!name || name->trimmed().isEmpty()) return std::nullopt;
    std::optional<QString> path = blobFilePath(blobsDir, *name);
    if (!path) qCWarning(lcClipStore, "Ignoring invalid blob file name stored for content %lld", contentId);
    return path;
}

void removeFileQuietly(const QString& path) {
    QFile file(path);
    // A file that is already gone counts as removed. A failed removal is only logged, since the
    // callers are cleaning up and have nothing to undo.
    if (file.exists() && !file.remove()) qCWarning(lcClipStore, "Failed to remove blob file %s", qUtf8Printable(path));
}

}  // namespace

// --- Look-ups ---

ClipStore::ImageAndThumbnailPaths ClipStore::getImageAndThumbnailPathsImpl(qint64 contentId) {
    // A failed prepare, a failed step and a content without an image row all give the same empty
    // result, so callers cannot tell them apart.
    std::optional<SQLiteStatement> statement = prepareOrLog(selectImagePathsSQL, "prepare getImageAndThumbnailPaths");
    if (!statement) return {};
    statement->bindInt64(1, contentId);
    if (statement->step() != SQLITE_ROW) return {};
    return {storedBlobPath(blobsDir_, statement->columnOptionalText(0), contentId),
            storedBlobPath(blobsDir_, statement->columnOptionalText(1), contentId)};
}

// Gives none, one or two paths. deleteContentImpl calls it before deleting the rows, because the
// names cannot be read afterwards.
std::vector<QString> ClipStore::getImagePathsImpl(qint64 contentId) {
    std::optional<SQLiteStatement> statement = prepareOrLog(selectImagePathsSQL, "prepare getImagePaths");
    if (!statement) return {};
    statement->bindInt64(1, contentId);
    if (statement->step() != SQLITE_ROW) return {};
    std::vector<QString> paths;
    for (int column : {0, 1}) {
        if (auto path = storedBlobPath(blobsDir_, statement->columnOptionalText(column), contentId))
            paths.push_back(std::move(*path));
    }
    return paths;
}

// --- Writing ---

void ClipStore::storePreparedImage(qint64 contentId, const PreparedImageBlob& prepared) {
    // The files are written before the row that names them, so a failed write throws before
    // anything is recorded.
    const QString imageName = imageBlobFileName(contentId, prepared.extension);
    // Synced with the transaction's other files just before its commit.
    writeBlobFileAtomically(blobsDir_, imageName, prepared.imageData, PrivateFileSync::byCaller);
    // Noted only once the write has succeeded, so a rollback removes just the files this
    // transaction wrote.
    pendingBlobPaths_.push_back(*blobFilePath(blobsDir_, imageName));

    // Without a thumbnail the column becomes NULL, the state in which updateMissingThumbnailSQL
    // can fill it later.
    std::optional<QString> thumbnailName;
    if (prepared.thumbnailData) {
        thumbnailName = thumbnailBlobFileName(contentId);
        writeBlobFileAtomically(blobsDir_, *thumbnailName, *prepared.thumbnailData, PrivateFileSync::byCaller);
        pendingBlobPaths_.push_back(*blobFilePath(blobsDir_, *thumbnailName));
    }
    prepareAndStep(insertImageSQL, [&](SQLiteStatement& statement) {
        statement.bindInt64(1, contentId);
        statement.bindText(2, imageName);
        statement.bindText(3, thumbnailName);
    });
}

void ClipStore::storeImage(qint64 contentId, const QByteArray& data) {
    storePreparedImage(contentId, prepareImageBlob(data, *encryptionManager_));
}

// The list is not emptied here: if the commit fails after the sync, the rollback still needs the
// paths to remove the files.
void ClipStore::syncPendingBlobFiles() {
    if (pendingBlobPaths_.empty()) return;
    std::vector<QByteArray> paths;
    paths.reserve(pendingBlobPaths_.size());
    for (const QString& path : pendingBlobPaths_) paths.push_back(QFile::encodeName(path));
    // Throwing before the commit keeps the database from recording files that may not have reached
    // the disk.
    if (const int error = syncWrittenFiles(paths))
        throw std::filesystem::filesystem_error("Failed to sync blob files", QFile::encodeName(blobsDir_).toStdString(),
                                                std::error_code(error, std::generic_category()));
}

void ClipStore::removePendingBlobFilesAfterRollback() {
    // The list is emptied as it is taken, so a later transaction's rollback cannot remove these
    // paths again.
    for (const QString& path : std::exchange(pendingBlobPaths_, {})) removeFileQuietly(path);
}

// --- Thumbnail backfill ---

std::optional<QUrl> ClipStore::updateMissingThumbnailPathImpl(qint64 contentId, const QString& thumbnailFilename) {
    prepareAndStep(updateMissingThumbnailSQL, [&](SQLiteStatement& statement) {
        statement.bindText(1, thumbnailFilename);
        statement.bindInt64(2, contentId);
    });
    // sqlite3_changes speaks of the latest completed change on the connection, so no other writing
    // statement may come between the update and this call.
    if (sqlite3_changes(db_) > 0) {
        const std::optional<QString> path = blobFilePath(blobsDir_, thumbnailFilename);
        return path ? std::optional(QUrl::fromLocalFile(*path)) : std::nullopt;
    }
    // No row changed: either a thumbnail is already recorded, and its address is returned, or the
    // image row is gone and the empty result tells the caller to drop its file.
    const std::optional<QString> recorded = getImageAndThumbnailPathsImpl(contentId).thumbnailPath;
    return recorded ? std::optional(QUrl::fromLocalFile(*recorded)) : std::nullopt;
}

// Looks up the names on the queue, makes and writes the thumbnail off it, then records it on the
// queue. As the content can change between the two, the last step checks the row again through the
// update's condition.
std::optional<QUrl> ClipStore::backfillImageThumbnail(qint64 contentId) {
    ImageAndThumbnailPaths paths;
    try {
        paths = onQueue([&] { return getImageAndThumbnailPathsImpl(contentId); });
    } catch (const std::exception&) {
        // A failed look-up is treated as no image, so the backfill ends quietly below.
        paths = {};
    }
    if (paths.thumbnailPath) return QUrl::fromLocalFile(*paths.thumbnailPath);
    if (!paths.imagePath) return std::nullopt;

    // The image work runs on the caller's thread; the queue is held only for
    // the two short statements.
    QFile file(*paths.imagePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stored = file.readAll();
    // readAll returns what it got before an error, so only this check tells a cut-off file from a
    // complete one.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    std::optional<QByteArray> thumbnail;
    try {
        // The stored file is encrypted, so it is decrypted before scaling, and the thumbnail is
        // encrypted again before it is written.
        thumbnail = makeThumbnailData(encryptionManager_->decryptData(stored), kThumbnailMaxPixelSize);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!thumbnail) return std::nullopt;

    const QString name = thumbnailBlobFileName(contentId);
    const QString path = *blobFilePath(blobsDir_, name);
    try {
        // The lock is shared, so several backfills can write at once, while a holder of the
        // exclusive lock keeps them all out. It is released before the queue is entered again.
        const std::shared_lock writing(offQueueBlobWrites_);
        // This file is not in pendingBlobPaths_, so syncPendingBlobFiles will not cover it and the
        // write cannot leave syncing to the caller.
        writeBlobFileAtomically(blobsDir_, name, encryptionManager_->encryptData(*thumbnail), PrivateFileSync::onCommit,
                                beforeBackfillReplace_);
    } catch (const std::exception&) {
        // Nothing of ours was written; a file of that name is another
        // backfill's, possibly already recorded, and stays.
        return std::nullopt;
    }
    std::optional<QUrl> recorded;
    try {
        recorded = onQueue([&] { return updateMissingThumbnailPathImpl(contentId, name); });
    } catch (const std::exception&) {
        // Keep the file only when a thumbnail of that name is recorded anyway.
        try {
            const ImageAndThumbnailPaths now = onQueue([&] { return getImageAndThumbnailPathsImpl(contentId); });
            if (now.thumbnailPath == path) return std::nullopt;
        } catch (const std::exception&) {
        }
        // Reached when another name or none is recorded, and also when the second look-up failed.
        removeFileQuietly(path);
        return std::nullopt;
    }
    if (!recorded) removeFileQuietly(path);  // the content went meanwhile
    return recorded;
}

}  // namespace kavra
