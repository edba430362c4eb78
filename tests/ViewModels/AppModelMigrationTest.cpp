// The storage-mode switch over the real model, stores and vault in a scratch
// data root: both directions, the failures that must keep the source, the
// refusals, cancel, dismiss and the log.
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/StorageState.h"

#include "Services/Storage/StoreTestSupport.h"
#include "support/ImageBytes.h"
#include "support/PumpEvents.h"

#include <QRegularExpression>

#include <QDirIterator>
#include <QThread>

#include <atomic>
#include <mutex>
#include <semaphore>

using namespace kavra;
using namespace kavra::test;

namespace {

// settle takes this text as the sign of success, so it must match the model's wording exactly.
const QString complete = QStringLiteral("Migration complete. Source store removed.");

// Every clip of a store as the stream gives it, in order.
QStringList streamed(ClipStoring& store) {
    QStringList clips;
    // Scoped permission for the store calls below, which this helper makes on the test's own
    // thread.
    const AllowStoreCallOnThisThread inTest;
    store.prepareMigrationExportUsingCurrentEncryptionState();
    store.streamMigrationClips([&](const MigratableClip& clip) { clips.append(QString::fromUtf8(clip.toJson())); });
    return clips;
}

// The remainders of i mix the variants the same way on every run: 3 and 10 are sensitive, 1 and 6
// have a paste, 2 and 12 carry an image, 0 and 4 have rich text. Fixed contents let a test work
// out in advance how many of each it will meet.
QList<MigratableClip> seededClips(int count) {
    QList<MigratableClip> clips;
    for (int i = 0; i < count; ++i) {
        MigratableClip clip;
        // The marker is in each clip's text, so searching the files for it finds any history left
        // in the clear.
        clip.text = QStringLiteral("MARKER-SECRET-%1 copied text").arg(i);
        clip.isSensitive = i % 7 == 3;
        MigratableEvent copy;
        copy.id = QStringLiteral("copy-%1").arg(i);
        copy.time = 1000 + i * 10;
        copy.appBundle = QStringLiteral("org.example.App%1").arg(i % 3);
        copy.appName = QStringLiteral("App %1").arg(i % 3);
        copy.appIconData = QByteArray("icon ") + QByteArray::number(i % 3);
        copy.windowTitle = QStringLiteral("Window %1").arg(i);
        clip.events = {copy};
        if (i % 5 == 1) {
            MigratableEvent paste = copy;
            paste.id = QStringLiteral("paste-%1").arg(i);
            paste.type = ClipEventType::paste;
            // Copies lie 10 apart, so a paste falls between its own copy and the next one: for i =
            // 1, the copy is at 1010, the paste at 1015 and the next copy at 1020.
            paste.time += 5;
            clip.events.append(paste);
        }
        if (i % 10 == 2) {
            clip.kind = ClipKind::textAndImage;
            // The colour follows i so that images differ. Image clips are 10 apart and the colour
            // repeats after 256, so two would match at a distance of 1280, beyond the 1000 clips
            // seeded at most here.
            clip.imageData = solidPng(QColor(i % 256, 40, 90), QSize(8, 6));
        }
        if (i % 4 == 0) clip.richTypes = {{0, QStringLiteral("public.html"), QByteArray("<b>MARKER</b>")}};
        clip.appBundle = copy.appBundle;
        clip.appName = copy.appName;
        clips.append(clip);
    }
    return clips;
}

// Runs the real switch on a scratch folder. The factory wraps each store in a gate and can also
// refuse or delay an opening by folder, which lets a test step in at a chosen point of the switch.
class AppModelMigrationTest : public AppModelTest {
protected:
    // Every store the model opens is gated, the latest by folder kept.
    AppModelOptions gatedOptions() {
        AppModelOptions given = options();
        auto vaultInterface = std::shared_ptr<EncryptionManaging>(vault);
        given.dependencies->clipStoreFactory = [this, vaultInterface](const QString& databasePath,
                                                                      const QString& blobsPath) {
            // Thrown before the store is constructed, so the failed opening creates no database.
            if (failOpening && databasePath.startsWith(*failOpening))
                throw ClipStoreError(ClipStoreErrorCode::openDatabase, QStringLiteral("cannot open"));
            if (holdOpening && databasePath.startsWith(*holdOpening)) {
                // Written before openingHeld is raised: the test waits for that flag and then
                // reads this one.
                openedOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                openingHeld = true;
                // Blocks the opening thread until the test releases it. On the GUI thread this
                // would stop the test itself, so the model must open the store elsewhere.
                openingRelease.acquire();
            }
            auto gated =
                std::make_shared<GatedStore>(std::make_shared<ClipStore>(databasePath, blobsPath, vaultInterface));
            const std::lock_guard guard(gatesLock);
            // The key is the folder holding the database, the same path gate() builds from the
            // mode. A later opening in that folder replaces the entry.
            gates[QFileInfo(databasePath).absolutePath()] = gated;
            return std::shared_ptr<ClipStoring>(gated);
        };
        return given;
    }
    // Null if no store was opened for the mode or the model has already let it go; the tests use
    // the result directly, so they call this while the store is alive.
    std::shared_ptr<GatedStore> gate(SecurityMode mode) {
        const std::lock_guard guard(gatesLock);
        return gates.value(modeFolder(mode)).lock();
    }

