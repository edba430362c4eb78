// Automated runs: their switches, the scratch-folder checks that keep them
// away from real data, the reset, the start-up log and the model's branch.
#include "ViewModels/UITestConfig.h"

#include "ViewModels/AppModelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kavra {
namespace {

// Puts the program name first, as in a real argument list, so callers pass only the switches they
// test.
ProcessInfo launch(QStringList arguments, QHash<QString, QString> environment = {}) {
    arguments.prepend(QStringLiteral("kavra"));
    return ProcessInfo{.arguments = std::move(arguments), .environment = std::move(environment)};
}

// Returns void because ASSERT_TRUE needs that. A failed open ends only this helper, and the
// calling test goes on. The file is closed when it goes out of scope, so the bytes can be read
// back after the call.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The marker text for a file that cannot be opened keeps a deleted file distinct from an empty
// one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(UITestLaunchEnvironment, EncodedPairsAndTheirTwoLookUpOrders) {
    using namespace UITestLaunchEnvironment;
    const auto env = [](QStringList args) { return encodedValues(launch(std::move(args))); };
    // A switch with no name and value after it yields no pair.
    EXPECT_TRUE(env({QStringLiteral("--uitest-env")}).isEmpty());
    EXPECT_EQ(env({"--uitest-env", "A", "1", "--uitest-env", "A", "2"}).value("A"), "2");  // later wins
    // The incomplete last pair is dropped, while the complete one before it is kept.
    EXPECT_EQ(env({"--uitest-env", "A", "1", "--uitest-env", "B"}), (QHash<QString, QString>{{"A", "1"}}));
    EXPECT_EQ(env({"x", "--uitest-env", "K", "V", "y"}), (QHash<QString, QString>{{"K", "V"}}));

    // Both variables are set in both places with conflicting values, so each look-up below shows
    // which source it prefers.
    const ProcessInfo both = launch({"--uitest-mode", "--uitest-env", "UITEST_ENABLE_GLOBAL_HOTKEY", "1",
                                     "--uitest-env", "UITEST_FORCE_SECURITY_MODE", "encrypted"},
                                    {{"UITEST_ENABLE_GLOBAL_HOTKEY", "0"}, {"UITEST_FORCE_SECURITY_MODE", "plain"}});
    // value(for:): the process variable wins; the merged view: the encoded pair wins.
    EXPECT_EQ(value(QStringLiteral("UITEST_ENABLE_GLOBAL_HOTKEY"), both), QStringLiteral("0"));
    EXPECT_EQ(mergedEnvironment(both).value(QStringLiteral("UITEST_FORCE_SECURITY_MODE")), QStringLiteral("encrypted"));
    // An absent name gives no value at all, which differs from a variable set to an empty string.
    EXPECT_EQ(value(QStringLiteral("ABSENT"), both), std::nullopt);
}

TEST(UITestLaunchEnvironment, TheGlobalHotKeyOfAnAutomatedRunNeedsExactlyOne) {
    using UITestLaunchEnvironment::globalHotKeyEnabled;
    const QString key = QStringLiteral("UITEST_ENABLE_GLOBAL_HOTKEY");
    // In an automated run only the exact text "1" enables the key: "true", " 1" and an empty value
    // all leave it off. Without --uitest-mode the result is true, even when the variable is "0".
    const struct {
        QStringList arguments;
        QHash<QString, QString> environment;
        bool enabled;
    } cases[] = {
        {{"--uitest-mode"}, {{key, "1"}}, true},
        {{"--uitest-mode", "--uitest-env", key, "1"}, {}, true},
        {{"--uitest-mode"}, {}, false},
        {{"--uitest-mode"}, {{key, "0"}}, false},
        {{"--uitest-mode"}, {{key, "true"}}, false},
        {{"--uitest-mode"}, {{key, " 1"}}, false},
        {{"--uitest-mode"}, {{key, ""}}, false},
        {{"--uitest-mode", "--uitest-env", key, "0"}, {}, false},
        // The process variable wins over the launch's pair.
        {{"--uitest-mode", "--uitest-env", key, "1"}, {{key, "0"}}, false},
        // An ordinary launch registers it whatever the variable says.
        {{}, {}, true},
        {{}, {{key, "0"}}, true},
        {{"--uitest-env", key, "0"}, {}, true},
    };
    // On failure the variable is printed as "<unset>" when absent, so that row can be told from
    // the one with an empty value.
    for (const auto& c : cases)
        EXPECT_EQ(globalHotKeyEnabled(launch(c.arguments, c.environment)), c.enabled)
            << c.arguments.join(' ').toStdString() << " / " << c.environment.value(key, "<unset>").toStdString();
}

