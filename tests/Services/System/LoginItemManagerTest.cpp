// The XDG autostart entry: what it starts, how its Exec= line survives odd
// paths, how it is read back, and what a failure shows.
#include "Services/System/LoginItemManager.h"

#include "ViewModels/AppModelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace kavra {
namespace {

// The Desktop Entry rules read back: the string value's escapes, then the
// quoted arguments of Exec (inside quotes a backslash escapes ", `, $ and \),
// then "%%" as a literal percent sign.
QStringList parseExec(const QString& value) {
    // The two layers must be undone in this order. A literal backslash inside a quoted argument
    // takes four in the file: this pass leaves two, and the quote pass below leaves one.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            // Any other escaped character stands for itself, which is how a doubled backslash
            // becomes one. A lone backslash at the very end falls to the other branch and is kept.
            unescaped += next == u's' ? u' ' : next == u'n' ? u'\n' : next == u't' ? u'\t' : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    // inArgument is tracked apart from the collected text so that an empty pair of quotes still
    // counts as an argument, while a run of spaces adds none.
    bool quoted = false, inArgument = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < unescaped.size()) {
                current += unescaped[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            // A quote starts or continues an argument but its closing does not end one; only an
            // unquoted space does. So a"b c"d reads as the single argument ab cd.
            quoted = inArgument = true;
        } else if (c == u' ') {
            if (inArgument) arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no space after it to push it out.
    if (inArgument) arguments << current;
    // Done after splitting, on each argument: "100%%" becomes "100%", while a single percent sign
    // stays as it is.
    for (QString& argument : arguments) argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

QString execLine(const QByteArray& entry) {
    // Matching at the line start keeps a TryExec= line from being taken for Exec=. With no such
    // line the result is empty, parses to no arguments and so fails the comparison in the test.
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    return {};
}

TEST(LoginItemManager, ExecGivesBackTheBinaryPathForAwkwardPaths) {
    const QStringList paths{
        QStringLiteral("/usr/bin/kavra"),
        QStringLiteral("/opt/My Apps/kavra"),
        QStringLiteral("/opt/quote\"d/kavra"),
        QStringLiteral("/opt/back\\slash/kavra"),
        QStringLiteral("/opt/$HOME/kavra"),
        QStringLiteral("/opt/100%/kavra %f"),
        QStringLiteral("/opt/`tick`/it's;&|<>*?#()~/kavra"),
        QStringLiteral("/opt/ünï cödé/kavra"),
    };
    for (const QString& path : paths) {
        const QString exec = execLine(LoginItemManager::entryText(path));
        // Comparing the whole list also proves that the path stays one argument; an unquoted
        // "/opt/My Apps/kavra" would come back as two.
        EXPECT_EQ(parseExec(exec), QStringList{path}) << exec.toStdString();
    }
    // A line break in the path is refused with an exception instead of being written into the
    // entry.
    EXPECT_THROW(LoginItemManager::entryText(QStringLiteral("/opt/new\nline/kavra")), std::runtime_error);
}

class LoginItemFolderTest : public ::testing::Test {
protected:
    LoginItemManager manager() {
        // Each call builds a new manager over the same folder, so what it reports comes from the
        // entry on disk, not from an earlier instance.
        return LoginItemManager({.configHome = home.path(), .executablePath = QStringLiteral("/opt/My Apps/kavra")});
    }
    QString entryPath() const {
        // Spelled out here instead of asked from the manager, so a changed folder or file name
        // shows up as a failure.
        return QDir(home.path()).filePath(QStringLiteral("autostart/app.kavra.ClipboardManager.desktop"));
    }
    test::TempDir home;
};

TEST_F(LoginItemFolderTest, EnableWritesAValidEntryAndDisableRemovesIt) {
    LoginItemManager items = manager();
    EXPECT_EQ(items.status(), LoginItemStatus::disabled);
    items.setEnabled(true);
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    ASSERT_TRUE(QFile::exists(entryPath()));

    // The validator is optional on the machine running the tests; without it only the presence of
    // the file and the status are checked.
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {entryPath()});
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        // The output is still unread here, since the message after the check above is evaluated
        // only when that check fails. This catches remarks the validator prints while still
        // exiting with 0.
        EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty());
    }

    items.setEnabled(false);
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(items.status(), LoginItemStatus::disabled);
    items.setEnabled(false);  // nothing left to remove is no failure
}

TEST_F(LoginItemFolderTest, AHiddenEntryReadsAsDisabled) {
    // Nothing has called setEnabled() here, so the autostart folder does not exist yet.
    QDir().mkpath(QFileInfo(entryPath()).path());
    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The entry has a type, a name and a command, which leaves Hidden=true as the reason it reads
    // as disabled.
    file.write("[Desktop Entry]\nType=Application\nName=Kavra Clipboard\nExec=kavra\nHidden=true\n");
    // Closing flushes the buffered bytes, so the manager reads the full entry.
    file.close();
    EXPECT_EQ(manager().status(), LoginItemStatus::disabled);
}

TEST(LoginItemManager, NoConfigurationFolderIsUnavailable) {
    LoginItemManager items({.configHome = QString(), .executablePath = std::nullopt});
    // Asking for the status gives an answer even without a folder; only the attempt to change it
    // throws.
    EXPECT_EQ(items.status(), LoginItemStatus::unavailable);
    EXPECT_THROW(items.setEnabled(true), std::runtime_error);
}

class LoginItemModelTest : public test::AppModelTest {};

TEST_F(LoginItemModelTest, AFolderThatCannotBeWrittenShowsTheFailureAndTheStatusReadBack) {
    // A file where the autostart folder belongs: no user, root included, can write there.
    test::TempDir home;
    QFile blocker(QDir(home.path()).filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppModelOptions given = options();
    // Puts a real manager, pointed at the blocked folder, into the model's dependencies. This must
    // happen before makeModel(), which takes the options over.
    given.dependencies->loginItemManager = std::make_shared<LoginItemManager>(
        LoginItemManager::Options{.configHome = home.path(), .executablePath = QStringLiteral("/usr/bin/kavra")});
    SecurityModeManager::set(SecurityMode::plain);
    AppModel& model = makeModel(std::move(given));
    model.setLaunchAtLogin(true);
    // The model shows what is really on disk, not the true that was just asked for.
    EXPECT_EQ(model.loginItemStatus(), LoginItemStatus::disabled);
    // The ending is the system's text for ENOTDIR, raised because a path component, autostart, is
    // a regular file.
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Could not update launch at login: Not a directory"));
}

}  // namespace
}  // namespace kavra