    // A plain history of `count` seeded clips, opened by the model.
    AppModel& makeSeededPlainModel(int count) {
        // Seeding happens in a scope of its own so that this store is closed before the model
        // opens the same database.
        seedDatabase(SecurityMode::plain);
        {
            const AllowStoreCallOnThisThread setUp;
            ClipStore store(databasePath(SecurityMode::plain),
                            QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                            std::make_shared<PlainEncryptionManager>());
            const QList<MigratableClip> clips = seededClips(count);
            for (qsizetype from = 0; from < clips.size(); from += 200) store.importBatch(clips.mid(from, 200), 1);
            // The reference is what the store itself streams, not the list it was given, so later
            // checks compare stream with stream.
            seeded = streamed(store);
        }
        SecurityModeManager::set(SecurityMode::plain);
        AppModel& opened = makeModel(gatedOptions());
        // Keeps each progress text as it appears; by the end the model holds just the last one.
        QObject::connect(&opened.storageState(), &StorageState::migrationDetailChanged,
                         [this, &opened] { details.append(opened.migrationDetail()); });
        EXPECT_NE(opened.store(), nullptr);
        return opened;
    }

    // Waits for the switch to end (success or failure) and its folder work.
    void settle(AppModel& m) {
        // Success needs the final text and the source let go; failure needs an error and the run
        // over. A success text or an error from an earlier switch could end the wait too soon, so
        // tests call dismissMigrationOverlay between two switches.
        EXPECT_TRUE(pumpUntil([&] {
            return (m.migrationDetail() == complete && !m.pendingMigrationSourceStore()) ||
                   (m.errorMessage().has_value() && !m.isMigrating());
        })) << m.migrationDetail().toStdString();
        // Erasing a folder goes on after the switch has reported its end, so checks of what is on
        // disk have to wait for it.
        drainStorageFolderWork(m);
    }
    // This direction takes two steps: the switch opens the destination and stops at the vault
    // setup, and the copying starts once initializeVault has unlocked it.
    void toEncrypted(AppModel& m) {
        m.switchToEncryptedMode();
        ASSERT_TRUE(pumpUntil([&] { return m.store() && m.needsSetup(); })) << m.errorMessageText().toStdString();
        m.initializeVault(QStringLiteral("correct horse"));
        settle(m);
    }
    void toPlain(AppModel& m) {
        m.switchToPlainMode();
        settle(m);
    }
    // Anything of a switch left under the data root.
    QStringList leftovers() const {
        QStringList found;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName() == modeSwitchMarkerFileName || isStorageTrashName(it.fileName())) found << path;
        }
        return found;
    }
    // Reads the raw bytes of each file, hidden ones included, so it also sees what a database
    // keeps in its side files.
    bool anyFileUnderRootContains(const QByteArray& needle) const {
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) return true;
        }
        return false;
    }

    // Without a value here, no opening is refused.
    std::optional<QString> failOpening;
    // A store opening under this folder waits for openingRelease.
    std::optional<QString> holdOpening;
    // Atomic because the opening thread writes it while the test's thread polls it.
    std::atomic<bool> openingHeld = false;
    std::atomic<bool> openedOnGuiThread = false;
    // Starts at 0, so the first acquire waits until a test calls release.
    std::binary_semaphore openingRelease{0};
    std::mutex gatesLock;  // stores open on worker threads
    // Weak on purpose: a strong reference here would keep a store open after the model dropped it,
    // and the tests are about stores being closed and their folders erased.
    QHash<QString, std::weak_ptr<GatedStore>> gates;
    QStringList seeded;
    QStringList details;
};

