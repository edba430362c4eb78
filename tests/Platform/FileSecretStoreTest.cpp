/*
 * Exercises a secret store that keeps items as files, in a folder per service, by running it on
 * real temporary folders. The tests look at the store from two sides: through its own read, write,
 * remove and status calls, and through the file system, where modes, links and leftover files
 * show. A crash is played by a forked child that exits from the store's hook just before the
 * replace, after which the parent opens the same folder. Results are status codes, so a missing
 * item, an empty one and a refused name can be told apart.
 */
#include "Platform/Linux/FileSecretStore.h"
#include "support/TempDir.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kavra;

namespace {

// Also the name of the folder the items lie in, as the paths built from it below rely on.
const QString kService = QStringLiteral("app.kavra.ClipboardManager.tests");

// Uses lstat so that a link would show its own mode, not its target's. The mask 07777 keeps the
// sticky bit, which the check for 01777 needs.
mode_t permissions(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Paths relative to the folder, each with a leading slash. Hidden entries are included so that a
// leftover temporary file would show, and the list is sorted because the iterator promises no
// order.
QStringList entriesUnder(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next().mid(folder.size());
    entries.sort();
    return entries;
}

// Runs a write in a child process that dies just before the new bytes replace the item.
void crashWhileWriting(const QString& folder, const QByteArray& data) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileSecretStore store(folder);
        // Exit code 0 can only come from this hook; a write that returns reaches the exit with 1
        // instead. _exit runs no destructors, so nothing gets to tidy up the unfinished write,
        // just as in a crash.
        store.setBeforeReplaceHook([] { ::_exit(0); });
        store.write(kService, "password-salt", data);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the hook did not run";
}

}  // namespace

TEST(FileSecretStore, WritesReadsReplacesAndRemovesItems) {
    test::TempDir dir;
    FileSecretStore store(dir.filePath("secrets"));
    EXPECT_EQ(store.read(kService, "a").status, SecretStoreStatus::itemNotFound);
    EXPECT_EQ(store.itemStatus(kService, "a"), SecretStoreStatus::itemNotFound);
    EXPECT_EQ(store.remove(kService, "a"), SecretStoreStatus::itemNotFound);

    // The length is given because the first byte is zero: without it the array would end there and
    // be empty. Three bytes and the six letters make 9.
    const QByteArray binary("\x00\xff\x10secret", 9);
    ASSERT_EQ(store.write(kService, "a", binary), SecretStoreStatus::success);
    // An empty value is still an item: reading it succeeds, unlike reading a name that was never
    // written.
    ASSERT_EQ(store.write(kService, "empty", QByteArray()), SecretStoreStatus::success);
    EXPECT_EQ(store.read(kService, "a").data, binary);
    EXPECT_EQ(store.read(kService, "empty").status, SecretStoreStatus::success);
    EXPECT_EQ(store.itemStatus(kService, "a"), SecretStoreStatus::success);
    EXPECT_EQ(store.itemStatus("app.kavra.ClipboardManager", "a"), SecretStoreStatus::itemNotFound);

    ASSERT_EQ(store.write(kService, "a", "second"), SecretStoreStatus::success);
    // A second store on the same folder sees the new bytes, so they come from disk and not from
    // the first store's memory.
    EXPECT_EQ(FileSecretStore(dir.filePath("secrets")).read(kService, "a").data, QByteArray("second"));
    EXPECT_EQ(store.remove(kService, "a"), SecretStoreStatus::success);
    EXPECT_EQ(store.read(kService, "a").status, SecretStoreStatus::itemNotFound);
    // Removing the item leaves its service folder and the other item, and the replace has left no
    // temporary file behind.
    EXPECT_EQ(entriesUnder(dir.filePath("secrets")), QStringList({"/" + kService, "/" + kService + "/empty"}));
}

TEST(FileSecretStore, FoldersAre0700AndFiles0600WhateverTheUmask) {
    test::TempDir dir;
    const QString folder = dir.filePath("data/secrets");
    // With no umask to cut bits off, the private modes must come from the store itself. The umask
    // belongs to the whole process, so it is put back before an assertion can leave the test.
    const mode_t previous = ::umask(0);
    FileSecretStore store(folder);
    const std::int32_t status = store.write(kService, "password-salt", "salt");
    ::umask(previous);
    ASSERT_EQ(status, SecretStoreStatus::success);
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder + "/" + kService), 0700u);
    EXPECT_EQ(permissions(folder + "/" + kService + "/password-salt"), 0600u);
}

