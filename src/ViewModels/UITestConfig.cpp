// The launch configuration of automated runs, its switches, the start-up log
// and the checks that keep a run inside its scratch folder.
#include "ViewModels/UITestConfig.h"

#include "Platform/PrivateFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace kavra {
namespace {

// Names both the default data folder and the export folder under the temporary directory.
const QString kScratchFolderName = QStringLiteral("KavraClipboardManagerUITest");
// The switch that gates the rest: without it the data folder override, the automatic password and
// the start-up log are ignored, and the global hot key stays on.
const QString kModeArgument = QStringLiteral("--uitest-mode");

// The names the app makes inside a scratch folder; a reset deletes only these.
const QStringList& namesMadeInScratch() {
    // A file newly kept in the scratch folder must be added here, or it survives a reset. The
    // marker file is left out on purpose: prepareUITestScratchFolder needs it to accept the folder
    // on the next run.
    static const QStringList names{
        QStringLiteral("test.db"),
        QStringLiteral("test.db-wal"),
        QStringLiteral("test.db-shm"),
        QStringLiteral("blobs"),
        QStringLiteral("state.json"),
        QStringLiteral("preferences.json"),
        QStringLiteral("KavraClipboardManagerPlain"),
        QStringLiteral("KavraClipboardManagerEncrypted"),
        QStringLiteral("KavraClipboardManagerSecrets"),
    };
    return names;
}

// Works on the text alone: "/tmp/a/../b/" becomes "/tmp/b", but symbolic links are not resolved.
// The comparisons in containsOrEquals rely on this form, without a trailing slash except for the
// root.
QString cleaned(const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

// a == b, or a is a folder above b.
bool containsOrEquals(const QString& a, const QString& b) {
    // An empty path means the location is unknown, so it must match nothing.
    if (a.isEmpty() || b.isEmpty()) return false;
    if (a == b) return true;
    // The added slash makes the match end at a folder boundary: "/data/a" holds "/data/a/x" but
    // not "/data/ab". The root already ends in one.
    const QString prefix = a.endsWith(u'/') ? a : a + u'/';
    return b.startsWith(prefix);
}

}  // namespace

ProcessInfo ProcessInfo::current() {
    // Needs the QCoreApplication to exist, as arguments() is empty before that. The result is a
    // snapshot; later changes to the environment do not show in it.
    ProcessInfo info;
    info.arguments = QCoreApplication::arguments();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys()) info.environment.insert(key, env.value(key));
    return info;
}

// Derived from dbPath, so whatever changes dbPath also moves the preferences file and the folder
// that prepareUITestScratchFolder checks and resets.
QString UITestConfig::dataDirectory() const { return QFileInfo(dbPath).path(); }

// Only works out flags and paths; nothing is created or checked on disk here. resetOnLaunch is
// read independently of isUITest.
UITestConfig UITestConfig::fromProcessInfo(const ProcessInfo& info) {
    UITestConfig config;
    config.isUITest = info.arguments.contains(kModeArgument);
    config.resetOnLaunch = info.arguments.contains(QStringLiteral("--uitest-reset"));

    QString scratch;
    // Read from the process environment only, so passing it through --uitest-env has no effect. A
    // relative path is kept as it is here and refused later by prepareUITestScratchFolder.
    const QString override = info.environment.value(QStringLiteral("UITEST_DATA_DIRECTORY"));
    if (config.isUITest && !override.isEmpty()) {
        scratch = cleaned(override);
    } else {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        scratch = QDir(data.isEmpty() ? QDir::tempPath() : data).filePath(kScratchFolderName);
    }
    const QDir folder(scratch);
    config.dbPath = folder.filePath(QStringLiteral("test.db"));
    config.blobsPath = folder.filePath(QStringLiteral("blobs"));
    config.stateDumpPath = folder.filePath(QStringLiteral("state.json"));
    // Exports go below the temporary directory whatever the override says, and their names are not
    // on the reset list, so a reset leaves them in place.
    const QDir exports(QDir(QDir::tempPath()).filePath(kScratchFolderName));
    config.exportPath = exports.filePath(QStringLiteral("history-export.json"));
    config.settingsExportPath = exports.filePath(QStringLiteral("settings-export.json"));
    return config;
}

// Reads triples of --uitest-env, key and value from the arguments. With {app, --uitest-env, A, 1}
// index 0 is skipped, index 1 stores A=1 and the loop ends at 4. A switch lacking its key or value
// at the end is ignored, and a repeated key keeps its last value.
QHash<QString, QString> UITestLaunchEnvironment::encodedValues(const ProcessInfo& info) {
    QHash<QString, QString> values;
    const QStringList& args = info.arguments;
    if (args.size() < 3) return values;
    qsizetype index = 0;
    while (index + 2 < args.size()) {
        if (args[index] == QStringLiteral("--uitest-env")) {
            values.insert(args[index + 1], args[index + 2]);
            // Steps over the key and value too, so a value that reads "--uitest-env" does not
            // start another triple.
            index += 3;
        } else {
            index += 1;
        }
    }
    return values;
}

// Arguments win over the environment here, the reverse of value(), which looks in the environment
// first.
QHash<QString, QString> UITestLaunchEnvironment::mergedEnvironment(const ProcessInfo& info) {
    QHash<QString, QString> merged = info.environment;
    const QHash<QString, QString> encoded = encodedValues(info);
    for (auto it = encoded.cbegin(); it != encoded.cend(); ++it) merged.insert(it.key(), it.value());
    return merged;
}

