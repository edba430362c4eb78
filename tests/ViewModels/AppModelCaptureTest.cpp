// Capture ingestion on a real plain store in a scratch folder: gates, the
// rule table with each handling, the paste-queue ticket, sound and failures.
#include "AppModelFixture.h"
#include "ResultsTestSupport.h"

#include "Platform/PasteboardTypeMap.h"
#include "Services/Security/SensitiveContentDetector.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppMessages.h"
#include "support/ImageBytes.h"

#include <QDir>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <thread>

namespace kavra::test {
namespace {

const QString kSecret = QStringLiteral("password=hunter2hunter2 AKIAIOSFODNN7EXAMPLE");

ClipboardPayload textPayload(const QString& text, std::optional<QString> bundle = QStringLiteral("org.example.Editor"),
                             bool concealed = false, std::int64_t changeCount = 100) {
    ClipboardPayload payload;
    payload.text = text;
    payload.appBundle = std::move(bundle);
    payload.appName = QStringLiteral("Editor");
    payload.isMarkedSensitive = concealed;
    payload.pasteboardChangeCount = changeCount;
    return payload;
}

const QList<PasteboardRichType> kRich{{.itemIndex = 0, .typeId = PasteboardTypeId::html, .data = "<b>x</b>"},
                                      {.itemIndex = 0, .typeId = PasteboardTypeId::rtf, .data = "{\\rtf1 x}"}};

class AppModelCaptureTest : public AppModelTest {
protected:
    QList<ClipListItem> stored() {
        const AllowStoreCallOnThisThread check;
        return model->store()->fetchRecentEvents(50, 0, ClipSortMode::lastCopy, ClipFilterMode::all);
    }
    QList<RichTypeEntry> richTypes(qint64 contentId) {
        const AllowStoreCallOnThisThread check;
        return model->store()->fetchRichTypes(contentId);
    }
    // Lets every queued hop and pool task of a capture finish.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            model->storeWorkRunners().waitForDone();
            QCoreApplication::processEvents();
        }
    }
    int plays() const { return sounds->log.filter(QStringLiteral("play ")).size(); }
    // A model on a plain history behind a gate.
    AppModel& makeGatedPlainModel(std::shared_ptr<GatedStore>& gated) {
        SecurityModeManager::set(SecurityMode::plain);
        AppModel& made = makeModel(optionsWithGatedPlainStore(gated));
        EXPECT_TRUE(gated);
        EXPECT_NE(made.monitor(), nullptr);
        return made;
    }
    // The process ends; the texts the next launch finds in the plain history, oldest first.
    QStringList textsAfterTheProcessEnds() {
        const QString database = databasePath(SecurityMode::plain);
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        const AllowStoreCallOnThisThread reopen;
        ClipStore reopened(database, QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                           std::make_shared<PlainEncryptionManager>());
        QStringList texts;
        for (const ClipListItem& row : reopened.fetchRecentEvents(50, 0, ClipSortMode::lastCopy, ClipFilterMode::all))
            texts.prepend(reopened.getContentText(row.contentId).value_or(QString()));
        return texts;
    }
};