// Three things are needed together: --uitest-mode, UITEST_AUTO_PASSWORD set to 1, and a password
// in the process environment. Each case that leaves one out must give no password.
TEST(UITestLaunchEnvironment, TheAutomaticPasswordComesOnlyFromTheTestsEnvironment) {
    using UITestLaunchEnvironment::autoPassword;
    EXPECT_EQ(autoPassword(launch({"--uitest-mode"}, {{"UITEST_AUTO_PASSWORD", "1"}})), std::nullopt);
    EXPECT_EQ(autoPassword(
                  launch({"--uitest-mode"}, {{"UITEST_AUTO_PASSWORD", "1"}, {"UITEST_VAULT_PASSWORD", "s3cret pass"}})),
              QStringLiteral("s3cret pass"));
    EXPECT_EQ(autoPassword(launch({}, {{"UITEST_AUTO_PASSWORD", "1"}, {"UITEST_VAULT_PASSWORD", "x"}})), std::nullopt);
    // Here the password comes as an encoded argument pair. The general look-up would accept that,
    // but autoPassword must not.
    EXPECT_EQ(autoPassword(launch({"--uitest-mode", "--uitest-env", "UITEST_VAULT_PASSWORD", "argv"},
                                  {{"UITEST_AUTO_PASSWORD", "1"}})),
              std::nullopt);
}

TEST(UITestConfig, ScratchFolderComesFromTheEnvironmentOnlyInAutomatedRuns) {
    // The trailing slash must not lead to a double slash in the paths derived below.
    const QHash<QString, QString> env{{"UITEST_DATA_DIRECTORY", "/tmp/kavra-run-x/"}};
    const UITestConfig run = UITestConfig::fromProcessInfo(launch({"--uitest-mode", "--uitest-reset"}, env));
    EXPECT_TRUE(run.isUITest);
    EXPECT_TRUE(run.resetOnLaunch);
    EXPECT_EQ(run.dbPath, QStringLiteral("/tmp/kavra-run-x/test.db"));
    EXPECT_EQ(run.blobsPath, QStringLiteral("/tmp/kavra-run-x/blobs"));
    EXPECT_EQ(run.stateDumpPath, QStringLiteral("/tmp/kavra-run-x/state.json"));
    // Only the ending is compared. The export path is not placed in the scratch folder, unlike the
    // other three.
    EXPECT_TRUE(run.exportPath.endsWith(QStringLiteral("/KavraClipboardManagerUITest/history-export.json")));

    // Same environment but no --uitest-mode, so the folder variable is ignored and a default
    // folder is used.
    const UITestConfig ordinary = UITestConfig::fromProcessInfo(launch({"--uitest-reset"}, env));
    EXPECT_FALSE(ordinary.isUITest);
    EXPECT_NE(ordinary.dataDirectory(), QStringLiteral("/tmp/kavra-run-x"));
    EXPECT_TRUE(ordinary.dataDirectory().endsWith(QStringLiteral("/KavraClipboardManagerUITest")));
}

// Gives each test its own temporary folder and builds configurations through the same parsing as a
// launch, with the folder passed in the environment.
class ScratchFolderTest : public ::testing::Test {
protected:
    UITestConfig configFor(const QString& folder, bool reset = false) {
        QStringList args{QStringLiteral("--uitest-mode")};
        if (reset) args << QStringLiteral("--uitest-reset");
        return UITestConfig::fromProcessInfo(launch(args, {{"UITEST_DATA_DIRECTORY", folder}}));
    }
    test::TempDir scratch;
};

