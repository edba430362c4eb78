/*
 * Decides what a clip's file preview shows and what opening a path may do. The presentation and
 * the video test work from the clip's own data and file names alone, while the open target is
 * found by asking the file system. Paths from text are expanded when the presentation is made;
 * URLs become paths only on request.
 */
#include "Views/Components/PreviewFilePresentation.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace kavra {
namespace {

const QStringList kVideoExtensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                   QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("webm")};

// For "~/a", a blank line and "/b" with "\r\n" breaks, the pieces are "~/a\r", "\r" and "/b"; the
// second trims to nothing and is dropped, which leaves two paths.
QStringList pathLines(const QString& text) {
    QStringList paths;
    // "\r\n" is one break: the "\r" goes with the trimming.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) paths << expandTilde(trimmed);
    }
    return paths;
}

bool inheritsAny(const QMimeType& type, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (type.inherits(QLatin1String(name))) return true;
    }
    return false;
}

}  // namespace

QString expandTilde(const QString& path) {
    if (path == QLatin1String("~")) return QDir::homePath();
    // mid(1) keeps the slash, so "~/a" becomes the home path plus "/a"; "~name" is left as it is.
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

PreviewFilePresentation PreviewFilePresentation::of(const ClipListItem& item) {
    PreviewFilePresentation shown;
    // A list of one URL does not count as several; such a clip goes on to the tests below.
    if (item.fileURLs && item.fileURLs->size() >= 2) {
        shown.kind = Kind::multipleFiles;
        shown.urls_ = *item.fileURLs;
        return shown;
    }
    if (item.fileURL) {
        shown.kind = Kind::singleFile;
        shown.single = *item.fileURL;
        return shown;
    }
    if (item.textContent) {
        const QStringList paths = pathLines(*item.textContent);
        if (paths.size() >= 2) {
            shown.kind = Kind::multipleFiles;
            shown.textPaths_ = paths;
        }
    }
    return shown;
}

QString PreviewFilePresentation::path(qsizetype index) const {
    // The index must be below count(). of() gives urls_ two or more entries or none, so its
    // emptiness tells which list holds the paths.
    return urls_.isEmpty() ? textPaths_.at(index) : urls_.at(index).toLocalFile();
}

QStringList PreviewFilePresentation::paths() const {
    if (urls_.isEmpty()) return textPaths_;
    QStringList all;
    all.reserve(urls_.size());
    for (const QUrl& url : urls_) all << url.toLocalFile();
    return all;
}

bool isVideoFile(const ClipListItem& item) {
    if (!item.isFile || item.isDirectory || !item.fileURL) return false;
    const QString path = item.fileURL->path();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isValid() && type.name().startsWith(QLatin1String("video/"))) return true;
    return kVideoExtensions.contains(QFileInfo(path).suffix().toLower());
}

OpenTarget classifyOpenTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return OpenTarget::missing;
    // Comes before the executable test: folders usually carry the execute bit and would otherwise
    // be revealed instead of opened.
    if (info.isDir()) return OpenTarget::folder;
    // A FIFO, socket or device is never read.
    if (!info.isFile()) return OpenTarget::revealOnly;
    if (info.isExecutable()) return OpenTarget::revealOnly;
    const QMimeDatabase mimes;
    const QMimeType byName = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QMimeType byContent = mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    // Either answer is enough: a shell script named notes.txt is plain text by its name but can be
    // recognised by its content.
    for (const QMimeType& type : {byName, byContent}) {
        if (inheritsAny(type, {"application/x-desktop", "application/x-executable", "application/x-shellscript",
                               "application/x-sharedlib"}))
            return OpenTarget::revealOnly;
    }
    return OpenTarget::document;
}

}  // namespace kavra