TEST_F(AppModelCaptureTest, RuleTableAcrossTheThreeHandlings) {
    struct Case {
        const char* name;
        std::optional<AppCapturePolicyAction> rule;
        bool concealed;
        SensitiveClipboardMarkerHandling marker;
        SensitiveContentHandling handling;
        std::optional<QString> storedText;  // none: not recorded
        bool sensitive;
        bool richKept;
    };
    using H = SensitiveContentHandling;
    using M = SensitiveClipboardMarkerHandling;
    const std::optional<QString> asCopied = QString();  // the text as copied
    const std::optional<QString> maskedText = QStringLiteral("masked");
    const QList<Case> cases{
        {"app ignore", AppCapturePolicyAction::ignore, false, M::keep, H::record, std::nullopt, false, false},
        {"concealed + ignore", std::nullopt, true, M::ignore, H::record, std::nullopt, false, false},
        {"app sensitive under mask", AppCapturePolicyAction::sensitive, false, M::keep, H::mask, asCopied, true, true},
        {"concealed + keep + mask", std::nullopt, true, M::keep, H::mask, maskedText, true, false},
        {"plain under mask", std::nullopt, false, M::keep, H::mask, maskedText, false, false},
        {"plain under skip", std::nullopt, false, M::keep, H::skip, std::nullopt, false, false},
        {"plain under record", std::nullopt, false, M::keep, H::record, asCopied, false, true},
    };
    AppModel& m = makeOpenPlainModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copied = kSecret + QStringLiteral(" ") + QString::fromUtf8(c.name);
        m.clearAppCapturePolicies();
        if (c.rule) m.upsertAppCapturePolicy(QStringLiteral("org.example.Editor"), std::nullopt, *c.rule);
        m.setSensitiveMarkerHandling(c.marker);
        m.setSensitiveHandling(c.handling);
        const qsizetype before = stored().size();
        m.ingestClipboardPayload(textPayload(copied, QStringLiteral("org.example.Editor"), c.concealed), kRich);
        settle();
        const auto rows = stored();
        if (!c.storedText) {
            EXPECT_EQ(rows.size(), before);
            continue;
        }
        ASSERT_EQ(rows.size(), before + 1);
        const ClipListItem& row = rows[0];
        EXPECT_EQ(row.appBundle, QStringLiteral("org.example.Editor"));
        EXPECT_EQ(m.explicitlySensitiveContentIds().contains(row.contentId), c.sensitive);
        EXPECT_EQ(richTypes(row.contentId).size(), c.richKept ? 2 : 0);
        const AllowStoreCallOnThisThread check;
        const QString expected =
            *c.storedText == QStringLiteral("masked") ? SensitiveContentDetector::maskSensitiveData(copied) : copied;
        EXPECT_NE(SensitiveContentDetector::maskSensitiveData(copied), copied);
        EXPECT_EQ(m.store()->getContentText(row.contentId), expected);
    }
}

TEST_F(AppModelCaptureTest, OwnWriteSkippedOnceAndBlankTextAndGatesRecordNothing) {
    AppModel& m = makeOpenPlainModel();
    m.setCopySoundEnabled(true);
    m.setLastPasteboardWriteChangeCount(7);
    m.suppressNextClipboardCaptureEvent();
    m.ingestClipboardPayload(textPayload(QStringLiteral("own"), {}, false, 7), {});
    m.ingestClipboardPayload(textPayload(QStringLiteral(" \n\t "), {}, false, 8), {});
    settle();
    EXPECT_TRUE(stored().isEmpty());
    m.ingestClipboardPayload(textPayload(QStringLiteral("  next  "), {}, false, 9), {});
    settle();
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(plays(), 1);

    // An overtaken suppressed count is dropped: a later change is captured.
    m.setLastPasteboardWriteChangeCount(20);
    m.suppressNextClipboardCaptureEvent();
    m.ingestClipboardPayload(textPayload(QStringLiteral("newer"), {}, false, 21), {});
    m.ingestClipboardPayload(textPayload(QStringLiteral("late echo"), {}, false, 20), {});
    settle();
    EXPECT_EQ(stored().size(), 3);

    // Paused: nothing stored, no ticket, no sound.
    m.pasteQueue();
    PasteQueue collecting;
    collecting.setCollecting(true);
    m.setPasteQueue(collecting);
    m.setCapturePaused(true);
    m.ingestClipboardPayload(textPayload(QStringLiteral("paused"), {}, false, 30), {});
    settle();
    EXPECT_EQ(stored().size(), 3);
    EXPECT_EQ(m.pasteQueue().pendingCaptures, 0);
    EXPECT_EQ(plays(), 3);
}

TEST_F(AppModelCaptureTest, FilesAndImagesAndTheQueueTicket) {
    AppModel& m = makeOpenPlainModel();
    PasteQueue collecting;
    collecting.setCollecting(true);
    m.setPasteQueue(collecting);
    ClipboardPayload files;
    files.fileURLs = QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")};
    files.pasteboardChangeCount = 3;
    m.ingestClipboardPayload(files, {});
    settle();
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].isFile);
    {
        const AllowStoreCallOnThisThread check;
        EXPECT_EQ(m.store()->getContentText(rows[0].contentId), QStringLiteral("/tmp/a b.txt\n/tmp/c.txt"));
    }
    ASSERT_EQ(m.pasteQueue().entries.size(), 1);
    EXPECT_EQ(m.pasteQueue().entries[0].symbol, QStringLiteral("doc"));
    EXPECT_EQ(m.pasteQueue().pendingCaptures, 0);
}