TEST_F(ScratchFolderTest, RefusedFoldersAreLeftUntouched) {
    const QString existing = scratch.filePath(QStringLiteral("someones-folder"));
    ASSERT_TRUE(QDir().mkpath(existing));
    writeFile(QDir(existing).filePath(QStringLiteral("canary")), "alive");
    // Named like the database of an automated run, so a reset that wrongly accepted this folder
    // would delete it.
    writeFile(QDir(existing).filePath(QStringLiteral("test.db")), "precious");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QStringList refused{
        QStringLiteral("relative/folder"),
        QStringLiteral("/"),
        QDir::homePath(),
        QDir::cleanPath(QDir::homePath() + QStringLiteral("/..")),
        data,
        QDir(data).filePath(QStringLiteral("KavraClipboardManagerPlain")),
        QDir(data).filePath(QStringLiteral("KavraClipboardManagerPlain/inner")),
        existing,                                           // exists, but not made by an automated run
        QDir(existing).filePath(QStringLiteral("canary")),  // a file
    };
    for (const QString& folder : refused) {
        // Reset is on, so a folder accepted by mistake would also lose files. A returned value
        // means refusal, and an empty one means the folder was accepted.
        const auto refusal = prepareUITestScratchFolder(configFor(folder, true));
        ASSERT_TRUE(refusal) << folder.toStdString();
        EXPECT_TRUE(refusal->message.startsWith(QStringLiteral("Refusing UITEST_DATA_DIRECTORY")))
            << folder.toStdString();
    }
    EXPECT_EQ(readFile(QDir(existing).filePath(QStringLiteral("canary"))), "alive");
    EXPECT_EQ(readFile(QDir(existing).filePath(QStringLiteral("test.db"))), "precious");
    // A refusal must not leave the marker behind, or the same folder would count as an automated
    // run's folder next time.
    EXPECT_FALSE(QFile::exists(QDir(existing).filePath(uiTestScratchMarkerName)));
}

TEST_F(ScratchFolderTest, AResetDeletesOnlyWhatTheAppMadeInItsMarkedFolder) {
    const QString folder = scratch.filePath(QStringLiteral("run"));
    // The folder does not exist yet, so this first call creates it and writes the marker that the
    // reset further down relies on.
    ASSERT_FALSE(prepareUITestScratchFolder(configFor(folder)));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(uiTestScratchMarkerName)));
    // The mask covers Qt's group bits (0x0070) and other bits (0x0007). Owner-only permissions
    // such as 0x7700 give 0, while group read (0x0040) would not.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);  // no one else's

    // The canary stands for a file the app did not make. The entries written after it use the
    // app's own names and must go.
    writeFile(QDir(folder).filePath(QStringLiteral("canary")), "alive");
    writeFile(QDir(folder).filePath(QStringLiteral("test.db")), "old run");
    writeFile(QDir(folder).filePath(QStringLiteral("preferences.json")), "{}");
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("KavraClipboardManagerPlain/blobs"))));
    // Lies next to the run folder and not in it, so the reset must leave it alone.
    const QString realPreferences = scratch.filePath(QStringLiteral("real-preferences.json"));
    writeFile(realPreferences, "{\"capturePaused\": true}");

    ASSERT_FALSE(prepareUITestScratchFolder(configFor(folder, true)));  // the marked folder is accepted again
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("canary"))), "alive");
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("test.db"))));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("preferences.json"))));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("KavraClipboardManagerPlain"))));
    // The marker has to survive the reset, or the next launch would refuse the folder.
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(uiTestScratchMarkerName)));
    EXPECT_EQ(readFile(realPreferences), "{\"capturePaused\": true}");
    EXPECT_EQ(uiTestPreferencesPath(configFor(folder)), QDir(folder).filePath(QStringLiteral("preferences.json")));
}

