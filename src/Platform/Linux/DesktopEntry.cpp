// Desktop entries: the named keys we use, and an index of them.
#include "Platform/Linux/DesktopEntry.h"

#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <cstring>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavra {
namespace {

// Desktop entries are small; a larger file is not one we should parse.
constexpr qint64 maxDesktopEntrySize = 1024 * 1024;

// The whole of a regular file of at most maxDesktopEntrySize bytes: one open
// and one fstat, and for a small file one read; none for anything else (the
// shared reader refuses a FIFO or device without waiting for a writer).
std::optional<QByteArray> readSmallRegularFile(const QString& path) {
    RegularFileReader file(QFile::encodeName(path));
    if (file.open() || file.size() > maxDesktopEntrySize) return std::nullopt;
    QByteArray data;
    // One byte beyond the size seen, so a file that grew past the limit since is caught.
    qsizetype wanted = qsizetype(file.size()) + 1;
    for (;;) {
        if (file.read(wanted - data.size(), data)) return std::nullopt;
        if (data.size() > maxDesktopEntrySize) return std::nullopt;
        // A regular file reads short only at its end.
        if (data.size() < wanted) break;
        wanted = std::min<qsizetype>(wanted * 2, maxDesktopEntrySize + 1);
    }
    return data;
}

bool endsWithDesktopSuffix(const char* name, size_t length) {
    // Matched ignoring case, as a name filter of a directory listing does.
    constexpr char suffix[] = ".desktop";
    constexpr size_t suffixLength = sizeof(suffix) - 1;
    if (length < suffixLength) return false;
    const char* tail = name + length - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i) {
        const char c = tail[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i]) return false;
    }
    return true;
}

enum class WalkEntryKind { file, folder, other };

// What a directory entry is, from the listing's type where it tells: a link
// counts as the file it names (never as a folder, so links to folders are
// not entered), an unknown type is asked of the file system.
WalkEntryKind walkEntryKind(int parentFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return WalkEntryKind::file;
        case DT_DIR: return WalkEntryKind::folder;
        case DT_LNK: {
            struct stat info {};
            if (::fstatat(parentFd, entry.d_name, &info, 0) != 0) return WalkEntryKind::other;
            return S_ISREG(info.st_mode) ? WalkEntryKind::file : WalkEntryKind::other;
        }
        case DT_UNKNOWN: {
            struct stat info {};
            if (::fstatat(parentFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return WalkEntryKind::other;
            if (S_ISDIR(info.st_mode)) return WalkEntryKind::folder;
            if (S_ISREG(info.st_mode)) return WalkEntryKind::file;
            if (!S_ISLNK(info.st_mode) || ::fstatat(parentFd, entry.d_name, &info, 0) != 0) return WalkEntryKind::other;
            return S_ISREG(info.st_mode) ? WalkEntryKind::file : WalkEntryKind::other;
        }
        default: return WalkEntryKind::other;
    }
}

// Walks the folder open at `fd` (taken over), depth first, each folder's
// entries in the listing's order and a subfolder's entries right where it
// is met. `relative` is the folder's path below the root, with a trailing
// "/" unless empty. False when `visit` stopped the walk.
bool walkFolder(int fd, const QString& rootPath, const QString& relative,
                const std::function<DesktopEntryWalk(const DesktopEntryFile&)>& visit) {
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return true;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(folder, ::closedir);
    while (const dirent* entry = ::readdir(folder)) {
        // Hidden names, "." and ".." among them, are skipped at every depth.
        if (entry->d_name[0] == '.') continue;
        const size_t length = std::strlen(entry->d_name);
        const WalkEntryKind kind = walkEntryKind(::dirfd(folder), *entry);
        if (kind == WalkEntryKind::folder) {
            const int child = ::openat(::dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            const QString childRelative = relative + QFile::decodeName(entry->d_name) + u'/';
            if (!walkFolder(child, rootPath, childRelative, visit)) return false;
        } else if (kind == WalkEntryKind::file && endsWithDesktopSuffix(entry->d_name, length)) {
            const QString name = QFile::decodeName(entry->d_name);
            // The id is the path below the folder with "/" as "-", per the desktop-entry rules.
            QString id = relative + name;
            id.chop(8);
            id.replace(u'/', u'-');
            if (visit(DesktopEntryFile{.id = std::move(id), .path = rootPath + relative + name}) ==
                DesktopEntryWalk::stop)
                return false;
        }
    }
    return true;
}

}  // namespace

QString DesktopEntry::nameForLocale(const QString& locale) const {
    QString full = locale;
    full = full.left(full.indexOf(u'.') < 0 ? full.size() : full.indexOf(u'.'));
    if (const auto it = localizedNames.constFind(full); it != localizedNames.constEnd()) return *it;
    const QString language = full.left(full.indexOf(u'_') < 0 ? full.size() : full.indexOf(u'_'));
    if (const auto it = localizedNames.constFind(language); it != localizedNames.constEnd()) return *it;
    return name;
}

QString DesktopEntry::displayName() const { return nameForLocale(QLocale().name()); }

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QString& id) {
    const std::optional<QByteArray> data = readSmallRegularFile(path);
    if (!data) return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    const QByteArrayView text(*data);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        const QString line = QString::fromUtf8(text.sliced(start, end - start)).trimmed();
        start = end + 1;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals <= 0) continue;
        const QStringView key = QStringView(line).left(equals).trimmed();
        const auto value = [&] { return QStringView(line).mid(equals + 1).trimmed().toString(); };
        if (key == QLatin1String("Name")) {
            entry.name = value();
        } else if (key.startsWith(QLatin1String("Name[")) && key.endsWith(u']')) {
            entry.localizedNames.insert(key.mid(5, key.size() - 6).toString(), value());
        } else if (key == QLatin1String("Icon")) {
            entry.icon = value();
        } else if (key == QLatin1String("StartupWMClass")) {
            entry.startupWMClass = value();
        } else if (key == QLatin1String("Type")) {
            entry.type = value();
        } else if (key == QLatin1String("Hidden")) {
            entry.hidden = value() == QLatin1String("true");
        } else if (key == QLatin1String("NoDisplay")) {
            entry.noDisplay = value() == QLatin1String("true");
        }
    }
    if (!sawMainGroup) return std::nullopt;
    return entry;
}