TEST(FileSecretStore, FoldersThatExistKeepTheirModes) {
    test::TempDir dir;
    const QString shared = dir.filePath("shared");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    // Set by chmod because the mode given to mkdir is cut by the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const mode_t previous = ::umask(0);
    FileSecretStore store(shared + "/new/secrets");
    const std::int32_t status = store.write(kService, "password-salt", "salt");
    ::umask(previous);
    ASSERT_EQ(status, SecretStoreStatus::success);
    EXPECT_EQ(permissions(shared), 01777u);
    EXPECT_EQ(permissions(shared + "/new"), 0700u);  // a parent of ours, made private at once
    EXPECT_EQ(permissions(shared + "/new/secrets"), 0700u);
}

TEST(FileSecretStore, AnItemIsNeverReadThroughALink) {
    test::TempDir dir;
    FileSecretStore store(dir.filePath("secrets"));
    ASSERT_EQ(store.write(kService, "a", "secret"), SecretStoreStatus::success);
    const QString item = dir.filePath("secrets/" + kService + "/a");
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QFile::rename(item, elsewhere));
    // The link stands where the item was and leads to valid bytes, so a read could succeed only by
    // following it.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(item).constData()), 0);
    const SecretReadResult read = store.read(kService, "a");
    EXPECT_NE(read.status, SecretStoreStatus::success);
    EXPECT_TRUE(read.data.isEmpty());
    EXPECT_NE(store.itemStatus(kService, "a"), SecretStoreStatus::success);
}

TEST(FileSecretStore, NamesCannotLeaveTheFolder) {
    test::TempDir dir;
    const QString folder = dir.filePath("secrets");
    FileSecretStore store(folder);
    // Names that mean something to the file system, would climb out of the folder, would be
    // hidden, or are not ASCII. Each serves as both service and item name.
    const QString names[] = {"..", ".", "../escape", "a/b", ".hidden", "\xc3\xa9t\xc3\xa9"};
    for (const QString& name : names) {
        ASSERT_EQ(store.write(name, name, name.toUtf8()), SecretStoreStatus::success) << name.toStdString();
    }
    // Read back only after all are written: two names that ended up in the same file would show
    // here as overwritten data.
    for (const QString& name : names) EXPECT_EQ(store.read(name, name).data, name.toUtf8()) << name.toStdString();
    // A name that escaped would lie beside the store's folder, so that folder must be the only
    // entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"secrets"});
    for (const QString& entry : entriesUnder(folder)) {
        EXPECT_FALSE(entry.section('/', -1).startsWith('.')) << entry.toStdString();
    }
    EXPECT_EQ(store.write("", "a", "x"), SecretStoreStatus::invalidParameter);
    EXPECT_EQ(store.write(kService, "", "x"), SecretStoreStatus::invalidParameter);
}

TEST(FileSecretStore, ACrashBeforeTheReplaceLeavesTheOldBytesOrNone) {
    test::TempDir dir;
    const QString folder = dir.filePath("secrets");
    // No item exists yet, so the interrupted write must leave none, not a partial one of the 4096
    // bytes.
    crashWhileWriting(folder, QByteArray(4096, 'n'));
    FileSecretStore store(folder);
    EXPECT_EQ(store.read(kService, "password-salt").status, SecretStoreStatus::itemNotFound);
    EXPECT_EQ(store.itemStatus(kService, "password-salt"), SecretStoreStatus::itemNotFound);

    ASSERT_EQ(store.write(kService, "password-salt", "old"), SecretStoreStatus::success);
    crashWhileWriting(folder, QByteArray(4096, 'n'));
    EXPECT_EQ(store.read(kService, "password-salt").data, QByteArray("old"));

    // What the interrupted write may have left behind must not block the next one.
    ASSERT_EQ(store.write(kService, "password-salt", "new"), SecretStoreStatus::success);
    EXPECT_EQ(store.read(kService, "password-salt").data, QByteArray("new"));
}