TEST_F(AppModelCaptureTest, AStoreSwappedOrLockedBeforeTheWriteRecordsNothing) {
    AppModel& m = makeOpenPlainModel();
    m.setCopySoundEnabled(true);
    m.ingestClipboardPayload(textPayload(QStringLiteral("to a replaced store")), {});
    const auto first = m.store();
    m.setStore(nullptr);
    m.setStore(first);  // the same store, a newer generation
    settle();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(plays(), 0);
    EXPECT_TRUE(m.transientErrorMessageText().isEmpty());
}

TEST_F(AppModelCaptureTest, AFailingStoreShowsTheErrorFinishesTheTicketAndConsumesTheSoundSuppression) {
    std::shared_ptr<GatedStore> gated;
    AppModel& m = makeGatedPlainModel(gated);
    ASSERT_TRUE(gated);
    m.setCopySoundEnabled(true);
    PasteQueue collecting;
    collecting.setCollecting(true);
    m.setPasteQueue(collecting);
    m.suppressNextCopySound();
    gated->failNext("recordCopy", ClipStoreError(ClipStoreErrorCode::contentNotFound, QStringLiteral("gone")));
    m.ingestClipboardPayload(textPayload(QStringLiteral("lost")), {});
    settle();
    EXPECT_EQ(m.transientErrorMessageText(),
              QStringLiteral("Failed to store clip: The clip is no longer in the history."));
    EXPECT_FALSE(m.errorMessage());  // one lost copy: no lasting banner
    EXPECT_EQ(m.pasteQueue().pendingCaptures, 0);
    EXPECT_TRUE(m.pasteQueue().entries.isEmpty());
    EXPECT_EQ(plays(), 0);
    EXPECT_TRUE(m.shouldPlayCopySound());  // the suppression was used up
}

