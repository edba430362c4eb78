/*
 * Checks reading and writing of settings export files. Small helpers wrap a settings object in a
 * valid header and turn a thrown export error into a comparable code. The tests cover defaults for
 * missing settings, refusal of damaged or foreign files, and a fixed snapshot compared with a
 * golden file. That last test also decodes what it wrote, tying writer and reader together.
 */
#include "Models/SettingsExport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kavra;
using ErrorCode = SettingsExportError::Code;

namespace {

// Builds the file text around the given settings. A null array leaves the settings key out
// altogether, while the text null writes the key with a null value; both cases are needed because
// both must be refused. Passing another head replaces magic and version together.
QByteArray fileWith(const QByteArray& settings,
                    const QByteArray& head = R"("magic":"kavra.settings.export","version":1)") {
    return "{" + head + R"(,"exportedAt":1,"appVersion":"1")" +
           (settings.isNull() ? QByteArray() : ",\"settings\":" + settings) + "}";
}

// Returns nothing when decoding succeeds, so an accepted file shows up as a mismatch with the
// expected code. The version is written only when an export error was caught; otherwise the
// caller's value stays as it was.
std::optional<ErrorCode> errorOf(const QByteArray& bytes, qint64* version = nullptr) {
    try {
        decodeSettingsExportFile(bytes);
    } catch (const SettingsExportError& error) {
        if (version) *version = error.version();
        return error.code();
    }
    return std::nullopt;
}

// Also removes spaces inside string values, so it has to be applied to both sides of a comparison.
// It works on its own copy, since replace changes the array in place.
QByteArray withoutSpaces(QByteArray bytes) {
    bytes.replace(' ', "");
    bytes.replace('\n', "");
    return bytes;
}

}  // namespace

TEST(SettingsExport, EmptySettingsDecodeToTheDefaults) {
    const SettingsExportPayload payload = decodeSettingsExportFile(fileWith("{}"));
    EXPECT_EQ(payload.settings, AppSettingsSnapshot{});
    EXPECT_FALSE(payload.bundleIdentifier);
    const AppSettingsSnapshot& s = payload.settings;
    EXPECT_EQ(s.themeMode, "system");
    EXPECT_EQ(s.copySoundName, "Pop");
    EXPECT_EQ(s.idleTimeoutMinutes, 5);
    EXPECT_EQ(s.sidebarPreferredWidth, 520.0);
    EXPECT_FALSE(s.sidebarShortcut);
    // For the shortcut, null means the same as a missing key. In the next check the theme keeps
    // its capital letter, so decoding neither normalises nor rejects that word.
    EXPECT_FALSE(decodeSettingsExportFile(fileWith(R"({"sidebarShortcut":null})")).settings.sidebarShortcut);
    EXPECT_EQ(decodeSettingsExportFile(fileWith(R"({"themeMode":"Dark","unknown":[1]})")).settings.themeMode, "Dark");
}

