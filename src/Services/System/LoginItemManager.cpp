/*
 * Makes the application start at login by writing one desktop entry file, and stops it by deleting
 * that file. Nothing is remembered between calls: paths are derived anew each time, and status()
 * reads the file itself. An empty path stands for a missing configuration folder; status() turns
 * it into unavailable, while setEnabled() throws. Enabling runs from the binary's path through
 * quotedExecArgument() and entryText() to the folder and then the file.
 */
#include "Services/System/LoginItemManager.h"

#include "Platform/CommandLineProgram.h"
#include "Platform/PrivateFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kavra {
namespace {

std::runtime_error failure(int error) { return std::runtime_error(std::strerror(error)); }

// "Hidden=true" in the [Desktop Entry] group turns an autostart entry off.
bool isHidden(const QByteArray& text) {
    bool inMainGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // Each group header decides afresh, so a Hidden key in a later group does not count.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        // Both sides are trimmed, so "Hidden = true" matches too; the comparison is
        // case-sensitive, so "True" does not.
        if (line.left(equals).trimmed() == "Hidden" && line.mid(equals + 1).trimmed() == "true") return true;
    }
    return false;
}

}  // namespace

LoginItemManager::LoginItemManager(Options options)
    : configHome_(std::move(options.configHome)), executablePath_(std::move(options.executablePath)) {}

QString LoginItemManager::autostartFolder() const {
    const QString home =
        configHome_ ? *configHome_ : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (home.isEmpty()) return {};
    return QDir(home).filePath(QStringLiteral("autostart"));
}

QString LoginItemManager::entryPath() const {
    const QString folder = autostartFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(entryFileName);
}

LoginItemStatus LoginItemManager::status() const {
    const QString path = entryPath();
    if (path.isEmpty()) return LoginItemStatus::unavailable;
    QFile file(path);
    // A missing file and one that cannot be read both count as disabled.
    if (!file.open(QIODevice::ReadOnly)) return LoginItemStatus::disabled;
    // An autostart entry is a few hundred bytes; a huge file is not ours.
    const QByteArray text = file.read(64 * 1024);
    return isHidden(text) ? LoginItemStatus::disabled : LoginItemStatus::enabled;
}

QString LoginItemManager::quotedExecArgument(const QString& path) {
    // Two layers of escaping, and their order matters: the argument is quoted first, then the
    // result is escaped as a string value. For /a$b the first loop gives "/a\$b" and the second
    // "/a\\$b"; one backslash in the path ends up as four.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        // Inside a quoted argument these four take a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The value is a string: each backslash is written twice; a literal
    // percent sign is written twice so it is no field code.
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\') value += u'\\';
        if (c == u'%') value += u'%';
        value += c;
    }
    return value;
}

QByteArray LoginItemManager::entryText(const QString& executablePath) {
    // A line break in the path would end the Exec line and let the rest be read as further keys.
    for (const QChar c : executablePath)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw std::runtime_error("The application's path holds a control character.");
    return QByteArrayLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Kavra Clipboard\n"
               "Comment=Clipboard history\n"
               "Icon=app.kavra.ClipboardManager\n") +
           QByteArrayLiteral("Exec=") + quotedExecArgument(executablePath).toUtf8() +
           QByteArrayLiteral(
               "\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n");
}

void LoginItemManager::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (path.isEmpty()) throw std::runtime_error("No configuration folder was found.");
    if (!enabled) {
        QFile file(path);
        // Turning off what is already off succeeds without an error.
        if (!file.exists()) return;
        if (!file.remove()) throw std::runtime_error(file.errorString().toStdString());
        return;
    }
    const QString binary = executablePath_ ? *executablePath_ : commandLineProgramPath();
    // The entry is read later from another working directory, so a relative path is made absolute
    // here.
    const QByteArray text = entryText(QFileInfo(binary).absoluteFilePath());
    // The folder comes first because the file is written into it; either step's error code becomes
    // the text of the exception.
    if (const int error = createPrivateFolders(QFile::encodeName(autostartFolder()))) throw failure(error);
    if (const auto failed = writePrivateFileAtomically(QFile::encodeName(path), text)) throw failure(failed->error);
}

void LoginItemManager::openSystemSettingsLoginItems() {
    const QString folder = autostartFolder();
    if (folder.isEmpty()) return;
    createPrivateFolders(QFile::encodeName(folder));
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace kavra