// A full disk or a history that refuses writes loses every copy until that
// ends: each gets its toast in the user's words, and the banner says so for
// as long as it lasts, not for a few seconds.
TEST_F(AppModelCaptureTest, CopiesThatCannotBeSavedKeepALastingBannerUntilOneIsSavedOrTheStoreIsReplaced) {
    std::shared_ptr<GatedStore> gated;
    AppModel& m = makeGatedPlainModel(gated);
    ASSERT_TRUE(gated);
    const struct {
        ClipStoreError error;
        QString said;
        bool untilReopened;
    } cases[] = {
        {ClipStoreError(ClipStoreErrorCode::step,
                        QStringLiteral("insert content [status=13]: database or disk is full | SQL: INSERT INTO "
                                       "contents VALUES (?);"),
                        13),
         QStringLiteral("The disk is full."), false},
        {ClipStoreError(ClipStoreErrorCode::historyDamaged,
                        QStringLiteral("History damaged: sqlite3_exec failed [status=11]: database disk image is "
                                       "malformed | SQL: COMMIT;"),
                        11),
         QStringLiteral("The history file is damaged. Nothing more is saved until Kavra is quit and opened again."),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        for (int copy = 0; copy < 2; ++copy) {
            gated->failNext("recordCopy", c.error);
            m.ingestClipboardPayload(textPayload(QStringLiteral("lost %1 %2").arg(c.said).arg(copy)), {});
            settle();
            EXPECT_EQ(m.transientErrorMessageText(), QStringLiteral("Failed to store clip: ") + c.said);
            EXPECT_EQ(m.errorMessage(), QStringLiteral("Copies are not being saved: ") + c.said);
            EXPECT_TRUE(m.messages().errorMessageIsLasting());
        }
        if (c.untilReopened) {
            const auto store = m.store();
            m.setStore(nullptr);
            m.setStore(store);
        } else {
            m.ingestClipboardPayload(textPayload(QStringLiteral("saved again")), {});
            settle();
        }
        EXPECT_FALSE(m.errorMessage());
    }
    // Another message in the banner is not taken away by a saved copy.
    gated->failNext("recordCopy", cases[0].error);
    m.ingestClipboardPayload(textPayload(QStringLiteral("lost once more")), {});
    settle();
    m.setErrorMessage(QStringLiteral("Something else"));
    m.ingestClipboardPayload(textPayload(QStringLiteral("saved once more")), {});
    settle();
    EXPECT_EQ(m.errorMessage(), QStringLiteral("Something else"));
}

TEST_F(AppModelCaptureTest, ALargeMaskedTextKeepsItsPlaceInTheQueue) {
    AppModel& m = makeOpenPlainModel();
    m.setSensitiveHandling(SensitiveContentHandling::mask);
    PasteQueue collecting;
    collecting.setCollecting(true);
    m.setPasteQueue(collecting);
    const QString large = QString(200 * 1024, u'a') + u' ' + kSecret;
    m.ingestClipboardPayload(textPayload(large, {}, false, 1), {});
    m.ingestClipboardPayload(textPayload(QStringLiteral("small"), {}, false, 2), {});
    settle();
    ASSERT_EQ(m.pasteQueue().entries.size(), 2);
    EXPECT_EQ(m.pasteQueue().entries[0].captureOrder, 1);
    EXPECT_TRUE(m.pasteQueue().entries[1].title.startsWith(QStringLiteral("small")));
}

TEST_F(AppModelCaptureTest, ABurstOfCapturesIsWrittenInTheOrderTheCopiesCameIn) {
    AppModel& m = makeOpenPlainModel();
    constexpr int kCopies = 40;  // within the 50 rows stored() reads
    for (int i = 0; i < kCopies; ++i)
        m.ingestClipboardPayload(textPayload(QStringLiteral("burst %1").arg(i), {}, false, 100 + i), {});
    settle();
    ASSERT_TRUE(pumpUntil([&] { return stored().size() == kCopies; }));
    const QList<ClipListItem> rows = stored();  // newest first
    for (int i = 0; i < kCopies; ++i) {
        EXPECT_EQ(rows[kCopies - 1 - i].displayTitle, QStringLiteral("burst %1").arg(i)) << i;
        if (i > 0) {
            EXPECT_GT(rows[kCopies - 1 - i].id, rows[kCopies - i].id) << i;
        }
    }
}

TEST_F(AppModelCaptureTest, ACopyRightAfterAnImageBombIsRecordedAndTheBombKeptWithoutAThumbnail) {
    AppModel& m = makeOpenPlainModel();
    ClipboardPayload image;
    // 60000 x 60000 in 15.7 MB: its thumbnail took a minute and held back
    // every copy after it.
    image.imageData = pngBomb(60000, 60000);
    image.pasteboardChangeCount = 1;
    m.ingestClipboardPayload(image, {});
    m.ingestClipboardPayload(textPayload(QStringLiteral("copied right after"), {}, false, 2), {});
    ASSERT_TRUE(pumpUntil([&] { return stored().size() == 2; }));
    const QList<ClipListItem> rows = stored();
    const auto text = std::ranges::find_if(rows, [](const ClipListItem& row) { return !row.hasImage; });
    const auto bomb = std::ranges::find_if(rows, [](const ClipListItem& row) { return row.hasImage; });
    ASSERT_NE(text, rows.end());
    ASSERT_NE(bomb, rows.end());
    EXPECT_EQ(text->displayTitle, QStringLiteral("copied right after"));
    EXPECT_FALSE(bomb->imageThumbnailURL.has_value());
    {
        const AllowStoreCallOnThisThread check;
        EXPECT_EQ(m.store()->backfillImageThumbnail(bomb->contentId), std::nullopt);
    }
}

TEST_F(AppModelCaptureTest, ACopyFromTheMonitorIsStoredWithItsApplication) {
    RunningApplication editor;
    editor.window = 1;
    editor.bundleIdentifier = QStringLiteral("org.example.Editor");
    editor.localizedName = QStringLiteral("Editor");
    workspace.setFrontmost(editor);
    AppModel& m = makeOpenPlainModel();
    ASSERT_NE(m.monitor(), nullptr);
    pasteboard->simulateCopy({PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, "from the monitor")});
    ASSERT_TRUE(pumpUntil([&] { return stored().size() == 1; }));
    EXPECT_EQ(stored()[0].appBundle, QStringLiteral("org.example.Editor"));
}

