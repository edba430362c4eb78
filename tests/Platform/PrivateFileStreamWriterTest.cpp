/*
 * Checks how private files are written and read on a real file system, each test in a temporary
 * folder of its own. A stream writer goes through open, write and commit: the data gathers in a
 * temporary file, and commit puts it under the target's name. These calls return a failure or
 * nothing, so ASSERT_FALSE means that a step worked. Further tests cover syncing several finished
 * files together and a reader that accepts regular files only.
 */
#include "Platform/PrivateFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

using namespace kavra;
using namespace kavra::test;

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The filters matter: temporary names here begin with a dot, and Qt lists pipes and broken links
// only with System.
QStringList entries(const TempDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

TEST(PrivateFileStreamWriter, CommitReplacesTheTargetOnlyAtTheEnd) {
    TempDir dir;
    const QString target = dir.filePath(QStringLiteral("out.kavra"));
    // A link to nowhere stands under the target's name. Writing through it would fail, so a good
    // commit shows that the name itself was replaced.
    ASSERT_EQ(::symlink("/nonexistent/elsewhere", native(target).constData()), 0);
    // With no mask the mode seen below is the one the writer set itself; a usual mask could hide
    // one that is too wide. It holds for the whole process, so it is put back afterwards.
    const mode_t mask = ::umask(0);
    {
        PrivateFileStreamWriter writer(native(target), native(dir.filePath(QStringLiteral(".out.kavra.T.tmp"))));
        ASSERT_FALSE(writer.open());
        ASSERT_FALSE(writer.write("line 1\n"));
        ASSERT_FALSE(writer.write(QByteArray(512 * 1024, 'x')));
        struct stat info {};
        ASSERT_EQ(::stat(writer.temporaryPath().constData(), &info), 0);
        // The file must be private already while it is being filled, not only after the commit.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        ASSERT_FALSE(writer.commit());
    }
    ::umask(mask);
    struct stat info {};
    // lstat looks at the name itself, where stat would follow a link.
    ASSERT_EQ(::lstat(native(target).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));  // the link itself was replaced
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(contents(target).size(), 7 + 512 * 1024);
    EXPECT_EQ(entries(dir), QStringList{"out.kavra"});
}

TEST(PrivateFileStreamWriter, EveryOtherWayOutRemovesTheTemporaryFile) {
    TempDir dir;
    const QString target = dir.filePath(QStringLiteral("out"));
    ASSERT_FALSE(writePrivateFileAtomically(native(target), "old"));
    const QByteArray temporary = native(dir.filePath(QStringLiteral(".out.tmp")));
    {
        // The scope ends with no commit, so the writer's destructor has to clean up.
        PrivateFileStreamWriter writer(native(target), temporary);
        ASSERT_FALSE(writer.open());
        ASSERT_FALSE(writer.write("partial"));
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(entries(dir), QStringList{"out"});

    // A name already taken is never opened.
    ASSERT_FALSE(writePrivateFileAtomically(temporary, "someone else's"));
    PrivateFileStreamWriter clash(native(target), temporary);
    const auto failure = clash.open();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, PrivateFileWriteFailure::Step::create);
    EXPECT_EQ(failure->message(), "Could not create the file: File exists");
    // The writer did not create this file, so its failed open leaves it as it was.
    EXPECT_EQ(contents(QFile::decodeName(temporary)), "someone else's");

    // A rename that fails (a folder in the way) leaves no temporary file.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::copy(target, QDir(folder).filePath(QStringLiteral("child"))));
    PrivateFileStreamWriter blocked(native(folder), native(dir.filePath(QStringLiteral(".folder.tmp"))));
    ASSERT_FALSE(blocked.open());
    ASSERT_FALSE(blocked.write("x"));
    const auto replaceFailure = blocked.commit();
    ASSERT_TRUE(replaceFailure);
    EXPECT_EQ(replaceFailure->step, PrivateFileWriteFailure::Step::replace);
    // The writer is still alive here, so the failed commit itself removed the file, not the
    // destructor.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".folder.tmp"))));
}

// Files left to the caller's sync are in place at once, and the sync reports
// the first file it could not sync without following a link.
TEST(PrivateFileStreamWriter, FilesLeftToTheCallerAreSyncedTogether) {
    TempDir dir;
    std::vector<QByteArray> written;
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        written.push_back(native(dir.filePath(name)));
        ASSERT_FALSE(writePrivateFileAtomically(written.back(), name.toUtf8(), {}, PrivateFileSync::byCaller));
    }
    EXPECT_EQ(entries(dir), (QStringList{"a", "b"}));
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("b"))), "b");
    EXPECT_EQ(syncWrittenFiles(written), 0);
    EXPECT_EQ(syncWrittenFiles({}), 0);

    const QByteArray link = native(dir.filePath(QStringLiteral("link")));
    ASSERT_EQ(::symlink(written[0].constData(), link.constData()), 0);
    // The missing file between two good ones gives the result, whatever the others do.
    EXPECT_EQ(syncWrittenFiles({written[0], native(dir.filePath(QStringLiteral("gone"))), written[1]}), ENOENT);
    // The link's target exists, so ELOOP comes from refusing the link itself.
    EXPECT_EQ(syncWrittenFiles({link}), ELOOP);
}

TEST(RegularFileReader, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    // A plain open of a pipe with no writer would block, and /dev/zero has no end, so the refusal
    // must come without waiting or reading to the end.
    for (const QString& path : {fifo, dir.path(), QStringLiteral("/dev/zero")}) {
        RegularFileReader reader(native(path));
        const auto failure = reader.open();
        ASSERT_TRUE(failure) << path.toStdString();
        EXPECT_EQ(failure->step, FileReadFailure::Step::notRegularFile);
    }
    RegularFileReader missing(native(dir.filePath(QStringLiteral("missing"))));
    ASSERT_TRUE(missing.open());
    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_FALSE(writePrivateFileAtomically(native(file), "abcdef"));
    RegularFileReader reader(native(file));
    ASSERT_FALSE(reader.open());
    EXPECT_EQ(reader.size(), 6);
    // The leading > shows that read appends. The six bytes come as 4, then 2, then none, and
    // reading at the end is no failure.
    QByteArray out = ">";
    ASSERT_FALSE(reader.read(4, out));
    ASSERT_FALSE(reader.read(4, out));
    ASSERT_FALSE(reader.read(4, out));
    EXPECT_EQ(out, ">abcdef");
}
