#pragma once

#include "Platform/InstalledApplications.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

// The keys we use of one desktop entry's "[Desktop Entry]" group. Only these
// named keys are read ("Exec" never); files over 1 MiB are not entries.
struct DesktopEntry {
    QString id;  // e.g. "org.gnome.TextEditor" for ".../applications/org.gnome.TextEditor.desktop"
    QString path;
    QString name;                            // "Name"
    QHash<QString, QString> localizedNames;  // "Name[de]" → under "de"
    QString icon;                            // "Icon"
    QString startupWMClass;                  // "StartupWMClass"
    QString type;                            // "Type", e.g. "Application" or "Link"
    bool hidden = false;                     // "Hidden=true": the entry counts as deleted
    bool noDisplay = false;                  // "NoDisplay=true": not shown in menus

    // "Name[<locale>]" for the locale's full name, then its language, else "Name".
    QString nameForLocale(const QString& locale) const;
    // The application's name as this process shows it: nameForLocale of the
    // default QLocale. The workspace and the application scanner both name
    // an application by it, so the two agree.
    QString displayName() const;

    // Reads one entry file; none when it is missing, too large or has no
    // "[Desktop Entry]" group. `id` is the caller's. Any thread.
    static std::optional<DesktopEntry> read(const QString& path, const QString& id);
};

// One "*.desktop" file below an applications folder.
struct DesktopEntryFile {
    QString id;  // the path below the folder without ".desktop", "/" as "-"
    QString path;
};

enum class DesktopEntryWalk { proceed, stop };

// Calls `visit` for each "*.desktop" file under `root` at any depth, in the
// file system's order; hidden files and folders are skipped and links to
// folders are not followed, so a link loop ends. `visit` returns stop to end
// the walk. Nothing for a root that is not a folder. Any thread.
void forEachDesktopEntryFile(const QString& root,
                             const std::function<DesktopEntryWalk(const DesktopEntryFile&)>& visit);

// The installed applications of the desktop entries under applications
// folders. An id belongs to the first folder holding a readable entry for
// it, even when that entry is hidden or not an application (a user's
// override); the applications shown are those neither hidden nor kept out of
// menus, in the walk's order. Keeps no state but its folders.
class DesktopEntryApplications final : public InstalledApplications {
public:
    // "applications" under $XDG_DATA_HOME and then under each of
    // $XDG_DATA_DIRS; a folder whose cleaned path came before is dropped.
    // Missing folders stay (the scan skips them). Any thread.
    static QStringList defaultRoots();
    // The application of an entry: none unless it is an application that is
    // neither hidden nor kept out of menus. Named by displayName(), else by
    // its id. Pure; any thread.
    static std::optional<InstalledApplication> application(const DesktopEntry& entry);

    // `roots` in order of precedence.
    explicit DesktopEntryApplications(QStringList roots = defaultRoots());

    std::optional<QList<InstalledApplication>> scan(const Cancellation& cancelled) const override;

private:
    QStringList roots_;
};

// Every desktop entry of the applications folders, indexed at its creation
// and read again, as a menu does, when an entry is added, changed, renamed or
// removed: the folders (their subfolders too, and a data folder whose
// "applications" is still missing) and the entry files are watched, and a
// burst of changes gives one new index, read off the main thread, `settle`
// after the last. Earlier folders win for an id. Created on the main thread
// (its watcher lives there); lookups are thread-safe.
class DesktopEntryIndex {
public:
    static constexpr std::chrono::milliseconds kSettle{300};
    // `dataDirs` in order of precedence, e.g. DesktopEntryAppIconProvider::defaultDataDirs().
    explicit DesktopEntryIndex(QStringList dataDirs, std::chrono::milliseconds settle = kSettle);
    ~DesktopEntryIndex();
    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;

    std::optional<DesktopEntry> entry(const QString& id) const;
    // The first entry whose "StartupWMClass" is exactly `wmClass`.
    std::optional<DesktopEntry> entryForStartupWMClass(const QString& wmClass) const;
    // The first entry whose id equals `id` ignoring case.
    std::optional<DesktopEntry> entryForIdIgnoringCase(const QString& id) const;
    QList<DesktopEntry> entries() const;

    // Reads the folders again, on the calling thread (the watcher has it
    // done off the main thread).
    void refresh();
    // How many times the index was read; any thread.
    int generation() const;

private:
    // What one reading found; made on any thread.
    struct Reading {
        QList<DesktopEntry> entries;
        QStringList watched;  // folders and entry files
    };
    // What outlives the index while a reading runs: the entries, and the
    // watcher while the index lives (main thread only).
    struct Shared {
        mutable std::mutex mutex;
        QList<DesktopEntry> entries;  // in precedence order, one per id
        int generation = 0;
        QFileSystemWatcher* watcher = nullptr;
        bool readingAgain = false;  // a change came while a reading ran
        bool reading = false;
    };
    static Reading read(const QStringList& dataDirs);
    // Main thread.
    static void apply(const std::shared_ptr<Shared>& shared, Reading reading);
    void readInBackground();

    QStringList dataDirs_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::unique_ptr<QTimer> settle_;
};

}  // namespace kavra
