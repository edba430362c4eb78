// Kills a child that drives the real model through storage-mode switches, in
// every phase of a switch, and checks after each kill that a normal start
// opens exactly one mode holding the whole seeded history, passing its
// integrity check, with nothing of the switch left behind.
// KAVRA_MIGRATION_CRASH_KILLS and KAVRA_MIGRATION_CRASH_CLIPS raise the
// kill count and the history's size (CI runs a small count that still hits
// every phase).
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreTestSupport.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "support/ImageBytes.h"
#include "support/SignalChild.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

// An unset or empty variable gives the fallback; text that is not a number gives 0.
int fromEnvironment(const char* name, int fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : value.toInt();
}

// Builds the history from the index alone, so each run seeds the same clips. The differing
// remainders mix the features: clip 1 has a paste, clip 2 an image, clip 5 is both sensitive and
// rich. The index in the text keeps any two clips from being equal.
QList<MigratableClip> seededClips(int count) {
    QList<MigratableClip> clips;
    for (int i = 0; i < count; ++i) {
        MigratableClip clip;
        // The tail varies in length and letter: clip 27 ends in 40 + 27 = 67 times "b".
        clip.text = QStringLiteral("CRASH-MARKER-%1 ").arg(i) + QString(40 + i % 60, QChar(u'a' + i % 26));
        clip.isSensitive = i % 11 == 5;
        MigratableEvent copy;
        copy.id = QStringLiteral("c%1").arg(i);
        copy.time = 1767225600000 + i * 1000;
        copy.appBundle = QStringLiteral("org.example.App%1").arg(i % 4);
        copy.appName = QStringLiteral("App %1").arg(i % 4);
        copy.windowTitle = QStringLiteral("Window %1").arg(i % 9);
        clip.events = {copy};
        // The paste comes 300 after its own copy and so before the next clip's copy, which is 1000
        // later; the events of the whole history stay in rising order.
        if (i % 6 == 1) {
            MigratableEvent paste = copy;
            paste.id = QStringLiteral("p%1").arg(i);
            paste.type = ClipEventType::paste;
            paste.time += 300;
            clip.events.append(paste);
        }
        if (i % 15 == 2) {
            clip.kind = ClipKind::textAndImage;
            // The colour follows the index, so images differ from clip to clip: clip 2 gets red 2
            // and green 0, clip 257 gets red 1 and green 1.
            clip.imageData = solidPng(QColor(i % 256, (i / 256) % 256, 77), QSize(24, 16));
        }
        if (i % 5 == 0) clip.richTypes = {{0, QStringLiteral("public.html"), QByteArray("<i>rich</i>")}};
        clip.appBundle = copy.appBundle;
        clip.appName = copy.appName;
        clips.append(clip);
    }
    return clips;
}

class MigrationCrashTest : public ::testing::Test {
protected:
    // Seeds a plain-mode store under the root and writes down its stream. The store and the output
    // file are closed when this returns, before any child opens them.
    void SetUp() override {
        // Set in this process because the children inherit its environment; they then run without
        // a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString plain = root.filePath(QStringLiteral("KavraClipboardManagerPlain"));
        const AllowStoreCallOnThisThread seeding;
        ClipStore store(QDir(plain).filePath(QStringLiteral("kavra.db")), QDir(plain).filePath(QStringLiteral("blobs")),
                        std::make_shared<PlainEncryptionManager>());
        const QList<MigratableClip> clips = seededClips(fromEnvironment("KAVRA_MIGRATION_CRASH_CLIPS", 120));
        // Imports in slices of 400, the last one shorter: 1000 clips go in as 400, 400 and 200.
        for (qsizetype from = 0; from < clips.size(); from += 400) store.importBatch(clips.mid(from, 400), 1);
        QFile out(expected());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The expectation is read back from the store, not taken from the seeded list, so verify
        // compares the output of the same streaming call before and after the switches.
        store.streamMigrationClips([&](const MigratableClip& clip) { out.write(clip.toJson() + '\n'); });
    }

    QString expected() const { return scratch.filePath(QStringLiteral("expected.jsonl")); }
    QString log() const { return scratch.filePath(QStringLiteral("phases.log")); }
    QStringList arguments(const char* mode) const {
        return {QString::fromLatin1(mode), root.path(), scratch.filePath(QStringLiteral("preferences.json")),
                scratch.filePath(QStringLiteral("secrets"))};
    }