class AppModelMigrationSizes : public AppModelMigrationTest, public ::testing::WithParamInterface<int> {};

// The sizes sit on the edges: nothing to move, a single clip, a few progress steps, one full
// batch, and one clip more than that.
INSTANTIATE_TEST_SUITE_P(Histories, AppModelMigrationSizes, ::testing::Values(0, 1, 25, 400, 401));

TEST_P(AppModelMigrationSizes, MovesTheWholeHistoryBothWaysInBatchesOf400) {
    const int count = GetParam();
    AppModel& m = makeSeededPlainModel(count);
    // Rounds up: (400 + 399) / 400 = 1, while (401 + 399) / 400 = 2.
    const int batches = count == 0 ? 0 : (count + 399) / 400;

    toEncrypted(m);
    EXPECT_FALSE(m.errorMessage()) << m.errorMessageText().toStdString();
    EXPECT_EQ(m.migrationDetail(), complete);
    EXPECT_EQ(SecurityModeManager::current(), SecurityMode::encrypted);
    ASSERT_NE(m.store(), nullptr);
    EXPECT_EQ(gate(SecurityMode::encrypted)->calls("importBatch"), batches);
    EXPECT_EQ(streamed(*m.store()), seeded);
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::plain)));
    EXPECT_EQ(leftovers(), QStringList());
    // Covers the encrypted store as well as any remains of the plain one: neither may hold a
    // clip's text in readable form.
    EXPECT_FALSE(anyFileUnderRootContains("MARKER-SECRET"));
    EXPECT_NE(m.monitor(), nullptr);
    EXPECT_TRUE(m.isUnlocked());
    // Progress is reported every 10 clips and at the end, so 25 clips give 10, 20 and 25. Other
    // texts come in between and are filtered out.
    if (count == 25) {
        const QStringList expected = {QStringLiteral("Imported 10/25 clips"), QStringLiteral("Imported 20/25 clips"),
                                      QStringLiteral("Imported 25/25 clips"), complete};
        QStringList seen;
        for (const QString& detail : details)
            if (detail.startsWith(QLatin1String("Imported")) || detail == complete) seen << detail;
        EXPECT_EQ(seen, expected);
    }
    if (count == 1) {  // one clip is counted in the singular, in the log's English too
        EXPECT_TRUE(details.contains(QStringLiteral("Importing 1 clip..."))) << details.join(u'|').toStdString();
        EXPECT_TRUE(details.contains(QStringLiteral("Imported 1/1 clip"))) << details.join(u'|').toStdString();
        const QStringList logs = m.migrationLogs();
        EXPECT_TRUE(logs.contains(
            QStringLiteral("Requested switch to encrypted mode; preparing streamed migration for 1 clip")))
            << logs.join(u'\n').toStdString();
        EXPECT_TRUE(logs.contains(QStringLiteral("Starting streamed import of 1 clip into encrypted")))
            << logs.join(u'\n').toStdString();
    }

    details.clear();
    // Puts the finished switch away first, so that the wait in toPlain does not take its result
    // for that of the new one.
    m.dismissMigrationOverlay();
    toPlain(m);
    EXPECT_FALSE(m.errorMessage()) << m.errorMessageText().toStdString();
    EXPECT_EQ(SecurityModeManager::current(), SecurityMode::plain);
    // The plain store is a new one with its own gate, so its count covers this switch alone.
    EXPECT_EQ(gate(SecurityMode::plain)->calls("importBatch"), batches);
    EXPECT_EQ(streamed(*m.store()), seeded);
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_NE(m.monitor(), nullptr);
}

