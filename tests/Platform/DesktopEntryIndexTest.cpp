// The desktop-entry index follows the applications folders as a menu does:
// an entry installed, changed or removed after it was built is used.
#include "Platform/Linux/DesktopEntry.h"

#include "support/PumpEvents.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace kavra {
namespace {

using namespace std::chrono_literals;

QByteArray entryText(const char* name) {
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\n";
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString nameOf(const DesktopEntryIndex& index, const QString& id) {
    const std::optional<DesktopEntry> entry = index.entry(id);
    return entry ? entry->name : QString();
}

class DesktopEntryIndexTest : public ::testing::Test {
protected:
    ~DesktopEntryIndexTest() override { QThreadPool::globalInstance()->waitForDone(); }
    // Until the index has been read again since `generation`.
    static bool readAgain(const DesktopEntryIndex& index, int generation) {
        return test::pumpUntil([&] { return index.generation() > generation; }, 20000);
    }
    test::TempDir home;
    test::TempDir system;
};

TEST_F(DesktopEntryIndexTest, AnEntryInstalledChangedOrRemovedAfterTheIndexWasBuiltIsUsed) {
    // The user's data folder has no applications folder yet.
    const QString systemApps = QDir(system.path()).filePath(QStringLiteral("applications"));
    ASSERT_TRUE(QDir().mkpath(systemApps + QStringLiteral("/vendor")));
    ASSERT_TRUE(write(systemApps + QStringLiteral("/org.example.Old.desktop"), entryText("Old")));
    DesktopEntryIndex index({home.path(), system.path()}, 50ms);
    EXPECT_EQ(nameOf(index, QStringLiteral("org.example.Old")), QStringLiteral("Old"));
    EXPECT_FALSE(index.entry(QStringLiteral("org.example.New")));

    // Made empty, read, then written: as an editor or a slow copy does.
    const QString added = systemApps + QStringLiteral("/org.example.New.desktop");
    int generation = index.generation();
    ASSERT_TRUE(write(added, {}));
    ASSERT_TRUE(readAgain(index, generation));
    EXPECT_FALSE(index.entry(QStringLiteral("org.example.New")));
    ASSERT_TRUE(write(added, entryText("New App")));
    EXPECT_TRUE(test::pumpUntil([&] { return nameOf(index, QStringLiteral("org.example.New")) == "New App"; }, 20000));

    // Changed in place, in a subfolder, and removed.
    ASSERT_TRUE(write(systemApps + QStringLiteral("/vendor/tool.desktop"), entryText("Tool")));
    EXPECT_TRUE(test::pumpUntil([&] { return nameOf(index, QStringLiteral("vendor-tool")) == "Tool"; }, 20000));
    ASSERT_TRUE(write(systemApps + QStringLiteral("/org.example.Old.desktop"), entryText("Old, renamed")));
    EXPECT_TRUE(
        test::pumpUntil([&] { return nameOf(index, QStringLiteral("org.example.Old")) == "Old, renamed"; }, 20000));
    ASSERT_TRUE(QFile::remove(added));
    EXPECT_TRUE(test::pumpUntil([&] { return !index.entry(QStringLiteral("org.example.New")); }, 20000));

    // The user's first local entry makes its applications folder, which wins.
    const QString homeApps = QDir(home.path()).filePath(QStringLiteral("applications"));
    ASSERT_TRUE(QDir().mkpath(homeApps));
    ASSERT_TRUE(write(homeApps + QStringLiteral("/org.example.Old.desktop"), entryText("Mine")));
    EXPECT_TRUE(test::pumpUntil([&] { return nameOf(index, QStringLiteral("org.example.Old")) == "Mine"; }, 20000));
}

}  // namespace
}  // namespace kavra
