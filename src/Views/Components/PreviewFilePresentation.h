#pragma once

#include "Models/ClipModels.h"

#include <QStringList>
#include <QUrl>

namespace kavra {

// What the file preview shows for a clip; pure, any thread.
struct PreviewFilePresentation {
    enum class Kind { multipleFiles, singleFile, notAvailable };
    Kind kind = Kind::notAvailable;
    QUrl single;  // singleFile

    // multipleFiles: how many files, and each one's local path, in order.
    qsizetype count() const { return urls_.isEmpty() ? textPaths_.size() : urls_.size(); }
    QString path(qsizetype index) const;
    QStringList paths() const;

    // Two or more file URLs; else the single file URL; else a text of two or
    // more non-blank lines, each a path (a leading "~" is the home folder);
    // else nothing.
    static PreviewFilePresentation of(const ClipListItem& item);

private:
    // Either, never both. A path is made from its URL when it is asked for:
    // a clip may hold 100,000 files, and making every path took longer than
    // the list's first paint may.
    QList<QUrl> urls_;
    QStringList textPaths_;
};

// "~" and "~/…" expanded with the home folder; other paths as given. Pure.
QString expandTilde(const QString& path);

// A clip of one file that is no folder, whose type from its name is a video
// or whose extension is mp4, mov, m4v, avi, mkv or webm. Never touches the
// file. Pure, any thread.
bool isVideoFile(const ClipListItem& item);

// What "Open" may do with a path, decided off the GUI thread (it stats the
// file and may read its first bytes; a FIFO or a hung mount must not block
// the GUI).
enum class OpenTarget {
    folder,      // open a file-manager window on it
    revealOnly,  // a program, desktop entry, FIFO or device: revealed, never opened
    document,    // a regular file: opened with its default application
    missing,     // nothing there: handed on as given (the opener reports it)
};
// Any thread; may block on the file system.
OpenTarget classifyOpenTarget(const QString& path);

}  // namespace kavra