// How one failure is brought about, with the message it must give.
struct FailureCase {
    const char* name;
    SecurityMode target;
    std::function<void()> arrange;  // after preparation, before the run
    QString message;                // the start of errorMessage
    // Clips the failure itself destroys in the source; the check allows for exactly this many
    // missing.
    int lost = 0;
};

class AppModelMigrationFailures : public AppModelMigrationTest {
protected:
    // lost: clips of the source that no longer stream (an unreadable image).
    void expectSourceKept(AppModel& m, SecurityMode sourceMode, const QString& message, int lost = 0) {
        // Must be an ASSERT, as the lines below read the optional's value.
        ASSERT_TRUE(m.errorMessage());
        EXPECT_TRUE(m.errorMessage()->startsWith(message)) << m.errorMessage()->toStdString();
        EXPECT_EQ(m.securityMode(), sourceMode);
        EXPECT_EQ(SecurityModeManager::current(), sourceMode);
        EXPECT_FALSE(m.isMigrating());
        EXPECT_FALSE(QFileInfo::exists(modeFolder(otherMode(sourceMode))));
        EXPECT_EQ(leftovers(), QStringList());
        // A kept encrypted source is reopened locked and needs the password again, while a plain
        // one opens by itself.
        if (sourceMode == SecurityMode::encrypted) m.unlockWithPassword(QStringLiteral("correct horse"));
        ASSERT_TRUE(pumpUntil([&] { return m.isUnlocked(); }));
        ASSERT_NE(m.store(), nullptr);
        const QStringList now = streamed(*m.store());
        // Which clip was lost is not known here, so the check is by number and then that each
        // remaining clip is one of the seeded ones.
        EXPECT_EQ(now.size(), seeded.size() - lost);
        for (const QString& clip : now) EXPECT_TRUE(seeded.contains(clip));
    }
    static SecurityMode otherMode(SecurityMode mode) {
        return mode == SecurityMode::plain ? SecurityMode::encrypted : SecurityMode::plain;
    }
};

TEST_F(AppModelMigrationFailures, EachFailureKeepsTheSourceAndRemovesTheDestination) {
    const ClipStoreError injected(ClipStoreErrorCode::step, QStringLiteral("injected failure"));
    // Each arrange looks its gate up when it runs, since every round has a new model and new
    // stores. The preparation has made its own count by then, so the armed count failure hits the
    // run.
    const FailureCase cases[] = {
        {"count at the run", SecurityMode::encrypted,
         [&] { gate(SecurityMode::plain)->failNext("countMigrationClips", injected); },
         QStringLiteral("Migration export failed: injected failure")},
        {"batch write", SecurityMode::encrypted,
         [&] { gate(SecurityMode::encrypted)->failNext("importBatch", injected); },
         QStringLiteral("Migration insert failed: injected failure")},
        {"required payload", SecurityMode::encrypted,
         [&] {
             const QDir blobs(QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName));
             // The wildcard would also accept a name such as content_12_x.png; the expression
             // keeps those with nothing but digits after the underscore.
             const QStringList images = blobs.entryList({QStringLiteral("content_*.png")}, QDir::Files)
                                            .filter(QRegularExpression(QStringLiteral("^content_\\d+\\.png$")));
             ASSERT_FALSE(images.isEmpty());
             // The image belongs to one clip, and the export cannot do without it. That clip no
             // longer streams from the source either, hence the 1 at the end of this case.
             ASSERT_TRUE(QFile::remove(blobs.filePath(images.first())));
         },
         QStringLiteral("Migration export skipped 1 required source payload. Source store was kept."), 1},
        {"preference write", SecurityMode::encrypted,
         [&] {
             QFile blocker(root.filePath(QStringLiteral("not-a-folder")));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             // A path below an ordinary file cannot be created, so writing the preference fails
             // while the stores work as usual.
             UserDefaults::setStandardFile(blocker.fileName() + QStringLiteral("/preferences.json"));
         },
         QStringLiteral("Migration cleanup failed: ")},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel& m = makeSeededPlainModel(25);
        const QString preferences = UserDefaults::standard().filePath();
        m.switchToEncryptedMode();
        ASSERT_TRUE(pumpUntil([&] { return m.store() && m.needsSetup(); }));
        // Both stores are open at this point and no clip has been copied yet.
        c.arrange();
        m.initializeVault(QStringLiteral("correct horse"));
        settle(m);
        // Put back before the checks, so that they and the later rounds work with the usual
        // preferences file.
        UserDefaults::setStandardFile(preferences);
        expectSourceKept(m, SecurityMode::plain, c.message, c.lost);
        // The order matters: the model goes first, then the pool runs dry, and then the folder is
        // removed. A worker still running could otherwise write into the next round's folder.
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        // The vault is the fixture's and outlives the model, so its mode has to be set back by
        // hand.
        vault->setMode(SecurityMode::plain);
    }
}

