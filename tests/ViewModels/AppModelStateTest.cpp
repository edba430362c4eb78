/*
 * Checks the state a running model holds and what sweeps it away: tokens of pastes and queue
 * operations, the paste queue, the caches and the generation counters. `dirty` fills these and
 * `expectClean` checks the part that both a store change and a change of the lock flag must clear;
 * the caches are checked separately because a lock keeps them. Other tests cover reopening
 * storage, surfaces that are hidden, a search that repeats itself, and the start of automated
 * runs. Where a test works on a store from its own thread, it does so inside an
 * AllowStoreCallOnThisThread scope.
 */
#include "Services/Storage/StoreWriteTestAccess.h"
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/PasteQueueState.h"
#include "support/HighEntropyText.h"

using namespace kavra;
using namespace kavra::test;

namespace {

// Pending pastes, a filled queue, both caches and an explicit mark.
void dirty(AppModel& model) {
    model.setSidebarPasteOperation(QUuid::createUuid());
    const QUuid queueToken = QUuid::createUuid();
    // The same token is set as the queue operation and as the queue paste, which makes the running
    // operation a paste.
    model.setQueueOperation(queueToken);
    model.setQueuePasteOperationToken(queueToken);
    PasteQueue queue = PasteQueue();
    PasteQueue::Entry entry;
    entry.id = QUuid::createUuid();
    entry.eventId = 7;
    entry.captureOrder = 0;
    queue.entries << entry;
    queue.isCollecting = true;
    model.setPasteQueue(queue);
    model.eventDetailsCache().insert(7, std::make_shared<const ClipListItemBox>(ClipListItem{}), 10);
    model.sensitiveItemCache().insert(SensitivityCacheKey{.contentId = 3, .hydrated = true}, true, 1);
    model.setExplicitlySensitiveContentIds({3});
}

// Takes the queue's generation from before the reset. An emptied queue must carry a new one, so
// that it can be told from the old queue and not just from its entries. The caches are left out,
// since they survive a lock.
void expectClean(const AppModel& model, const QUuid& oldGeneration) {
    EXPECT_FALSE(model.sidebarPasteOperationToken());
    EXPECT_FALSE(model.isSidebarPasteInFlight());
    EXPECT_FALSE(model.queueOperationToken());
    EXPECT_FALSE(model.queuePasteOperationToken());
    EXPECT_FALSE(model.isQueueOperationInFlight());
    EXPECT_TRUE(model.pasteQueue().entries.isEmpty());
    EXPECT_FALSE(model.pasteQueue().isCollecting);
    EXPECT_NE(model.pasteQueue().generation(), oldGeneration);
}

}  // namespace

TEST_F(AppModelTest, AssigningTheSameStoreStillResetsEverythingTiedToIt) {
    AppModel& model = makeOpenPlainModel();
    dirty(model);
    const QUuid queueGeneration = model.pasteQueue().generation();
    const auto generation = model.clipboardStoreGeneration();

    // The very same store is handed in. Unlike the lock flag, the setter does not skip an equal
    // value, so tokens, queue, caches and marks are all reset and the generation moves by one.
    model.setStore(model.store());

    EXPECT_EQ(model.clipboardStoreGeneration(), generation + 1);
    expectClean(model, queueGeneration);
    EXPECT_EQ(model.eventDetailsCache().count(), 0u);
    EXPECT_EQ(model.sensitiveItemCache().count(), 0u);
    EXPECT_TRUE(model.explicitlySensitiveContentIds().isEmpty());
    EXPECT_NE(model.store(), nullptr);
}