TEST(SettingsExport, HostileFilesAreRefused) {
    // 100000 nested lists inside an otherwise unknown key. Ignoring the key is not enough: the
    // reader must refuse such depth without exhausting the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // The order of checks shows in the codes. Wrong magic with version 2 reports the format, so
    // magic is judged before version. A repeated key is malformed even when both values are valid
    // on their own, because readers could disagree about which one counts. Key code 4294967296 is
    // one past the 32-bit range and would wrap to 0 if narrowed.
    const std::pair<QByteArray, ErrorCode> cases[] = {
        {"", ErrorCode::malformedPayload},
        {fileWith("{}").chopped(1), ErrorCode::malformedPayload},
        {"[]", ErrorCode::malformedPayload},
        {fileWith(QByteArray()), ErrorCode::malformedPayload},
        {fileWith("null"), ErrorCode::malformedPayload},
        {fileWith(R"({"idleTimeoutMinutes":"5"})"), ErrorCode::malformedPayload},
        {fileWith(R"({"idleTimeoutMinutes":5.5})"), ErrorCode::malformedPayload},
        {fileWith(R"({"themeMode":1})"), ErrorCode::malformedPayload},
        {fileWith(R"({"appCapturePolicies":[{"bundleId":"a","action":"block"}]})"), ErrorCode::malformedPayload},
        {fileWith(R"({"appCapturePolicies":[{"action":"ignore"}]})"), ErrorCode::malformedPayload},
        {fileWith(R"({"appCapturePolicies":["a"]})"), ErrorCode::malformedPayload},
        {fileWith(R"({"sidebarShortcut":{"keyCode":9}})"), ErrorCode::malformedPayload},
        {fileWith(R"({"sidebarShortcut":{"keyCode":-1,"modifiersRawValue":0}})"), ErrorCode::malformedPayload},
        {fileWith(R"({"sidebarShortcut":{"keyCode":4294967296,"modifiersRawValue":0}})"), ErrorCode::malformedPayload},
        {fileWith(R"({"themeMode":"dark","themeMode":"light"})"), ErrorCode::malformedPayload},
        {fileWith("{}", R"("magic":"kavra.settings.export","magic":"x","version":1)"), ErrorCode::malformedPayload},
        {fileWith(R"({"a":)" + deep + "}"), ErrorCode::malformedPayload},
        {fileWith("{}", R"("magic":"other","version":2)"), ErrorCode::unsupportedFormat},
        {fileWith("{}", R"("magic":"kavra.settings.export","version":0)"), ErrorCode::unsupportedVersion},
        {fileWith("{}", R"("magic":"kavra.settings.export","version":2)"), ErrorCode::unsupportedVersion},
        {QByteArray("{\"magic\":\"kavra.settings.export\"\0}", 33), ErrorCode::malformedPayload},
        {QByteArray("{\"magic\":\"\xff\xfe\"}"), ErrorCode::malformedPayload},
    };
    // The message is cut to 200 bytes because the deeply nested case is over 200000 bytes long.
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(errorOf(bytes), expected) << bytes.left(200).toStdString();
    // Starts at 0, which is not the expected number, so the check passes only if the error really
    // carries the version found in the file.
    qint64 version = 0;
    errorOf(fileWith("{}", R"("magic":"kavra.settings.export","version":2)"), &version);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(SettingsExportError::unsupportedVersion(2).message(), "Unsupported settings export version 2.");
    EXPECT_EQ(SettingsExportError(ErrorCode::unsupportedFormat).message(), "Unsupported settings export format.");
    EXPECT_EQ(SettingsExportError(ErrorCode::malformedPayload).message(), "Settings export file is malformed.");
}

TEST(SettingsExport, FileOfAFixedSnapshotEqualsItsGoldenFile) {
    // Fields not set below keep their defaults, so a changed default can also make the golden
    // comparison fail.
    AppSettingsSnapshot snapshot;
    snapshot.themeMode = QStringLiteral("dark");
    snapshot.appLanguage = QStringLiteral("japanese");
    snapshot.copySoundName = QStringLiteral("Glass");
    snapshot.historyRetentionPolicy = QStringLiteral("days7");
    // One rule has a name and the other has none, which puts both the written and the omitted form
    // into the file. The slash in the name also pins how the writer treats a character that JSON
    // allows but does not require to be escaped.
    snapshot.appCapturePolicies = {
        {QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("KeePassXC/2"), AppCapturePolicyAction::ignore},
        {QStringLiteral("firefox"), std::nullopt, AppCapturePolicyAction::sensitive}};
    snapshot.idleTimeoutMinutes = 15;
    snapshot.sidebarPreferredWidth = 612.5;
    snapshot.sidebarEdge = QStringLiteral("left");
    snapshot.sidebarEdgePadding = 8;
    snapshot.onboardingCompleted = true;
    snapshot.sidebarShortcut = SidebarShortcut{9, SidebarShortcut::ctrlFlag | SidebarShortcut::shiftFlag};
    // Export time and app version are passed in as fixed values, so the output does not depend on
    // the clock or the build.
    const SettingsExportPayload payload =
        SettingsExportPayload::make({.settings = snapshot,
                                     .exportedAt = 1767225600000,
                                     .appVersion = QStringLiteral("1.4.0"),
                                     .bundleIdentifier = QStringLiteral("app.kavra.ClipboardManager")});
    const QString goldenPath = QStringLiteral(KAVRA_FIXTURES_DIR "/export/settings.kavrasettings");
    // With this variable set, the test rewrites the golden file and then compares the output with
    // what it has just written. Only a run without it checks the format against the stored file.
    if (qEnvironmentVariableIsSet("KAVRA_WRITE_GOLDEN")) {
        // Local to this block so that its destructor flushes and closes the file before it is
        // opened again for reading.
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(payload.toFileBytes());
    }
    QFile golden(goldenPath);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    const QByteArray written = payload.toFileBytes();
    // Layout is ignored here, so the newline count is compared separately below.
    EXPECT_EQ(withoutSpaces(written), withoutSpaces(expected)) << written.toStdString();
    // One key per line.
    EXPECT_EQ(written.count('\n'), expected.count('\n'));
    EXPECT_EQ(decodeSettingsExportFile(written), payload);
}