TEST_F(AppModelMigrationFailures, ToPlainFailuresReopenTheLockedEncryptedHistory) {
    AppModel& m = makeSeededPlainModel(12);
    toEncrypted(m);
    ASSERT_EQ(SecurityModeManager::current(), SecurityMode::encrypted);
    m.dismissMigrationOverlay();

    // The destination cannot be opened.
    failOpening = modeFolder(SecurityMode::plain);
    toPlain(m);
    expectSourceKept(m, SecurityMode::encrypted, QStringLiteral("Failed to open environment: "));
    failOpening.reset();
    // The pending source's cancel would erase the reopened history: refused.
    m.cancelEncryptionMigration();
    EXPECT_NE(m.store(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(databasePath(SecurityMode::encrypted)));
}

TEST_F(AppModelMigrationFailures, ACountFailingAtThePreparationChangesNothing) {
    AppModel& m = makeSeededPlainModel(3);
    const auto store = m.store();
    gate(SecurityMode::plain)
        ->failNext("countMigrationClips", ClipStoreError(ClipStoreErrorCode::step, QStringLiteral("busy")));
    m.switchToEncryptedMode();
    ASSERT_TRUE(pumpUntil([&] { return m.errorMessage().has_value(); }));
    EXPECT_EQ(m.errorMessage(), QStringLiteral("Failed to prepare migration: busy"));
    // The same object, not a reopened one: the source is not closed until its clips have been
    // counted.
    EXPECT_EQ(m.store(), store);
    EXPECT_NE(m.monitor(), nullptr);
    EXPECT_EQ(m.pendingMigrationSourceStore(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));
    // The log line names the target mode, which the message on screen leaves out.
    EXPECT_EQ(m.migrationLogs().value(0), QStringLiteral("Failed to prepare encrypted migration: busy"));
    EXPECT_EQ(streamed(*m.store()), seeded);
}

TEST_F(AppModelMigrationTest, RefusesASecondSwitchTheSameModeAndATransfer) {
    AppModel& m = makeSeededPlainModel(3);
    const auto store = m.store();
    m.switchToPlainMode();  // already plain
    EXPECT_EQ(m.store(), store);
    EXPECT_NE(m.monitor(), nullptr);

    // Holding the count keeps the first switch in its preparation while the other requests arrive.
    gate(SecurityMode::plain)->hold("countMigrationClips");
    m.switchToEncryptedMode();
    ASSERT_TRUE(gate(SecurityMode::plain)->waitUntilHeld());
    m.switchToEncryptedMode();  // ignored while the first is prepared
    m.switchToPlainMode();
    gate(SecurityMode::plain)->release();
    ASSERT_TRUE(pumpUntil([&] { return m.store() && m.needsSetup(); }));
    // A second switch let through would have counted again. The plain store is still alive here as
    // the pending source, so its gate can be asked.
    EXPECT_EQ(gate(SecurityMode::plain)->calls("countMigrationClips"), 1);
    // A source is pending until the vault is set: still refused.
    m.switchToPlainMode();
    EXPECT_EQ(m.securityMode(), SecurityMode::encrypted);

    // Cancel with a source: back to the plain history, intact.
    m.cancelEncryptionMigration();
    m.waitForStorageFolderWork();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(m.securityMode(), SecurityMode::plain);
    EXPECT_EQ(SecurityModeManager::current(), SecurityMode::plain);
    EXPECT_TRUE(m.isUnlocked());
    EXPECT_FALSE(m.showModePicker());
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));
    // Cancelling drops the log of the abandoned switch together with its folder.
    EXPECT_TRUE(m.migrationLogs().isEmpty());
    ASSERT_NE(m.store(), nullptr);
    EXPECT_EQ(streamed(*m.store()), seeded);

    // Importing or exporting works on the open store, so the switch is refused with a message and
    // the mode stays.
    m.setDataTransferInProgress(true);
    m.switchToEncryptedMode();
    EXPECT_EQ(m.errorMessage(), QStringLiteral("Finish import or export before switching modes."));
    EXPECT_EQ(m.securityMode(), SecurityMode::plain);
}

