#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavra {

// What a launch is given: its arguments and its process environment. The
// entry reads it once; tests build their own.
struct ProcessInfo {
    QStringList arguments;
    QHash<QString, QString> environment;

    // The running process (QCoreApplication::arguments(), the environment).
    static ProcessInfo current();
};

// The launch configuration of an automated interface run, built once by the
// application entry and held by the model. Nothing here touches the disk;
// prepareUITestScratchFolder does, after its checks.
struct UITestConfig {
    bool isUITest = false;
    bool resetOnLaunch = false;
    QString dbPath;              // the run's database file
    QString blobsPath;           // the run's blob folder
    QString stateDumpPath;       // "state.json" in the scratch folder
    QString exportPath;          // temporary folder/"KavraClipboardManagerUITest"/"history-export.json"
    QString settingsExportPath;  // the same folder/"settings-export.json"

    // The scratch folder: the folder that holds dbPath.
    QString dataDirectory() const;

    // "--uitest-mode" makes the run automated, "--uitest-reset" asks for the
    // reset. The scratch folder is "UITEST_DATA_DIRECTORY" of the process
    // environment in an automated run, else the data folder's
    // "KavraClipboardManagerUITest", else (no data folder) the temporary
    // folder's: an ordinary launch never fails for want of a folder.
    static UITestConfig fromProcessInfo(const ProcessInfo& info = ProcessInfo::current());
};

// The launch switches of automated runs. Main thread.
namespace UITestLaunchEnvironment {
// The "--uitest-env" KEY VALUE triples, a later key replacing an earlier one;
// a trailing triple without its value is ignored.
QHash<QString, QString> encodedValues(const ProcessInfo& info);
// The process environment with the encoded pairs laid over it (they win).
QHash<QString, QString> mergedEnvironment(const ProcessInfo& info);
// The process variable when set, else the encoded value (the process wins).
std::optional<QString> value(const QString& key, const ProcessInfo& info);
// Whether the global hot key is registered and its press acts: always in an
// ordinary launch (the variable is not looked up there); in an automated run
// only when value("UITEST_ENABLE_GLOBAL_HOTKEY") is exactly "1".
bool globalHotKeyEnabled(const ProcessInfo& info);
// The password a storage-mode switch uses in an automated run:
// "UITEST_VAULT_PASSWORD" of the test's environment when "UITEST_AUTO_PASSWORD"
// is "1"; none otherwise. There is no built-in password.
std::optional<QString> autoPassword(const ProcessInfo& info);
}  // namespace UITestLaunchEnvironment

// One "[UITestStartup][<ISO 8601 time>] message" line on standard output,
// only when the arguments contain "--uitest-mode". Any thread.
void uiTestStartupLog(const QString& message, const QStringList& arguments);
void uiTestStartupLog(const QString& message);

// Why a scratch folder was refused; the message is shown as it is.
struct UITestScratchRefusal {
    QString message;
};

// Checks the scratch folder of an automated run and makes it ready:
// it must be an absolute path other than the root, the home folder (or a
// folder above it) and the real data and preference folders, and must either
// not exist (it is then made 0700 with a marker file) or hold the marker this
// app wrote. With a reset, only the names the app makes inside it are
// deleted. On a refusal nothing is touched. Main thread.
std::optional<UITestScratchRefusal> prepareUITestScratchFolder(const UITestConfig& config);

// The name of the marker file a scratch folder made by the app holds.
inline const QString uiTestScratchMarkerName = QStringLiteral(".kavra-uitest-scratch");
// The preferences file of an automated run, inside its scratch folder.
QString uiTestPreferencesPath(const UITestConfig& config);

}  // namespace kavra