std::optional<QString> UITestLaunchEnvironment::value(const QString& key, const ProcessInfo& info) {
    // A variable that is set but empty still counts as found, and the arguments are then not
    // consulted.
    if (const auto it = info.environment.constFind(key); it != info.environment.cend()) return *it;
    const QHash<QString, QString> encoded = encodedValues(info);
    if (const auto it = encoded.constFind(key); it != encoded.cend()) return *it;
    return std::nullopt;
}

bool UITestLaunchEnvironment::globalHotKeyEnabled(const ProcessInfo& info) {
    if (!info.arguments.contains(kModeArgument)) return true;
    // Only exactly "1" turns it on; a missing value is an empty optional, which never equals the
    // string.
    return value(QStringLiteral("UITEST_ENABLE_GLOBAL_HOTKEY"), info) == QStringLiteral("1");
}

std::optional<QString> UITestLaunchEnvironment::autoPassword(const ProcessInfo& info) {
    if (!info.arguments.contains(kModeArgument)) return std::nullopt;
    // This switch may come from the environment or from --uitest-env, unlike the password itself.
    if (value(QStringLiteral("UITEST_AUTO_PASSWORD"), info) != QStringLiteral("1")) return std::nullopt;
    // Only the test's own process environment supplies it, never the arguments.
    const QString password = info.environment.value(QStringLiteral("UITEST_VAULT_PASSWORD"));
    if (password.isEmpty()) return std::nullopt;
    return password;
}

void uiTestStartupLog(const QString& message, const QStringList& arguments) {
    if (!arguments.contains(kModeArgument)) return;
    const QString line = QStringLiteral("[UITestStartup][") +
                         QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QStringLiteral("] ") + message +
                         u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
    // Standard output is usually block-buffered when piped, so without the flush a test waiting
    // for the line might see it late, or not at all after a crash.
    std::fflush(stdout);
}

void uiTestStartupLog(const QString& message) { uiTestStartupLog(message, QCoreApplication::arguments()); }

QString uiTestPreferencesPath(const UITestConfig& config) {
    return QDir(config.dataDirectory()).filePath(QStringLiteral("preferences.json"));
}

// Returns nothing when the folder may be used, else the reason for refusing it. The order matters:
// path checks come first and touch nothing, then the folder is recognised or made, and only then
// does a reset delete anything.
std::optional<UITestScratchRefusal> prepareUITestScratchFolder(const UITestConfig& config) {
    const QString raw = config.dataDirectory();
    auto refuse = [&](const QString& why) {
        return UITestScratchRefusal{QStringLiteral("Refusing UITEST_DATA_DIRECTORY %1: %2").arg(raw, why)};
    };
    if (raw.isEmpty() || !QDir::isAbsolutePath(raw)) return refuse(QStringLiteral("it must be an absolute path"));
    const QString folder = cleaned(raw);
    if (folder == QStringLiteral("/")) return refuse(QStringLiteral("it is the file-system root"));

    const QString home = cleaned(QDir::homePath());
    // Asks whether the folder is the home folder or lies above it; a scratch folder inside the
    // home folder passes.
    if (containsOrEquals(folder, home)) return refuse(QStringLiteral("it is the home folder or holds it"));
    const QString data = cleaned(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QString config_ = cleaned(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    for (const QString& real : {data, config_}) {
        if (containsOrEquals(folder, real)) return refuse(QStringLiteral("it is a real data folder or holds one"));
    }
    for (const QString& name :
         {QStringLiteral("KavraClipboardManagerPlain"), QStringLiteral("KavraClipboardManagerEncrypted"),
          QStringLiteral("KavraClipboardManagerSecrets"), QStringLiteral("app.kavra.ClipboardManager")}) {
        for (const QString& base : {data, config_}) {
            // The arguments are the other way round from the checks above: here the scratch folder
            // must not lie at or below one of the app's own folders. The default scratch name
            // passes, as it matches none of them whole.
            if (!base.isEmpty() && containsOrEquals(QDir(base).filePath(name), folder))
                return refuse(QStringLiteral("it lies inside the real history"));
        }
    }

    const QFileInfo info(folder);
    const QString marker = QDir(folder).filePath(uiTestScratchMarkerName);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    if (info.exists() || info.isSymLink()) {
        if (!info.isDir() || info.isSymLink())
            return refuse(QStringLiteral("something other than a folder is in the way"));
        // The marker is the proof that an earlier run made the folder. Without it even an empty
        // folder is refused, so a mistyped path to someone's files never reaches the reset.
        if (!QFileInfo(marker).isFile())
            return refuse(QStringLiteral("it exists and was not made by an earlier automated run"));
    } else {
        if (const int error = createPrivateFolders(QFile::encodeName(folder)))
            return refuse(QStringLiteral("it could not be made: ") + QString::fromLocal8Bit(std::strerror(error)));
        // Written straight after the folder is made, so that the next run finds it; any nonzero
        // result counts as failure.
        if (writePrivateFileAtomically(QFile::encodeName(marker), QByteArrayLiteral("kavra automated-run scratch\n")))
            return refuse(QStringLiteral("its marker file could not be written"));
    }

    if (config.resetOnLaunch) {
        const QDir dir(folder);
        for (const QString& name : namesMadeInScratch()) {
            const QFileInfo entry(dir.filePath(name));
            // isDir() follows links, so a link to a folder is sent to the branch below, which
            // removes the link itself and leaves its target's contents alone.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else if (entry.exists() || entry.isSymLink())
                QFile::remove(entry.filePath());
        }
    }
    return std::nullopt;
}

}  // namespace kavra