TEST_F(AppModelMigrationTest, CancelWithoutASourceOffersTheModeChoiceAgain) {
    // With onboarding marked as done, the model without a stored mode goes straight to the mode
    // choice.
    defaults().setBool(AppModel::onboardingCompletedKey, true);
    AppModel& m = makeModel();
    ASSERT_TRUE(m.showModePicker());
    m.switchToEncryptedMode();
    // No waiting here: without a source there is nothing to count, so the setup is asked for at
    // once.
    ASSERT_TRUE(m.needsSetup());
    m.cancelEncryptionMigration();
    m.waitForStorageFolderWork();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(m.showModePicker());
    EXPECT_EQ(m.store(), nullptr);
    // The abandoned choice must not stay stored, or the next start would open in encrypted mode
    // without the user having finished it.
    EXPECT_TRUE(SecurityModeManager::isFirstLaunch());
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));
    // Without setup pending, a cancel does nothing.
    m.switchToPlainMode();
    m.cancelEncryptionMigration();
    EXPECT_NE(m.store(), nullptr);
}

TEST_F(AppModelMigrationTest, AnIconThatDoesNotOpenStillSucceedsWithTheLogLine) {
    AppModel& m = makeSeededPlainModel(6);
    toEncrypted(m);
    m.dismissMigrationOverlay();
    {
        // The encrypted store's icons, damaged behind its back.
        test::Database db(databasePath(SecurityMode::encrypted));
        // These bytes do not open as encrypted data. Unlike an image, an icon may be missing, so
        // the switch goes on and counts it.
        db.exec(QStringLiteral("UPDATE app_icons SET icon_data = x'00010203';"));
    }
    toPlain(m);
    EXPECT_FALSE(m.errorMessage()) << m.errorMessageText().toStdString();
    EXPECT_EQ(m.migrationDetail(), complete);
    const QStringList skipped =
        m.migrationLogs().filter(QStringLiteral("optional source payloads during migration export"));
    ASSERT_EQ(skipped.size(), 1) << m.migrationLogs().join(u'\n').toStdString();
    // Icons are counted per event and not per clip: six clips have six copies, and clip 1 also has
    // a paste, which makes 7.
    EXPECT_EQ(skipped[0], QStringLiteral("Skipped 7 optional source payloads during migration export"));
}

TEST_F(AppModelMigrationTest, TheLogKeepsTheLast200LinesAndDismissClearsTheFields) {
    AppModel& m = makeOpenPlainModel();
    for (int i = 0; i < 250; ++i) m.logMigration(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(m.migrationLogs().size(), 200);
    // 250 lines are written and 200 kept, so the 50 oldest, 0 to 49, have gone.
    EXPECT_EQ(m.migrationLogs().first(), QStringLiteral("line 50"));
    EXPECT_EQ(m.migrationLogs().last(), QStringLiteral("line 249"));
    m.setMigrating(true);
    m.setMigrationTitle(QStringLiteral("t"));
    m.setPasswordPromptPresented(true);
    m.dismissMigrationOverlay();
    EXPECT_FALSE(m.isMigrating());
    EXPECT_TRUE(m.migrationTitle().isEmpty());
    EXPECT_TRUE(m.migrationLogs().isEmpty());
    EXPECT_FALSE(m.isPasswordPromptPresented());
}

}  // namespace