TEST(UITestStartupLog, PrintsOnlyInAutomatedRuns) {
    testing::internal::CaptureStdout();
    // The arguments hold another automated-run switch but not --uitest-mode, which alone turns
    // printing on.
    uiTestStartupLog(QStringLiteral("hello"), {QStringLiteral("kavra"), QStringLiteral("--uitest-reset")});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    uiTestStartupLog(QStringLiteral("hello"), {QStringLiteral("kavra"), QStringLiteral("--uitest-mode")});
    const std::string line = testing::internal::GetCapturedStdout();
    // The text between the two brackets varies, so only the start and the end of the line are
    // compared.
    EXPECT_TRUE(line.starts_with("[UITestStartup][")) << line;
    EXPECT_TRUE(line.ends_with("] hello\n")) << line;
}

class AutomatedRunModelTest : public test::AppModelTest {
protected:
    // The same argument list goes into the options and the parsed configuration, so the two cannot
    // disagree. The environment holds nothing but the folder, so other settings have to come in as
    // encoded pairs through extra.
    AppModel& makeRun(const QString& folder, QStringList extra = {}) {
        AppModelOptions given = options();
        QStringList args{QStringLiteral("kavra"), QStringLiteral("--uitest-mode")};
        args << extra;
        given.arguments = args;
        given.uiTestConfig = UITestConfig::fromProcessInfo(
            ProcessInfo{.arguments = args, .environment = {{"UITEST_DATA_DIRECTORY", folder}}});
        return makeModel(std::move(given));
    }
};

TEST_F(AutomatedRunModelTest, OpensItsForcedModeInsideTheMarkedScratchFolder) {
    const QString folder = QDir(root.path()).filePath(QStringLiteral("run"));
    // Has to run before the model is made: in a folder without the marker the model opens no
    // store, as the next test shows.
    ASSERT_FALSE(prepareUITestScratchFolder(UITestConfig::fromProcessInfo(
        ProcessInfo{.arguments = {"kavra", "--uitest-mode"}, .environment = {{"UITEST_DATA_DIRECTORY", folder}}})));
    AppModel& model = makeRun(folder, {QStringLiteral("--uitest-env"), QStringLiteral("UITEST_FORCE_SECURITY_MODE"),
                                       QStringLiteral("Encrypted")});
    // "Encrypted" with a capital E does not match, so the run falls back to plain mode, which
    // opens without a password.
    EXPECT_EQ(model.securityMode(), SecurityMode::plain);  // exact "encrypted" only
    EXPECT_TRUE(model.isUnlocked());
    EXPECT_FALSE(model.showModePicker());
    EXPECT_EQ(model.dbPath(), QDir(folder).filePath(QStringLiteral("KavraClipboardManagerPlain/kavra.db")));
    EXPECT_EQ(AppModel::appSupportOverride(), folder);

    // A static call with no path: it works on the override checked just above, so that must still
    // point into the scratch folder.
    AppModel::removeStoreDirs();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("KavraClipboardManagerPlain"))));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(uiTestScratchMarkerName)));
}

TEST_F(AutomatedRunModelTest, AnUnpreparedFolderLeavesEverySwitchInert) {
    const QString folder = QDir(root.path()).filePath(QStringLiteral("unmarked"));
    // Builds a folder that looks like a real store but has no marker, because
    // prepareUITestScratchFolder is never called on it.
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("KavraClipboardManagerPlain"))));
    writeFile(QDir(folder).filePath(QStringLiteral("KavraClipboardManagerPlain/kavra.db")), "someone's history");
    // Asks for a reset as well, so the check on the file's content below shows that nothing was
    // deleted or overwritten.
    AppModel& model = makeRun(folder, {QStringLiteral("--uitest-reset")});
    EXPECT_EQ(model.store(), nullptr);
    EXPECT_FALSE(model.isUnlocked());
    EXPECT_TRUE(model.errorMessageText().startsWith(QStringLiteral("Failed to open environment")));
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("KavraClipboardManagerPlain/kavra.db"))),
              "someone's history");
    // The fixture's count shows that no store was opened at any point, not merely that none is
    // left open.
    EXPECT_EQ(storesOpened, 0);
}

}  // namespace
}  // namespace kavra
