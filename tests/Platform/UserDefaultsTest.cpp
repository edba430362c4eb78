/*
 * Checks the preferences store against real files in a temporary directory: values written by one
 * object are read back by another, and a read under the wrong type comes back empty instead of
 * converted. An unparsable file behaves like an empty store, and file and folder modes are checked
 * on disk.
 */
#include "Platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>

using namespace kavra;

TEST(UserDefaults, TypesSurviveARoundTripThroughTheFile) {
    test::TempDir dir;
    const QString path = dir.filePath("sub/prefs.json");
    {
        UserDefaults defaults(path);
        defaults.setBool("flag", true);
        // The value is 2^53 + 1: a detour through double would return 9007199254740992 and fail
        // the exact comparison below.
        defaults.setInteger("count", 9007199254740993LL);  // not representable as a double
        defaults.setDouble("ratio", 5.0);
        defaults.setString("name", "true");
        defaults.setData("blob", QByteArray("\x00\x01\xff", 3));
    }
    // The writer's scope has ended, so these values can come only from the file.
    UserDefaults reread(path);
    EXPECT_EQ(reread.boolValue("flag"), true);
    EXPECT_EQ(reread.integerValue("count"), 9007199254740993LL);
    EXPECT_EQ(reread.doubleValue("ratio"), 5.0);
    // A whole-valued double must keep its type: 5.0 is not readable as the integer 5, whereas an
    // integer is readable as a double in the next test.
    EXPECT_EQ(reread.integerValue("ratio"), std::nullopt);
    EXPECT_EQ(reread.stringValue("name"), QString("true"));
    EXPECT_EQ(reread.boolValue("name"), std::nullopt);
    EXPECT_EQ(reread.dataValue("blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(UserDefaults, WrongTypeOrMissingReadsAsAbsent) {
    test::TempDir dir;
    UserDefaults defaults(dir.filePath("p.json"));
    defaults.setInteger("idleTimeoutMinutes", 5);
    EXPECT_EQ(defaults.boolValue("idleTimeoutMinutes"), std::nullopt);
    EXPECT_EQ(defaults.stringValue("idleTimeoutMinutes"), std::nullopt);
    EXPECT_EQ(defaults.doubleValue("idleTimeoutMinutes"), 5.0);
    EXPECT_EQ(defaults.boolValue("missing"), std::nullopt);
    defaults.remove("idleTimeoutMinutes");
    EXPECT_FALSE(defaults.contains("idleTimeoutMinutes"));
}

TEST(UserDefaults, CorruptFileReadsAsEmpty) {
    test::TempDir dir;
    const QString path = dir.filePath("p.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains("anything"));
}

TEST(UserDefaults, OnlyFoldersItCreatesAreMadePrivate) {
    test::TempDir dir;
    const QByteArray shared = QFile::encodeName(dir.filePath("shared"));
    ASSERT_EQ(::mkdir(shared.constData(), 0700), 0);
    // The umask filters mkdir's mode but not chmod's, so the sticky, world-writable mode is set
    // separately.
    ASSERT_EQ(::chmod(shared.constData(), 01777), 0);
    // With no umask, the 0700 expected below must come from the store's own doing.
    const mode_t previous = ::umask(0);
    { UserDefaults(dir.filePath("shared/prefs.json")).setBool("flag", true); }
    { UserDefaults(dir.filePath("shared/own/prefs.json")).setBool("flag", true); }
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(shared.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 01777u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("shared/own")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}