void forEachDesktopEntryFile(const QString& root,
                             const std::function<DesktopEntryWalk(const DesktopEntryFile&)>& visit) {
    // The root itself may be a link to a folder; below it links to folders are not entered.
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    QString rootPath = root;
    if (!rootPath.endsWith(u'/')) rootPath += u'/';
    walkFolder(fd, rootPath, QString(), visit);
}

QStringList DesktopEntryApplications::defaultRoots() {
    QStringList roots;
    QSet<QString> seen;
    for (const QString& dataDir : DesktopEntryAppIconProvider::defaultDataDirs()) {
        const QString root = dataDir + QStringLiteral("/applications");
        const QString cleaned = QDir::cleanPath(root);
        if (seen.contains(cleaned)) continue;
        seen.insert(cleaned);
        roots.append(root);
    }
    return roots;
}

std::optional<InstalledApplication> DesktopEntryApplications::application(const DesktopEntry& entry) {
    if (entry.type != QLatin1String("Application") || entry.hidden || entry.noDisplay) return std::nullopt;
    QString name = entry.displayName().trimmed();
    if (name.isEmpty()) name = entry.id.trimmed();
    if (name.isEmpty()) return std::nullopt;
    return InstalledApplication{.id = entry.id, .name = name};
}

DesktopEntryApplications::DesktopEntryApplications(QStringList roots) : roots_(std::move(roots)) {}

std::optional<QList<InstalledApplication>> DesktopEntryApplications::scan(const Cancellation& cancelled) const {
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    QList<InstalledApplication> found;
    QSet<QString> claimedIds;
    for (const QString& root : roots_) {
        if (!QFileInfo::exists(root)) continue;
        if (isCancelled()) return std::nullopt;
        bool stopped = false;
        forEachDesktopEntryFile(root, [&](const DesktopEntryFile& file) {
            if (isCancelled()) {
                stopped = true;
                return DesktopEntryWalk::stop;
            }
            if (claimedIds.contains(file.id)) return DesktopEntryWalk::proceed;
            const std::optional<DesktopEntry> entry = DesktopEntry::read(file.path, file.id);
            if (!entry) return DesktopEntryWalk::proceed;
            claimedIds.insert(file.id);
            if (auto app = application(*entry)) found.append(std::move(*app));
            return DesktopEntryWalk::proceed;
        });
        if (stopped) return std::nullopt;
    }
    return found;
}

DesktopEntryIndex::DesktopEntryIndex(QStringList dataDirs, std::chrono::milliseconds settle)
    : dataDirs_(std::move(dataDirs)), watcher_(std::make_unique<QFileSystemWatcher>()),
      settle_(std::make_unique<QTimer>()) {
    shared_->watcher = watcher_.get();
    settle_->setSingleShot(true);
    settle_->setInterval(settle);
    // A package's install or an editor's save is a burst of changes: a file
    // made empty and then written, renamed into place. Read once it settles.
    QObject::connect(settle_.get(), &QTimer::timeout, settle_.get(), [this] { readInBackground(); });
    const auto changed = [timer = settle_.get()] { timer->start(); };
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, settle_.get(), changed);
    QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, settle_.get(), changed);
    refresh();
}

