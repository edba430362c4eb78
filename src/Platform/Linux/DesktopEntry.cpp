// Desktop entries: the named keys we use, and an index of them.
#include "Platform/Linux/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace kavra {
namespace {

// Desktop entries are small; a larger file is not one we should parse.
constexpr qint64 maxDesktopEntrySize = 1024 * 1024;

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
    QFile file(path);
    if (file.size() > maxDesktopEntrySize || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Name")) {
            entry.name = value;
        } else if (key.startsWith(QLatin1String("Name[")) && key.endsWith(u']')) {
            entry.localizedNames.insert(key.mid(5, key.size() - 6), value);
        } else if (key == QLatin1String("Icon")) {
            entry.icon = value;
        } else if (key == QLatin1String("StartupWMClass")) {
            entry.startupWMClass = value;
        } else if (key == QLatin1String("Type")) {
            entry.type = value;
        } else if (key == QLatin1String("Hidden")) {
            entry.hidden = value == QLatin1String("true");
        } else if (key == QLatin1String("NoDisplay")) {
            entry.noDisplay = value == QLatin1String("true");
        }
    }
    if (!sawMainGroup) return std::nullopt;
    return entry;
}

void forEachDesktopEntryFile(const QString& root,
                             const std::function<DesktopEntryWalk(const DesktopEntryFile&)>& visit) {
    if (!QFileInfo(root).isDir()) return;
    const QDir base(root);
    // Without QDir::Hidden hidden names are skipped at every depth, and
    // without FollowSymlinks linked folders are not entered.
    QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The id is the path below the folder with "/" as "-", per the desktop-entry rules.
        QString id = base.relativeFilePath(path);
        id.chop(8);
        id.replace(u'/', u'-');
        if (visit(DesktopEntryFile{.id = std::move(id), .path = path}) == DesktopEntryWalk::stop) return;
    }
}

DesktopEntryIndex::DesktopEntryIndex(QStringList dataDirs)
    : dataDirs_(std::move(dataDirs)), watcher_(std::make_unique<QFileSystemWatcher>()) {
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, [this] { refresh(); });
    refresh();
}

DesktopEntryIndex::~DesktopEntryIndex() = default;

void DesktopEntryIndex::refresh() {
    QList<DesktopEntry> found;
    QSet<QString> ids;
    QStringList folders;
    for (const QString& dataDir : dataDirs_) {
        const QString root = QDir(dataDir).filePath(QStringLiteral("applications"));
        if (!QFileInfo(root).isDir()) continue;
        folders.append(root);
        forEachDesktopEntryFile(root, [&](const DesktopEntryFile& file) {
            if (ids.contains(file.id)) return DesktopEntryWalk::proceed;
            if (auto entry = DesktopEntry::read(file.path, file.id)) {
                ids.insert(file.id);
                found.append(std::move(*entry));
            }
            return DesktopEntryWalk::proceed;
        });
    }
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    if (!folders.isEmpty()) watcher_->addPaths(folders);
    std::lock_guard lock(mutex_);
    entries_ = std::move(found);
}

std::optional<DesktopEntry> DesktopEntryIndex::entry(const QString& id) const {
    std::lock_guard lock(mutex_);
    for (const DesktopEntry& e : entries_)
        if (e.id == id) return e;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForStartupWMClass(const QString& wmClass) const {
    if (wmClass.isEmpty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const DesktopEntry& e : entries_)
        if (e.startupWMClass == wmClass) return e;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForIdIgnoringCase(const QString& id) const {
    if (id.isEmpty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const DesktopEntry& e : entries_)
        if (e.id.compare(id, Qt::CaseInsensitive) == 0) return e;
    return std::nullopt;
}

QList<DesktopEntry> DesktopEntryIndex::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace kavra