// Counted from the starting generation g: setting true again leaves g, locking gives g + 1,
// locking again stays at g + 1, and unlocking gives g + 2. Both directions count, repeats do not.
TEST_F(AppModelTest, LockFlagAdvancesTheGenerationOnlyOnAChange) {
    AppModel& model = makeOpenPlainModel();
    ASSERT_TRUE(model.isUnlocked());
    dirty(model);
    const QUuid queueGeneration = model.pasteQueue().generation();
    const auto generation = model.clipboardStoreGeneration();

    model.setUnlocked(true);  // its own value: nothing at all
    EXPECT_EQ(model.clipboardStoreGeneration(), generation);
    EXPECT_EQ(model.pasteQueue().entries.size(), 1);
    EXPECT_TRUE(model.isSidebarPasteInFlight());

    model.setUnlocked(false);
    EXPECT_EQ(model.clipboardStoreGeneration(), generation + 1);
    expectClean(model, queueGeneration);
    EXPECT_EQ(model.eventDetailsCache().count(), 1u);  // only the store empties the caches

    model.setUnlocked(false);
    EXPECT_EQ(model.clipboardStoreGeneration(), generation + 1);
    model.setUnlocked(true);
    EXPECT_EQ(model.clipboardStoreGeneration(), generation + 2);
}

// The second true changes nothing in the flag but still resets the queue, giving two signals.
// Going back to false adds none.
TEST_F(AppModelTest, MigratingTrueEmptiesTheQueueEveryTime) {
    AppModel& model = makeOpenPlainModel();
    int queueResets = 0;
    QObject::connect(&model.pasteQueueState(), &PasteQueueState::pasteQueueChanged, [&] { ++queueResets; });

    model.setMigrating(true);
    model.setMigrating(true);
    EXPECT_EQ(queueResets, 2);
    model.setMigrating(false);
    EXPECT_EQ(queueResets, 2);
}

TEST_F(AppModelTest, CancellingAPendingPasteLeavesAQueueOperationThatIsNoPaste) {
    AppModel& model = makeOpenPlainModel();
    const QUuid operation = QUuid::createUuid();
    model.setQueueOperation(operation);
    // A token that differs from the running operation's, so cancelling drops this one and lets the
    // operation go on.
    model.setQueuePasteOperationToken(QUuid::createUuid());
    model.setSidebarPasteOperation(QUuid::createUuid());

    model.cancelPendingAutomaticPaste();
    EXPECT_EQ(model.queueOperationToken(), operation);
    EXPECT_TRUE(model.isQueueOperationInFlight());
    EXPECT_FALSE(model.queuePasteOperationToken());
    EXPECT_FALSE(model.isSidebarPasteInFlight());

    // Now both tokens are equal, and cancelling the paste has to end the queue operation with it.
    model.setQueuePasteOperationToken(operation);  // the running operation is the paste
    model.cancelPendingAutomaticPaste();
    EXPECT_FALSE(model.queueOperationToken());
    EXPECT_FALSE(model.isQueueOperationInFlight());
}

TEST_F(AppModelTest, ReopeningStorageStopsTheOldMonitorAndMovesItsGeneration) {
    AppModel& model = makeOpenPlainModel();
    ClipboardMonitor* first = model.monitor();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isRunning());
    const auto generation = model.clipboardMonitorGeneration();

    // The old monitor is dropped in here, so `first` must not be used after this call.
    model.configureEnvironment(SecurityMode::plain);

    ASSERT_NE(model.monitor(), nullptr);
    EXPECT_TRUE(model.monitor()->isRunning());
    // One monitor from the first opening and one from this reopening.
    EXPECT_EQ(monitorsMade, 2);
    EXPECT_EQ(model.clipboardMonitorGeneration(), generation + 2);  // dropped, then the new one
}

TEST_F(AppModelTest, APendingMigrationSourceKeepsMonitoringOffButTheListOpens) {
    AppModel& model = makeOpenPlainModel();
    // The source is the other mode's store, in a folder of its own.
    const TempDir sourceFolder;
    {
        // Lets this thread open a store until the block ends. The scope closes before
        // configureEnvironment, so the model's own work runs without that permission.
        const AllowStoreCallOnThisThread open;
        model.setPendingMigrationSourceStore(std::make_shared<ClipStore>(
            sourceFolder.path() + QStringLiteral("/clips.sqlite"), sourceFolder.path() + QStringLiteral("/blobs"),
            std::make_shared<PlainEncryptionManager>()));
    }

    model.configureEnvironment(SecurityMode::plain);

    EXPECT_EQ(model.monitor(), nullptr);
    EXPECT_NE(model.store(), nullptr);
    // The pending source holds back the monitor alone; the plain store is open and its list can be
    // read.
    EXPECT_TRUE(model.mainResults().isUnlocked());
}

