#include "ViewModels/StorageFolders.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kavra;
using namespace kavra::test;

namespace {

class StorageFoldersTest : public ::testing::Test {
protected:
    QString plain() const { return root.filePath(QStringLiteral("KavraClipboardManagerPlain")); }
    QString encrypted() const { return root.filePath(QStringLiteral("KavraClipboardManagerEncrypted")); }
    // Returns void because the fatal assertions require it. A failure ends only this helper, not
    // the calling test.
    static void makeHistory(const QString& folder) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/blobs")));
        QFile db(folder + QStringLiteral("/kavra.db"));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        db.write("history");
    }
    // Hidden entries must be listed: the trash names begin with a dot and would otherwise escape
    // the checks.
    QStringList entries() const {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    TempDir root;
};

TEST_F(StorageFoldersTest, StartupLeavesExactlyTheStoredModeAfterAnInterruptedSwitch) {
    struct Case {
        const char* name;
        std::optional<SecurityMode> stored;
        bool plainMarked;
        bool encryptedMarked;
        bool plainKept;
        bool encryptedKept;
    };
    // A marker alone does not condemn a folder. With encrypted stored and marked, encrypted stays
    // and plain goes; with plain stored and encrypted marked, encrypted goes. Without a stored
    // mode the marked folder is removed, and without a marker both stay.
    const Case cases[] = {
        {"unfinished destination", SecurityMode::plain, false, true, true, false},
        {"committed, source left", SecurityMode::encrypted, false, true, false, true},
        {"committed back to plain", SecurityMode::plain, true, false, true, false},
        {"unfinished without a stored mode", std::nullopt, true, false, false, true},
        {"no marker: nothing removed", SecurityMode::plain, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one root, so each starts by emptying it.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        makeHistory(plain());
        makeHistory(encrypted());
        if (c.plainMarked) {
            // A returned value means failure, so an empty result is the success expected here.
            ASSERT_FALSE(createMarkedDestination(plain()));
        }
        if (c.encryptedMarked) {
            ASSERT_FALSE(createMarkedDestination(encrypted()));
        }
        // Trash of an earlier run, and a look-alike that is not ours.
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral(".KavraClipboardManagerPlain.removing-1/blobs"))));
        // Lacks the leading dot, so recovery must leave it in place.
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("KavraClipboardManagerPlain.removing-2"))));

        const StartupRecoveryReport report = recoverInterruptedModeSwitch(plain(), encrypted(), c.stored);
        EXPECT_FALSE(report.failure);
        EXPECT_EQ(QFileInfo::exists(plain() + QStringLiteral("/kavra.db")), c.plainKept);
        EXPECT_EQ(QFileInfo::exists(encrypted() + QStringLiteral("/kavra.db")), c.encryptedKept);
        EXPECT_FALSE(hasSwitchMarker(plain()));
        EXPECT_FALSE(hasSwitchMarker(encrypted()));
        for (const QString& name : entries()) EXPECT_FALSE(isStorageTrashName(name)) << name.toStdString();
        EXPECT_TRUE(entries().contains(QStringLiteral("KavraClipboardManagerPlain.removing-2")));
    }
}

TEST_F(StorageFoldersTest, ErasingNeverFollowsALinkAndNamesWhatItCouldNotRemove) {
    TempDir outside;
    QFile kept(outside.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    makeHistory(plain());
    // The link leads to the folder holding keep.txt; an erase that followed it would delete that
    // file.
    ASSERT_TRUE(QFile::link(outside.path(), plain() + QStringLiteral("/blobs/elsewhere")));

    const TrashMoveResult moved = moveFolderToTrash(plain());
    ASSERT_TRUE(moved.trashPath);
    EXPECT_FALSE(QFileInfo::exists(plain()));
    EXPECT_TRUE(isStorageTrashName(QFileInfo(*moved.trashPath).fileName()));
    EXPECT_FALSE(moveFolderToTrash(plain()).trashPath);  // nothing left to move

    setRemovalFailureInjection([](const QString& path) -> std::optional<QString> {
        if (path.endsWith(QLatin1String("/kavra.db"))) return QStringLiteral("Operation not permitted");
        return std::nullopt;
    });
    const std::optional<FolderRemovalFailure> failure = eraseTree(*moved.trashPath);
    // Cleared before the fatal assertion below, which could otherwise end the test with the hook
    // still installed.
    setRemovalFailureInjection({});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), *moved.trashPath + QStringLiteral("/kavra.db: Operation not permitted"));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));
    // One refused file does not spare the rest of the tree.
    EXPECT_FALSE(QFileInfo::exists(*moved.trashPath + QStringLiteral("/blobs")));

    // With the hook gone, a second erase finishes what the first left behind.
    EXPECT_FALSE(eraseTree(*moved.trashPath));
    EXPECT_FALSE(QFileInfo::exists(*moved.trashPath));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));
}

}  // namespace