namespace {

class AppModelResetTest : public AppModelMigrationTest {};

TEST_F(AppModelResetTest, AResetDuringARunWinsAndTheNextChoiceKeepsItsHistoryAcrossARestart) {
    // 420 clips make two batches, 400 and 20, so a run held in its first one still has work ahead
    // of it when the reset comes.
    AppModel& m = makeSeededPlainModel(420);
    m.switchToEncryptedMode();
    ASSERT_TRUE(pumpUntil([&] { return m.store() && m.needsSetup(); }));
    gate(SecurityMode::encrypted)->hold("importBatch");
    m.initializeVault(QStringLiteral("correct horse"));
    // The unlock completes on the GUI thread; the run then reaches its first batch.
    for (int i = 0; i < 6 && !gate(SecurityMode::encrypted)->isHeld(); ++i)
        pumpUntil([&] { return gate(SecurityMode::encrypted)->isHeld(); });
    ASSERT_TRUE(gate(SecurityMode::encrypted)->isHeld());

    // The reset comes while a worker is blocked inside importBatch, and the release follows it.
    // The run thus wakes up in a model that has already moved on, and must change nothing there.
    m.resetEverything();
    gate(SecurityMode::encrypted)->release();
    EXPECT_FALSE(m.isMigrating());
    EXPECT_EQ(m.pendingMigrationSourceStore(), nullptr);
    EXPECT_TRUE(m.showModePicker());
    // The mode chosen at once opens on clean storage, whatever the stale run does.
    m.switchToPlainMode();
    ASSERT_NE(m.store(), nullptr);
    // The 420 earlier clips must not show up, although their folder may still be on its way out.
    EXPECT_TRUE(streamed(*m.store()).isEmpty());
    {
        const AllowStoreCallOnThisThread writing;
        const QList<MigratableClip> clips = seededClips(1000);
        for (qsizetype from = 0; from < clips.size(); from += 250) m.store()->importBatch(clips.mid(from, 250), 1);
    }
    // Once the folder work is over, a stale clean-up aimed at the plain folder would have removed
    // the new history.
    drainStorageFolderWork(m);
    EXPECT_FALSE(m.isMigrating());
    EXPECT_EQ(m.securityMode(), SecurityMode::plain);
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));

    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    // Opening the database anew proves that it is on disk; a store that was already open could go
    // on reading files whose folder had been removed.
    AppModel& restarted = makeModel(gatedOptions());
    ASSERT_NE(restarted.store(), nullptr);
    EXPECT_EQ(streamed(*restarted.store()).size(), 1000);
}