TEST_F(AppModelTest, RevealShowsTheDatabaseOnlyOnceStorageIsOpen) {
    SecurityModeManager::set(SecurityMode::encrypted);  // no vault: the mode choice, nothing opened
    AppModel& model = makeModel();
    model.revealDatabaseFolder();
    EXPECT_TRUE(revealer->revealed.isEmpty());

    // Opens plain storage directly, although the stored preference still says encrypted.
    model.configureEnvironment(SecurityMode::plain);
    model.revealDatabaseFolder();
    // The database file itself is handed over, and once: the call made before storage was open
    // left nothing behind.
    EXPECT_EQ(revealer->revealed, QStringList{databasePath(SecurityMode::plain)});
}

TEST_F(AppModelTest, RecentListsRefreshOnlyWhereTheyShow) {
    AppModel& model = makeOpenPlainModel();
    // With the window hidden the list is just marked as stale, and the refresh is made up for when
    // the window appears.
    model.refreshRecentResultsForActiveSurfaces();
    EXPECT_TRUE(model.mainResultsStale());  // hidden main window: marked
    model.mainWindowBecameVisible();
    EXPECT_FALSE(model.mainResultsStale());

    // The fixture's flag tells the model that the window shows. Now the refresh happens at once,
    // so no mark is left.
    mainWindowVisible = true;
    model.refreshRecentResultsForActiveSurfaces();
    EXPECT_FALSE(model.mainResultsStale());
}

TEST_F(AppModelTest, ASearchOnScreenRunsAgainOnceALargeTextsPutOffWordsAreWritten) {
    AppModel& model = makeOpenPlainModel();
    auto* store = dynamic_cast<ClipStore*>(model.store().get());
    ASSERT_NE(store, nullptr);
    const QString large = QString::fromLatin1(highEntropyText("large text", 100 * 1024, 5));
    // A 16-character phrase from the middle of the text, in quotes so that it is searched as one
    // piece. It lies in the part whose words are put off while the slices are held.
    const QString middle = QLatin1Char('"') + large.mid(large.size() / 2, 16) + QLatin1Char('"');
    {
        const AllowStoreCallOnThisThread setUp;
        // Holds back the rest of the text's words, so that the clip is stored but cannot yet be
        // found by its middle.
        ClipStoreWriteTestAccess(*store).holdFullTextSlices(true);
        store->recordCopy({.kind = ClipKind::textOnly, .text = large, .createdAt = 1000});
    }
    ResultsController& results = model.mainResults();
    results.performSearch(middle);
    // Waits for the search to complete, so that the empty result is its answer and not a list that
    // is still loading.
    ASSERT_TRUE(pumpUntil([&] { return results.searchState() == SearchLoadState::complete; }));
    EXPECT_TRUE(results.results().isEmpty());

    {
        const AllowStoreCallOnThisThread letGo;
        ClipStoreWriteTestAccess(*store).holdFullTextSlices(false);
    }
    // No new search is asked for here. The words get written once the hold is lifted, and the
    // model has to repeat the search by itself.
    EXPECT_TRUE(pumpUntil([&] { return results.results().size() == 1; }, 300000))
        << "the search on screen was not run again";
    // The repeat uses the query as it stood; the user's search is not replaced.
    EXPECT_EQ(results.committedSearchQuery(), middle);
}

TEST_F(AppModelTest, ReleasingTheHiddenSidebarForgetsItsSelectionAndQuery) {
    AppModel& model = makeOpenPlainModel();
    model.setSidebarHasExplicitSelection(true);
    model.setSidebarSearchBarFocused(true);
    model.setSidebarSelectionInvalidated(true);
    int released = 0;
    // Counts how often the list reports a change; the release must do so exactly once.
    model.sidebarResults().onResultsChanged = [&] { ++released; };

    model.releaseHiddenSidebarResults();
    EXPECT_FALSE(model.sidebarHasExplicitSelection());
    EXPECT_FALSE(model.sidebarSearchBarFocused());
    EXPECT_FALSE(model.sidebarSelectionInvalidated());
    EXPECT_EQ(model.sidebarSelectedIndex(), 0);
    EXPECT_FALSE(model.sidebarSelectedEventId());
    EXPECT_TRUE(model.sidebarSelectedIds().isEmpty());
    EXPECT_EQ(released, 1);
}

