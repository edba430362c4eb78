// Turning one result row into the ClipListItem that every list shows.
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/BlobFiles.h"
#include "Services/Storage/ClipStoreListRow.h"
#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/SQLiteStatement.h"

#include <QDir>
#include <QFileInfo>

namespace kavra {
namespace {

// A cache that has reached its limit is emptied as a whole before the next entry goes in; no
// single entries are dropped.
constexpr qsizetype fileDirectoryFlagCacheLimit = 2048;
constexpr qsizetype fileCountCacheLimit = 2048;

// SQLite reads NULL as 0 in an integer column, so the null check is what keeps "never" apart from
// time 0.
std::optional<qint64> optionalInt64(const SQLiteStatement& statement, int column) {
    if (statement.isNull(column)) return std::nullopt;
    return statement.columnInt64(column);
}

// Splits at line feeds, leaving out empty pieces. A carriage return followed
// by a line feed is one line ending of another kind and does not split, so a
// text with such endings stays one line.
QStringList splitLines(const QString& text) {
    // "a\n\nb" gives "a" and "b": at the second line feed i equals start, so nothing is added.
    // "a\r\nb" comes back as one piece.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r')) continue;
        if (i > start) lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    // The last piece has no line feed after it and is added here.
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

QStringList trimmedNonEmptyLines(const QString& text) {
    QStringList lines;
    // Trimming comes after splitting, so a line of blanks alone passes splitLines but is dropped
    // here.
    for (const QString& line : splitLines(text)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines.append(trimmed);
    }
    return lines;
}

// One trimmed line as a file URL: a "file:" URL as written, else a path.
QUrl fileURLFromPath(const QString& piece) {
    // A plain path has no scheme and goes on to the path branch below.
    const QUrl url(piece, QUrl::StrictMode);
    if (url.isValid() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) return url;
    QString path = piece;
    // Only the tilde itself is cut, so with the home directory /home/u the piece "~/a.txt" becomes
    // "/home/u/a.txt". A form such as "~name/a.txt" is left as it is.
    if (path == u'~' || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    return QUrl::fromLocalFile(path);
}

// Decoded for display: "%20" in the URL is shown as a blank.
QString filePath(const QUrl& url) { return url.path(QUrl::FullyDecoded); }

// The last path component, ignoring trailing slashes; the whole path when
// there is none.
QString lastPathComponent(const QUrl& url) {
    // "/a/b/" is shortened to "/a/b" and gives "b". For "/" nothing is left after the loop, so the
    // path is returned whole. Without any slash lastIndexOf gives -1, and the piece starts at 0.
    QString path = filePath(url);
    while (path.endsWith(u'/')) path.chop(1);
    const QString component = path.mid(path.lastIndexOf(u'/') + 1);
    return component.isEmpty() ? filePath(url) : component;
}

}  // namespace

// Reads the columns by their ListColumn position, so the statement must come from listRowSelectSQL
// with the same hydration. Stored texts are decoded here, and makeClipListItem then derives what
// is shown.
std::optional<ClipListItem> ClipStore::buildClipListItem(const SQLiteStatement& statement, ListRowHydration hydration) {
    const bool isFullyHydrated = hydration == ListRowHydration::full;
    const std::optional<ClipEventType> eventType = clipEventTypeFromRaw(statement.columnInt64(eventTypeColumn));
    // A row with an unknown event type gives no item. readListRows leaves such rows out, so a page
    // can hold fewer items than its limit.
    if (!eventType) return std::nullopt;

    ClipListRow row;
    row.eventId = statement.columnInt64(eventIdColumn);
    row.eventType = *eventType;
    row.eventTime = statement.columnInt64(eventTimeColumn);
    row.contentId = statement.columnInt64(contentIdColumn);
    row.previewText = decodePreviewTextFromStorage(statement.columnOptionalText(previewTextColumn));
    // Left empty in a light row; makeClipListItem then works from the preview.
    if (isFullyHydrated) row.fullText = decodeTextColumn(statement, fullTextColumn);
    row.hasImage = statement.columnInt64(hasImageColumn) != 0;
    row.hasFiles = statement.columnInt64(hasFilesColumn) != 0;
    // A light row's preview holds the first paths of a long list only: the
    // row's count is that of the clip.
    if (row.hasFiles && !row.fullText && row.previewText &&
        row.previewText->size() >= ContentIdentity::filePreviewLength)
        row.fileCount = fileCountOf(row.contentId);
    row.lastCopiedAt = optionalInt64(statement, lastCopiedAtColumn);
    row.lastPastedAt = optionalInt64(statement, lastPastedAtColumn);
    row.lastActivityAt = statement.columnInt64(lastActivityAtColumn);
    // Stored names of any other form than our own (a tampered file) give no
    // URL; list rows neither check nor log, so scrolling stays quiet and cheap.
    const auto blobURL = [&](int column) -> std::optional<QUrl> {
        // NULL means that the content has no such file, which is the normal case for texts.
        if (statement.isNull(column)) return std::nullopt;
        const std::optional<QString> path = blobFilePath(blobsDir_, statement.columnText(column));
        if (!path) return std::nullopt;
        return QUrl::fromLocalFile(*path);
    };
    row.imageURL = blobURL(imagePathColumn);
    row.imageThumbnailURL = blobURL(thumbnailPathColumn);
    row.appBundle = statement.columnOptionalText(appBundleColumn);
    row.appName = statement.columnOptionalText(appNameColumn);
    // The window title stands in for a missing application name; it is only
    // unsealed when needed.
    if (!row.appName) row.appName = decodePreviewTextFromStorage(statement.columnOptionalText(windowTitleColumn));
    if (isFullyHydrated && !statement.isNull(appIconColumn)) {
        const QByteArray stored = statement.columnBlob(appIconColumn);
        if (!stored.isEmpty()) {
            // Data that cannot be decrypted is not an error here: the bytes are used as they were
            // stored.
            try {
                row.appIconData = encryptionManager_->decryptData(stored);
            } catch (const std::exception&) {
                row.appIconData = stored;  // stored before icons were sealed
            }
        }
    }
    row.isSensitive = statement.columnInt64(isSensitiveColumn) != 0;
    row.isFullyHydrated = isFullyHydrated;
    return makeClipListItem(row);
}

// Derives the shown fields from the row alone, apart from the directory check, which may touch the
// file system. The title comes from the first case that fits: one file, several files, the first
// preview line, an image, and last whatever text there is.
ClipListItem ClipStore::makeClipListItem(const ClipListRow& row) {
    const QString preview = row.previewText.value_or(QString()).trimmed();
    const QString full = row.fullText.value_or(QString()).trimmed();

    QString textSource;
    // An image without files gets no text content; its recognized text goes into ocrText instead.
    // An empty full text counts as missing, so the preview is used.
    if (!row.hasImage || row.hasFiles) textSource = row.fullText && !row.fullText->isEmpty() ? *row.fullText : preview;

    // Taken from the preview even when the full text is there, so for a clip that is not a file
    // list the title does not change as its row is hydrated.
    const QStringList previewLines = splitLines(preview);
    const std::optional<QUrl> fileURL = row.hasFiles ? fileURLFromPaths(textSource) : std::nullopt;
    // Hydration is tested first so that light rows never touch the file system. In a light row
    // false therefore means "not checked".
    const bool isDirectory = row.isFullyHydrated && isDirectoryFromCache(fileURL);

    std::optional<QList<QUrl>> fileURLs;
    if (row.hasFiles && !fileURL) {
        const QStringList pieces = trimmedNonEmptyLines(textSource);
        // fileURL is empty for no piece as well as for several. With no piece both URL fields stay
        // empty, and the title falls to the later cases.
        if (pieces.size() >= 2) {
            QList<QUrl> urls;
            for (const QString& piece : pieces) urls.append(fileURLFromPath(piece));
            fileURLs = std::move(urls);
        }
    }

    // A light row's preview may be cut off, so the larger number wins: 40 paths in the preview and
    // 120 in the stored list give 120. A single file keeps the count 0, since only lists of two or
    // more are counted.
    const qsizetype fileCount = fileURLs ? std::max(row.fileCount.value_or(0), fileURLs->size()) : 0;

    // Needs the full text, so a light row has no recognized text even if the content does.
    const std::optional<QString> ocrText = row.hasImage && !full.isEmpty() ? std::optional(full) : std::nullopt;

    QString title;
    std::optional<QString> subtitle;
    if (fileURL) {
        title = lastPathComponent(*fileURL);
        subtitle = filePath(*fileURL);
    } else if (row.hasFiles && fileURLs) {
        title = QString::number(fileCount) + QStringLiteral(" files");
        QStringList names;
        for (const QUrl& url : *fileURLs) names.append(lastPathComponent(url));
        // Names only the files whose paths were read, which can be fewer than the number in the
        // title.
        subtitle = names.join(QStringLiteral(", "));
    } else if (!previewLines.isEmpty()) {
        title = previewLines.first();
        if (previewLines.size() > 1) subtitle = previewLines[1];
    } else if (row.hasImage) {
        title = QStringLiteral("(image)");
    } else {
        // The preview is empty and there is no image: this is the full text if the row has any,
        // otherwise an empty title.
        title = textSource;
    }

    return ClipListItem{
        .id = row.eventId,
        .contentId = row.contentId,
        .eventType = row.eventType,
        .eventTime = row.eventTime,
        .lastCopiedAt = row.lastCopiedAt,
        .lastPastedAt = row.lastPastedAt,
        .lastActivityAt = row.lastActivityAt,
        .appBundle = row.appBundle,
        .appName = row.appName,
        .appIconData = row.appIconData,
        .displayTitle = title,
        .displaySubtitle = subtitle,
        .textContent = textSource.isEmpty() ? std::nullopt : std::optional(textSource),
        .ocrText = ocrText,
        .isFile = row.hasFiles,
        .isDirectory = isDirectory,
        .fileURL = fileURL,
        .fileURLs = fileURLs,
        .fileCount = fileCount,
        .hasImage = row.hasImage,
        .imageURL = row.imageURL,
        .imageThumbnailURL = row.imageThumbnailURL,
        .imagePreview = QVariant(),
        .isSensitive = row.isSensitive,
        .isFullyHydrated = row.isFullyHydrated,
    };
}

// Gives a URL for exactly one path. Callers tell a single file from a list by this, so the first
// of several paths must not be returned.
std::optional<QUrl> ClipStore::fileURLFromPaths(const QString& text) {
    const QStringList pieces = trimmedNonEmptyLines(text);
    if (pieces.size() != 1) return std::nullopt;
    return fileURLFromPath(pieces.first());
}

// Reads and decodes the whole stored list, which is too much work for each drawn row, so the count
// is kept by content id.
std::optional<qsizetype> ClipStore::fileCountOf(qint64 contentId) {
    if (const auto cached = fileCountCache_.constFind(contentId); cached != fileCountCache_.cend()) return *cached;
    std::optional<QString> text;
    try {
        text = getContentTextImpl(contentId);
    } catch (const std::exception&) {
        // Neither an error nor a missing text is cached, so the next row of this content tries
        // again. Until then the caller counts the paths in the preview.
        return std::nullopt;
    }
    if (!text) return std::nullopt;
    const qsizetype count = trimmedNonEmptyLines(*text).size();
    // Emptied before the insert, so the cache never grows past its limit here.
    if (fileCountCache_.size() >= fileCountCacheLimit) fileCountCache_.clear();
    fileCountCache_.insert(contentId, count);
    return count;
}

// Both answers are cached, "no" included. A path that becomes a directory later keeps its old
// answer for as long as its entry stays in the cache.
bool ClipStore::isDirectoryFromCache(const std::optional<QUrl>& url) {
    if (!url) return false;
    // Cleaning the path lets "/a/b/" and "/a/b" share one entry. A URL that is not a local file
    // gives an empty key, which is answered with false without asking the file system.
    const QString key = QDir::cleanPath(url->toLocalFile());
    if (const auto cached = fileDirectoryFlagCache_.constFind(key); cached != fileDirectoryFlagCache_.cend())
        return *cached;
    const bool isDirectory = !key.isEmpty() && QFileInfo(key).isDir();
    if (fileDirectoryFlagCache_.size() >= fileDirectoryFlagCacheLimit) fileDirectoryFlagCache_.clear();
    fileDirectoryFlagCache_.insert(key, isDirectory);
    return isDirectory;
}

}  // namespace kavra