TEST_F(AppModelResetTest, TheDestinationOpensOffTheGuiThreadAndAResetMeanwhileWins) {
    AppModel& m = makeSeededPlainModel(25);
    // Set once the plain store is open, so the next opening, that of the destination, is the one
    // held.
    holdOpening = modeFolder(SecurityMode::encrypted);
    m.switchToEncryptedMode();
    ASSERT_TRUE(pumpUntil([&] { return openingHeld.load(); }));
    EXPECT_FALSE(openedOnGuiThread);
    // The source has been put aside and the destination is not ready, so the model has no store
    // for the moment.
    EXPECT_EQ(m.store(), nullptr);
    EXPECT_EQ(m.migrationDetail(), QStringLiteral("Preparing streamed migration. Waiting for unlock..."));

    // Reset first and release second, so that the opening completes after the model has given it
    // up.
    m.resetEverything();
    openingRelease.release();
    // The stale store closes without the GUI thread, so the folder work the
    // GUI thread waits on here can erase its folder.
    drainStorageFolderWork(m);
    // The condition is never true, so this simply pumps events for its limit of 50. Something that
    // must not happen cannot be waited for, and a late result gets its chance to arrive here.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(m.store(), nullptr);
    EXPECT_TRUE(m.showModePicker());
    EXPECT_FALSE(m.errorMessage()) << m.errorMessageText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::encrypted)));
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::plain)));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(AppModelResetTest, NamesWhatItCouldNotEraseAndNeverFollowsALink) {
    TempDir outside;
    QFile kept(outside.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    AppModel& m = makeSeededPlainModel(3);
    // The link sits inside the folder to be erased and points outside it; following it would
    // delete keep.txt.
    ASSERT_TRUE(
        QFile::link(outside.path(), QDir(modeFolder(SecurityMode::plain)).filePath(QStringLiteral("blobs/elsewhere"))));
    // Refuses just the database file, so the message has one known path and reason to name.
    setRemovalFailureInjection([](const QString& path) -> std::optional<QString> {
        if (path.endsWith(QLatin1String("/kavra.db"))) return QStringLiteral("Operation not permitted");
        return std::nullopt;
    });
    m.resetEverything();
    drainStorageFolderWork(m);
    // The hook is global, so it is taken out before the ASSERT below could end the test and leave
    // it on for others.
    setRemovalFailureInjection({});
    ASSERT_TRUE(m.errorMessage());
    EXPECT_TRUE(m.errorMessage()->startsWith(QStringLiteral("Some data could not be erased: ")))
        << m.errorMessage()->toStdString();
    EXPECT_TRUE(m.errorMessage()->endsWith(QStringLiteral("/kavra.db: Operation not permitted")))
        << m.errorMessage()->toStdString();
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));
    EXPECT_TRUE(m.showModePicker());
    EXPECT_FALSE(m.isUnlocked());
}

TEST_F(AppModelResetTest, LeavesTheStateOfAFirstLaunch) {
    AppModel& m = makeSeededPlainModel(2);
    defaults().setBool(AppModel::onboardingCompletedKey, true);
    // Any sound but the first will do: the reset must bring back entry 0, which would prove
    // nothing if it were already chosen.
    m.setCopySoundName(AppModel::availableCopySounds().value(2));
    m.setDataTransferInProgress(false);
    m.setMigrationTitle(QStringLiteral("old"));
    m.logMigration(QStringLiteral("kept line"));
    // The login item lives outside the data folder, so erasing files alone would leave it enabled.
    loginItems->setStatus(LoginItemStatus::enabled);
    m.refreshLoginItemStatus();
    m.resetEverything();
    m.waitForStorageFolderWork();
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_EQ(m.store(), nullptr);
    EXPECT_EQ(m.monitor(), nullptr);
    EXPECT_FALSE(m.isUnlocked());
    EXPECT_FALSE(m.needsSetup());
    EXPECT_TRUE(m.showModePicker());
    EXPECT_EQ(m.securityMode(), SecurityMode::plain);
    EXPECT_TRUE(SecurityModeManager::isFirstLaunch());
    EXPECT_EQ(defaults().boolValue(AppModel::onboardingCompletedKey), false);
    EXPECT_EQ(m.copySoundName(), AppModel::availableCopySounds().value(0));
    EXPECT_TRUE(m.migrationTitle().isEmpty());
    EXPECT_EQ(m.migrationLogs().value(0), QStringLiteral("kept line"));  // the log is not cleared
    EXPECT_EQ(m.loginItemStatus(), LoginItemStatus::disabled);
    EXPECT_FALSE(m.mainResults().isUnlocked());
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::plain)));

    // A restart is a first launch with the walkthrough.
    model.reset();
    // Lets the old model's remaining work finish before a new one starts on the same folder.
    QThreadPool::globalInstance()->waitForDone();
    AppModel& restarted = makeModel();
    // The onboarding flag was set before the reset, so the walkthrough shows that it was cleared
    // in the preferences and not just in the old model.
    EXPECT_TRUE(restarted.showOnboarding());
    EXPECT_EQ(restarted.store(), nullptr);
}

}  // namespace