TEST_F(AppModelTest, TimeStampsOfAutomatedRunsAlwaysMoveForward) {
    AppModel& ordinary = makeOpenPlainModel();
    EXPECT_EQ(ordinary.currentTimeMillis(), ordinary.currentTimeMillis());  // the clock stands still

    AppModelOptions automated = options();
    automated.uiTestConfig = UITestConfig{.isUITest = true,
                                          .resetOnLaunch = false,
                                          .dbPath = QDir(root.path()).filePath(QStringLiteral("run.db")),
                                          .blobsPath = QDir(root.path()).filePath(QStringLiteral("run-blobs")),
                                          .stateDumpPath = {},
                                          .exportPath = {},
                                          .settingsExportPath = {}};
    AppModel& run = makeModel(std::move(automated));
    const auto first = run.currentTimeMillis();
    const auto second = run.currentTimeMillis();
    EXPECT_GT(second, first);
    // The first stamp is already one past the standing clock and the next is higher still, so
    // events of the same instant keep their order.
    EXPECT_EQ(first, clock->currentTimeMillis() + 1);
}

TEST_F(AppModelTest, PreloadedStoreOpensPlainWithoutMonitoringOrFolders) {
    std::shared_ptr<ClipStoring> preloaded;
    {
        const AllowStoreCallOnThisThread setUp;
        preloaded = std::make_shared<ClipStore>(QDir(root.path()).filePath(QStringLiteral("pre.db")),
                                                QDir(root.path()).filePath(QStringLiteral("pre-blobs")),
                                                std::make_shared<PlainEncryptionManager>());
    }
    AppModelOptions given = options();
    given.preloadedStore = preloaded;
    // These paths cannot be opened, so the start can succeed only by using the preloaded store.
    given.uiTestConfig = UITestConfig{.isUITest = true,
                                      .resetOnLaunch = false,
                                      .dbPath = QStringLiteral("/nonexistent/run.db"),
                                      .blobsPath = QStringLiteral("/nonexistent/blobs"),
                                      .stateDumpPath = {},
                                      .exportPath = {},
                                      .settingsExportPath = {}};
    AppModel& model = makeModel(std::move(given));

    EXPECT_EQ(model.store(), preloaded);
    EXPECT_TRUE(model.isUnlocked());
    EXPECT_TRUE(model.mainResults().isUnlocked());
    EXPECT_EQ(model.monitor(), nullptr);
    // Neither the fixture's store opening nor the mode's folder is touched on this way in.
    EXPECT_EQ(storesOpened, 0);
    EXPECT_EQ(model.clipboardStoreGeneration(), 1u);  // the lock flag moved it; the store was set directly
    EXPECT_FALSE(QFileInfo::exists(modeFolder(SecurityMode::plain)));
}

// An automated run that is given no preloaded store has to make one from its database path, and
// that fails here.
TEST_F(AppModelTest, PreloadedBranchWithoutAStoreReportsIt) {
    AppModelOptions given = options();
    given.uiTestConfig = UITestConfig{.isUITest = true,
                                      .resetOnLaunch = false,
                                      .dbPath = QDir(root.path()).filePath(QStringLiteral("bytes.db")),
                                      .blobsPath = QDir(root.path()).filePath(QStringLiteral("blobs")),
                                      .stateDumpPath = {},
                                      .exportPath = {},
                                      .settingsExportPath = {}};
    QFile bad(QDir(root.path()).filePath(QStringLiteral("bytes.db")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file is filled with bytes that are no database before the model is built, as the store
    // is opened during the start.
    bad.write(QByteArray(4096, '\x5a'));
    bad.close();
    AppModel& model = makeModel(std::move(given));

    EXPECT_EQ(model.store(), nullptr);
    // This branch reports a fixed text, whereas an ordinary start adds the reason after the same
    // opening words.
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Failed to open environment: could not create UITest store."));
}