    // Returns the pid, or -1 when the fork fails. The caller has to reap the child with waitpid; a
    // program that cannot be executed shows as exit code 127.
    pid_t startDriver(const QString& plan) {
        QList<QByteArray> args{QByteArray(KAVRA_MIGRATION_CRASH_CHILD)};
        for (const QString& arg : arguments("drive") + QStringList{log(), plan}) args << QFile::encodeName(arg);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The pointers refer to the byte arrays in args, which outlive the call to execv, and
            // the list ends in null as execv requires.
            std::vector<char*> argv;
            for (QByteArray& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Waits until the log holds "phase <name>" after offset; false on timeout
    // or when the driver ended.
    bool waitForPhase(pid_t child, qint64 offset, const QByteArray& name) {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            QFile file(log());
            // The line end is part of the search, so "phase commit" does not match "phase
            // commit-done".
            if (file.open(QIODevice::ReadOnly) && file.seek(offset) && file.readAll().contains("phase " + name + '\n'))
                return true;
            int status = 0;
            // This call has already reaped the child, so after a false result the caller must not
            // wait for the same pid again.
            if (::waitpid(child, &status, WNOHANG) == child) return false;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    // The last phase the log names after offset: where a kill landed.
    QByteArray lastPhase(qint64 offset) const {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return {};
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Reads from the end and passes over the empty piece after the last line end and lines
        // such as "reset done". From "phase batch" it returns "batch".
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->startsWith("phase ")) return line->mid(6);
        return {};
    }

    // A normal start; its report line, or the failure as text.
    QString runChild(const QStringList& args, int* exitCode) {
        // A child that crashed yields -1, so it cannot pass for one that exited with 0.
        QProcess process;
        process.start(QString::fromLatin1(KAVRA_MIGRATION_CRASH_CHILD), args);
        process.waitForFinished(180000);
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Checks a start in two steps: the child's verify mode judges mode, history and leftovers,
    // then this process runs SQLite's integrity check on the database the child named. The child
    // has exited by then and no longer has the file open.
    void expectSoundStart(const QString& context, bool orNone = false) {
        int code = 0;
        QStringList args = arguments("verify") + QStringList{expected()};
        if (orNone) args << QStringLiteral("or-none");
        const QString report = runChild(args, &code);
        // A fatal assertion leaves only this helper, and the calling test goes on; the context in
        // the message tells which kill it was.
        ASSERT_EQ(code, 0) << context.toStdString() << ": " << report.toStdString();
        // The child's output may hold other lines too, so the report is the last one that begins
        // with "ok ".
        const QStringList lines = report.split(u'\n').filter(QRegularExpression(QStringLiteral("^ok ")));
        ASSERT_FALSE(lines.isEmpty()) << report.toStdString();
        const QStringList fields = lines.last().split(u' ');
        ASSERT_EQ(fields.value(0), QStringLiteral("ok")) << report.toStdString();
        if (fields.value(3) != QStringLiteral("-")) {
            Database db(fields.value(3));
            EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check;")).toString(), QStringLiteral("ok"))
                << context.toStdString();
        }
    }

    // The root is the data folder that verify searches for leftovers and plain text. Preferences,
    // secrets, the log and the expected history, which contains the marker itself, are kept in
    // scratch so that the search does not meet them.
    TempDir root;
    TempDir scratch;
};

TEST_F(MigrationCrashTest, AKillInAnyPhaseOfASwitchLeavesExactlyOneModeWithTheWholeHistory) {
    const QList<QByteArray> phases{"preparation", "waiting", "batch", "commit", "erase", "recovery"};
    // Never fewer kills than phases, so each of the six is aimed at once at least. A higher count
    // goes round again: kill 7 aims at "waiting".
    const int kills = std::max<int>(fromEnvironment("KAVRA_MIGRATION_CRASH_KILLS", int(phases.size())), phases.size());
    // The fixed seed repeats the same delays in every run; where a kill lands still depends on the
    // machine's timing.
    std::mt19937 random(20261213);
    QMap<QByteArray, int> landedIn;
    // The store is not seeded again between kills, so each driver continues from what the last
    // kill and the verify start after it left.
    for (int kill = 0; kill < kills; ++kill) {
        const QByteArray phase = phases[kill % phases.size()];
        const QString context = QStringLiteral("kill %1 in %2").arg(kill).arg(QString::fromLatin1(phase));
        SCOPED_TRACE(context.toStdString());
        // Phases logged by earlier drivers lie before this offset and do not count. Before the
        // first driver there is no log, and the size is 0.
        const qint64 offset = QFileInfo(log()).size();
        const pid_t child = startDriver(QStringLiteral("switch"));
        ASSERT_GT(child, 0);
        const bool reached = waitForPhase(child, offset, phase);
        ASSERT_TRUE(reached) << "the driver never reached the phase";
        // The delay is in microseconds: up to 20 ms in the batch and erase phases, up to 3 ms in
        // the others. The driver may move on meanwhile, so the phase actually hit is counted apart
        // from the one aimed at.
        const int spread = phase == "batch" || phase == "erase" ? 20000 : 3000;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % spread));
        ASSERT_TRUE(test::signalChild(child, SIGKILL));
        int status = 0;
        // Waits until the driver is really gone, so that verify does not open the store beside it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the driver ended on its own, status " << status;
        const QByteArray landed = lastPhase(offset);
        ++landedIn[landed];
        std::printf("kill %d aimed at %s landed in %s\n", kill, phase.constData(), landed.constData());
        expectSoundStart(context);
    }
    for (auto it = landedIn.cbegin(); it != landedIn.cend(); ++it)
        std::printf("kills landed in %s: %d\n", it.key().constData(), it.value());
}

TEST_F(MigrationCrashTest, AKillDuringAResetLeavesTheWholeHistoryOrNoneAndASecondResetFinishes) {
    const qint64 offset = QFileInfo(log()).size();
    const pid_t child = startDriver(QStringLiteral("reset"));
    ASSERT_GT(child, 0);
    ASSERT_TRUE(waitForPhase(child, offset, "reset"));
    // Up to 4 ms into the reset, which may be over by then. The exit status is therefore not
    // required to show a signal here.
    std::this_thread::sleep_for(std::chrono::microseconds(std::mt19937(7)() % 4000));
    ASSERT_TRUE(test::signalChild(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    expectSoundStart(QStringLiteral("after the reset's kill"), true);

    // A fresh process resets whatever the killed one left, and afterwards the root must be empty,
    // hidden entries included.
    int code = 0;
    const QString report = runChild(arguments("reset") + QStringList{QStringLiteral("-")}, &code);
    ASSERT_EQ(code, 0) << report.toStdString();
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
}  // namespace kavra::test