// A quit comes while a copy's write is held in the store: the copies read
// before it (one the monitor has not handed on, one the monitor handed on
// but not yet taken in, one waiting for its write's turn, one with the
// detector in the pool) are all in the history the next launch opens.
TEST_F(AppModelCaptureTest, EveryCopyReadBeforeAQuitIsInTheHistoryAfterIt) {
    std::shared_ptr<GatedStore> gated;
    AppModel& m = makeGatedPlainModel(gated);
    ASSERT_TRUE(gated);
    m.setSensitiveHandling(SensitiveContentHandling::mask);
    const auto copy = [&](const char* text) {
        pasteboard->simulateCopy({PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, text)});
    };
    copy("stored before the quit");
    ASSERT_TRUE(pumpUntil([&] { return stored().size() == 1; }));

    gated->hold("recordCopy");
    copy("written when the quit comes");
    ASSERT_TRUE(pumpUntil([&] { return gated->isHeld(); }));
    // The event loop takes no turn from here on, as after a quit request.
    m.ingestClipboardPayload(textPayload(QStringLiteral("waiting for its write's turn"), {}, false, 10), {});
    const QString large = QString(200 * 1024, u'a') + u' ' + kSecret;
    m.ingestClipboardPayload(textPayload(large, {}, false, 11), {});
    m.ingestClipboardPayload(textPayload(QStringLiteral("behind the detector"), {}, false, 12), {});
    copy("read but not taken in");
    std::thread storeLetsGo([&] {
        if (gated->waitUntilCalled("stopLongWork")) gated->release();
    });
    m.prepareForQuit({.stallAfter = std::chrono::seconds(20)});
    storeLetsGo.join();

    gated.reset();
    const QStringList texts = textsAfterTheProcessEnds();
    ASSERT_EQ(texts.size(), 6) << texts.join(u'|').left(400).toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("stored before the quit"));
    EXPECT_EQ(texts[1], QStringLiteral("written when the quit comes"));
    EXPECT_EQ(texts[2], QStringLiteral("waiting for its write's turn"));
    EXPECT_EQ(texts[3], SensitiveContentDetector::maskSensitiveData(large));
    EXPECT_EQ(texts[4], QStringLiteral("behind the detector"));
    EXPECT_EQ(texts[5], QStringLiteral("read but not taken in"));
}

// A quit comes while a backlog of copies waits for a slow store (each write
// well inside the stall time, all of them together well past it) and one
// more copy is still being read: the quit waits as long as the writes
// progress, so each of them is stored when it returns, the one being read
// too, and its tally says so.
TEST_F(AppModelCaptureTest, AQuitWaitsForABacklogOfWritesAsLongAsTheyProgress) {
    using namespace std::chrono_literals;
    std::shared_ptr<GatedStore> gated;
    AppModel& m = makeGatedPlainModel(gated);
    ASSERT_TRUE(gated);
    gated->slowDown("recordCopy", 150ms);
    constexpr int kBacklog = 10;
    for (int i = 0; i < kBacklog; ++i)
        pasteboard->simulateCopy(
            {PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, "backlog " + QByteArray::number(i))});
    const std::int64_t unread = pasteboard->beginRead();
    std::thread owner([&] {
        std::this_thread::sleep_for(100ms);
        pasteboard->finishRead(
            unread, QList<PasteboardItem>{PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, "being read")});
    });
    std::atomic<int> progressed{0};
    const CaptureQuitPacing pacing{.stallAfter = 1000ms, .progressed = [&] { ++progressed; }};
    const auto asked = std::chrono::steady_clock::now();
    m.prepareForQuit(pacing);
    const auto took = std::chrono::steady_clock::now() - asked;
    owner.join();
    EXPECT_GT(took, pacing.stallAfter);
    EXPECT_EQ(pacing.tally->pending, kBacklog + 1);
    EXPECT_EQ(pacing.tally->stored, kBacklog + 1);  // before the return
    EXPECT_EQ(pacing.tally->unfinished(), 0);
    EXPECT_GE(progressed, kBacklog + 1);

    gated.reset();
    QStringList expected;
    for (int i = 0; i < kBacklog; ++i) expected << QStringLiteral("backlog %1").arg(i);
    expected << QStringLiteral("being read");
    EXPECT_EQ(textsAfterTheProcessEnds(), expected);
}

// A store that stops answering: the quit's wait ends once no write has
// ended for the stall time, and the tally counts the write as unfinished.
TEST_F(AppModelCaptureTest, AQuitStopsWaitingForAWriteThatMakesNoProgress) {
    using namespace std::chrono_literals;
    std::shared_ptr<GatedStore> gated;
    AppModel& m = makeGatedPlainModel(gated);
    ASSERT_TRUE(gated);
    gated->hold("recordCopy");
    pasteboard->simulateCopy({PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, "held by the store")});
    ASSERT_TRUE(pumpUntil([&] { return gated->isHeld(); }));
    const CaptureQuitPacing pacing{.stallAfter = 200ms};
    const auto asked = std::chrono::steady_clock::now();
    m.prepareForQuit(pacing);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_EQ(pacing.tally->pending, 1);
    EXPECT_EQ(pacing.tally->unfinished(), 1);
    gated->release();
}

}  // namespace
}  // namespace kavra::test