DesktopEntryIndex::~DesktopEntryIndex() {
    // A reading still running finds no watcher to update.
    const std::lock_guard lock(shared_->mutex);
    shared_->watcher = nullptr;
}

DesktopEntryIndex::Reading DesktopEntryIndex::read(const QStringList& dataDirs) {
    Reading reading;
    QSet<QString> ids;
    QSet<QString> watched;
    for (const QString& dataDir : dataDirs) {
        const QString root = QDir(dataDir).filePath(QStringLiteral("applications"));
        if (!QFileInfo(root).isDir()) {
            // Its applications folder may be made later (a first local install).
            if (QFileInfo(dataDir).isDir()) watched.insert(QDir::cleanPath(dataDir));
            continue;
        }
        watched.insert(QDir::cleanPath(root));
        // Its subfolders, empty ones too (links to folders are not entered, as by the walk).
        for (QDirIterator folders(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
             folders.hasNext();)
            watched.insert(QDir::cleanPath(folders.next()));
        forEachDesktopEntryFile(root, [&](const DesktopEntryFile& file) {
            // Every entry file, read or not: one still being written is read once it is.
            watched.insert(file.path);
            if (ids.contains(file.id)) return DesktopEntryWalk::proceed;
            if (auto entry = DesktopEntry::read(file.path, file.id)) {
                ids.insert(file.id);
                reading.entries.append(std::move(*entry));
            }
            return DesktopEntryWalk::proceed;
        });
    }
    reading.watched = QStringList(watched.begin(), watched.end());
    return reading;
}

void DesktopEntryIndex::apply(const std::shared_ptr<Shared>& shared, Reading reading) {
    QFileSystemWatcher* watcher = nullptr;
    {
        const std::lock_guard lock(shared->mutex);
        shared->entries = std::move(reading.entries);
        ++shared->generation;
        watcher = shared->watcher;
    }
    if (!watcher) return;
    const QStringList before = watcher->files() + watcher->directories();
    const QSet<QString> wanted(reading.watched.begin(), reading.watched.end());
    QStringList gone;
    for (const QString& path : before)
        if (!wanted.contains(path)) gone.append(path);
    if (!gone.isEmpty()) watcher->removePaths(gone);
    const QSet<QString> had(before.begin(), before.end());
    QStringList added;
    for (const QString& path : std::as_const(reading.watched))
        if (!had.contains(path)) added.append(path);
    if (!added.isEmpty()) watcher->addPaths(added);
}

void DesktopEntryIndex::refresh() { apply(shared_, read(dataDirs_)); }

void DesktopEntryIndex::readInBackground() {
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->reading) {
            shared_->readingAgain = true;
            return;
        }
        shared_->reading = true;
    }
    // Hundreds of files in the system's folders: never on the main thread.
    QThreadPool::globalInstance()->start([shared = shared_, dataDirs = dataDirs_, timer = QPointer(settle_.get())] {
        Reading reading = read(dataDirs);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, timer, reading = std::move(reading)]() mutable {
                apply(shared, std::move(reading));
                bool again = false;
                {
                    const std::lock_guard lock(shared->mutex);
                    shared->reading = false;
                    again = std::exchange(shared->readingAgain, false);
                }
                if (again && timer) timer->start();
            },
            Qt::QueuedConnection);
    });
}

int DesktopEntryIndex::generation() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->generation;
}

std::optional<DesktopEntry> DesktopEntryIndex::entry(const QString& id) const {
    const std::lock_guard lock(shared_->mutex);
    for (const DesktopEntry& e : shared_->entries)
        if (e.id == id) return e;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForStartupWMClass(const QString& wmClass) const {
    if (wmClass.isEmpty()) return std::nullopt;
    const std::lock_guard lock(shared_->mutex);
    for (const DesktopEntry& e : shared_->entries)
        if (e.startupWMClass == wmClass) return e;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForIdIgnoringCase(const QString& id) const {
    if (id.isEmpty()) return std::nullopt;
    const std::lock_guard lock(shared_->mutex);
    for (const DesktopEntry& e : shared_->entries)
        if (e.id.compare(id, Qt::CaseInsensitive) == 0) return e;
    return std::nullopt;
}

QList<DesktopEntry> DesktopEntryIndex::entries() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->entries;
}

}  // namespace kavra
