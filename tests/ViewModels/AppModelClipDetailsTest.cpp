// Deleting a clip, its details, the look-ups for the views and the thumbnail
// backfill, on a real plain store behind a gate that counts and holds calls.
#include "ViewModels/CopyBackFixture.h"
#include "support/ImageBytes.h"

#include <QFileInfo>
#include <QImage>

#include <sqlite3.h>

namespace kavra::test {
namespace {

// Order and repeats are kept, so comparing the result with a one-element list also proves that no
// other row and no second copy of the same clip is shown.
QList<qint64> contentIdsOf(const QList<ClipListItem>& rows) {
    QList<qint64> ids;
    for (const ClipListItem& row : rows) ids.append(row.contentId);
    return ids;
}

// Extends the copy-back fixture with a store whose calls can be held part way, counted, or have
// their answers rewritten. The gate pointer is empty until makeGatedModel has run, so a test calls
// that before it seeds or holds anything.
class AppModelClipDetailsTest : public CopyBackTest {
protected:
    // Runs SQL on the model's database through a connection of its own.
    void executeSQL(const char* sql) {
        // The assertion inside the lambda leaves only the lambda: if the database can't be opened,
        // the statement is skipped, the failure is recorded, and the test itself goes on.
        offGuiThread([&] {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(model->dbPath()->toUtf8().constData(), &db), SQLITE_OK);
            // The model's store has the same file open, so a lock may be in the way for a moment.
            // SQLite then retries for up to five seconds instead of answering SQLITE_BUSY at once.
            sqlite3_busy_timeout(db, 5000);
            EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        });
    }

    // Plain mode matters to executeSQL, which opens the file without giving a key. The options are
    // built first and then adjusted, because they are moved into the model and changes made
    // afterwards would not reach it.
    AppModel& makeGatedModel() {
        SecurityModeManager::set(SecurityMode::plain);
        AppModelOptions given = optionsWithGatedPlainStore(gated);
        given.pasteboard = pasteboard;
        given.dependencies->imageTranscoder = makeQtImageTranscoder();
        mainWindowVisible = true;
        AppModel& opened = makeModel(std::move(given));
        EXPECT_NE(opened.store(), nullptr);
        return opened;
    }

    // The gate opens before the wait. A test that stops on a failed assertion between hold and
    // release leaves a store call blocked, and waiting for the runners first would then never end.
    // Both pointers are checked because a test may fail before they are set, and one test resets
    // them itself.
    ~AppModelClipDetailsTest() override {
        if (gated) gated->release();
        if (model) model->storeWorkRunners().waitForDone();
    }

    // Runs an operation whose completion comes back on the main thread; its value.
    template <typename T>
    std::optional<T> await(const std::function<void(std::function<void(T)>)>& operation) {
        // Stays empty if the completion never comes. The expectation has then already failed the
        // test, and the caller gets an empty optional rather than a made-up value.
        std::optional<T> value;
        operation([&value](T given) { value.emplace(std::move(given)); });
        EXPECT_TRUE(runUntil([&] { return value.has_value(); }));
        return value;
    }

    // There are two layers of optional here: the outer one is empty when no answer came, the inner
    // one when the answer was that there is no such event. Both become a plain empty result, and
    // only the first also fails the test.
    std::optional<ClipListItem> details(qint64 eventId, AppModel::DetailsCacheUse use) {
        return await<std::optional<ClipListItem>>(
                   [&](auto done) { model->fetchEventDetails({.eventId = eventId, .useCache = use}, std::move(done)); })
            .value_or(std::nullopt);
    }

    // Both lists show the recent history.
    void showBothLists() {
        // At least one clip must be seeded before this is called, since the wait needs rows in
        // both lists. It also waits for loading to end, so that a late first load can't put back
        // rows a test has just seen removed.
        model->mainResults().refreshRecentResults();
        model->sidebarResults().refreshRecentResults();
        ASSERT_TRUE(runUntil([&] {
            return !model->mainResults().results().isEmpty() && !model->sidebarResults().results().isEmpty() &&
                   !model->mainResults().isLoadingRecents() && !model->sidebarResults().isLoadingRecents();
        }));
    }

    std::shared_ptr<GatedStore> gated;
};

// --- Deletion ---

TEST_F(AppModelClipDetailsTest, ADeleteEmptiesBothListsAtOnceThenTheCacheAndTheQueue) {
    makeGatedModel();
    const ClipListItem kept = seedText(QStringLiteral("kept"));
    const ClipListItem doomed = seedText(QStringLiteral("doomed"));
    showBothLists();
    ASSERT_TRUE(contentIdsOf(model->mainResults().results()).contains(doomed.contentId));
    // Puts the details of the clip that stays into the cache. The check after the delete can then
    // tell a cache emptied as a whole from one that lost only the deleted clip.
    ASSERT_TRUE(details(kept.id, AppModel::DetailsCacheUse::allowed));
    PasteQueue queue;
    // The doomed clip is queued on both sides of the kept one, so removing just the first match
    // would leave two entries instead of one.
    queue.append(doomed, false, std::nullopt);
    queue.append(kept, false, std::nullopt);
    queue.append(doomed, false, std::nullopt);
    model->setPasteQueue(queue);

    // The gate is set before the delete starts, otherwise the call could be through before
    // anything held it. Everything checked up to the release is the state while the store has not
    // yet answered.
    gated->hold("deleteContent");
    model->deleteClip(doomed);
    ASSERT_TRUE(gated->waitUntilHeld());
    EXPECT_FALSE(contentIdsOf(model->mainResults().results()).contains(doomed.contentId));
    EXPECT_FALSE(contentIdsOf(model->sidebarResults().results()).contains(doomed.contentId));
    EXPECT_EQ(model->pasteQueue().entries.size(), 3) << "nothing else changes before the store answers";
    EXPECT_TRUE(model->eventDetailsCache().value(kept.id));

    gated->release();
    // Three entries less the two for the doomed clip leave one. The queue shrinks only after the
    // store has answered, so the test has to wait for it.
    ASSERT_TRUE(runUntil([&] { return model->pasteQueue().entries.size() == 1; }));
    EXPECT_EQ(model->pasteQueue().entries.first().contentId, kept.contentId);
    EXPECT_FALSE(model->eventDetailsCache().value(kept.id)) << "the whole cache, not only the deleted content";
    EXPECT_FALSE(model->transientErrorMessage());
    settle();
    // Looked at again after things have settled, so a reload that brought the deleted row back
    // would be noticed.
    EXPECT_EQ(contentIdsOf(model->mainResults().results()), QList<qint64>{kept.contentId});
    EXPECT_FALSE(onStore([&](ClipStoring& store) { return store.fetchEvent(doomed.id); }));
}

TEST_F(AppModelClipDetailsTest, ADeleteRefusedByATriggerReportsAndTheRecentListShowsTheClipAgain) {
    makeGatedModel();
    const ClipListItem clip = seedText(QStringLiteral("protected"));
    showBothLists();
    // RAISE(ABORT) makes the store's DELETE fail and undoes that statement, which gives a real
    // SQLite error without a fake store. The trigger's text is chosen so that it can be found
    // again in the message shown to the user.
    executeSQL(
        "CREATE TRIGGER keep_contents BEFORE DELETE ON contents "
        "BEGIN SELECT RAISE(ABORT, 'contents are kept'); END;");
    model->deleteClip(clip);
    // The event loop has not run since the call, so this shows that the row leaves the list before
    // the refusal can be known.
    EXPECT_TRUE(model->mainResults().results().isEmpty());
    ASSERT_TRUE(runUntil([&] { return model->transientErrorMessage().has_value(); }));
    EXPECT_TRUE(model->transientErrorMessageText().startsWith(QStringLiteral("Delete failed: ")));
    EXPECT_TRUE(model->transientErrorMessageText().contains(QStringLiteral("contents are kept")))
        << model->transientErrorMessageText().toStdString();
    // The error message and the reloaded list don't have to arrive together, so the row's return
    // gets a wait of its own.
    ASSERT_TRUE(runUntil([&] { return !model->mainResults().results().isEmpty(); }));
    EXPECT_EQ(model->mainResults().results().first().contentId, clip.contentId);
}

TEST_F(AppModelClipDetailsTest, ADeleteEndingAfterAStoreSwitchOrALockChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> meanwhile;
    };
    // The first case assigns the very same store again. That still has to count as a switch, so
    // comparing store pointers would not be enough to recognise an outdated delete.
    const Case cases[] = {
        {"store assigned again", [](AppModel& m) { m.setStore(m.store()); }},
        {"locked", [](AppModel& m) { m.setUnlocked(false); }},
        {"migration pending", [](AppModel& m) { m.setMigrating(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new model and a new gate, because the change leaves the model locked or
        // migrating and the call counts would carry over.
        makeGatedModel();
        const ClipListItem kept = seedText(QStringLiteral("kept"));
        const ClipListItem doomed = seedText(QStringLiteral("doomed"));
        // The lists' first loads, which the model starts as it opens (on the
        // lists' own runners), are read before the count below is taken: on a
        // loaded machine one came after it.
        model->mainResults().waitForStoreWork();
        model->sidebarResults().waitForStoreWork();
        gated->hold("deleteContent");
        model->deleteClip(doomed);
        // The change below must fall while the delete is running. Without this wait it could come
        // before the delete reached the store, which is a different situation.
        ASSERT_TRUE(gated->waitUntilHeld());
        c.meanwhile(*model);
        // What a successful delete would clear, put back after the change.
        model->eventDetailsCache().insert(kept.id, std::make_shared<const ClipListItemBox>(kept), 1);
        // Counted after the change but before the release, so a refresh started by the finished
        // delete would show as a higher number.
        const int recentReads = gated->calls("fetchRecentEvents");
        gated->release();
        // First the worker ends, then its completion gets its turn on the main thread. Without
        // both steps the expectations below could pass merely because nothing had arrived yet.
        model->storeWorkRunners().waitForDone();
        settle();
        EXPECT_TRUE(model->eventDetailsCache().value(kept.id));
        EXPECT_FALSE(model->transientErrorMessage());
        EXPECT_EQ(gated->calls("fetchRecentEvents"), recentReads) << "no refresh";
        model.reset();
        gated.reset();
    }
}

TEST_F(AppModelClipDetailsTest, DeletingWhileLockedDoesNothing) {
    makeGatedModel();
    const ClipListItem clip = seedText(QStringLiteral("stays"));
    showBothLists();
    model->setUnlocked(false);
    model->deleteClip(clip);
    settle();
    EXPECT_EQ(gated->calls("deleteContent"), 0);
    // The row is still listed, so the lock is checked before the lists are touched and not only
    // before the store is called.
    EXPECT_EQ(contentIdsOf(model->mainResults().results()), QList<qint64>{clip.contentId});
}

// --- Details ---

TEST_F(AppModelClipDetailsTest, DetailsComeFromTheCacheUnlessBypassedAndOnlyMatchingIdsAreCached) {
    makeGatedModel();
    const ClipListItem clip = seedText(QStringLiteral("details"));
    const ClipListItem other = seedText(QStringLiteral("other"));
    struct Step {
        const char* what;
        qint64 eventId;
        AppModel::DetailsCacheUse use;
        int storeCallsAfter;
    };
    // The last number in each step is the running total of store calls, not the calls of that
    // step: 1 after the first read, still 1 after the cache hit, 2 after the bypass. The order
    // matters, as the second step lives on what the first one cached.
    const Step steps[] = {
        {"first read asks the store", clip.id, AppModel::DetailsCacheUse::allowed, 1},
        {"a cache hit makes no store call", clip.id, AppModel::DetailsCacheUse::allowed, 1},
        {"bypassing asks again", clip.id, AppModel::DetailsCacheUse::bypass, 2},
    };
    // Taken after seeding, so that only the reads made by the steps are counted.
    const int base = gated->calls("fetchEvent");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::optional<ClipListItem> item = details(step.eventId, step.use);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->id, clip.id);
        EXPECT_TRUE(item->isFullyHydrated);
        EXPECT_EQ(gated->calls("fetchEvent") - base, step.storeCallsAfter);
    }

    // The store answers with another event: handed over, never cached.
    gated->rewriteEvents([other](std::optional<ClipListItem>& event) {
        // An offset of 1000 gives an id that belongs to neither seeded clip. A missing event is
        // passed on untouched.
        if (event) event->id = other.id + 1000;
    });
    const std::optional<ClipListItem> mismatched = details(other.id, AppModel::DetailsCacheUse::allowed);
    ASSERT_TRUE(mismatched);
    EXPECT_EQ(mismatched->id, other.id + 1000);
    // Neither the id asked for nor the id answered may lead to the wrong details later, so both
    // keys are looked up.
    EXPECT_FALSE(model->eventDetailsCache().value(other.id));
    EXPECT_FALSE(model->eventDetailsCache().value(other.id + 1000));
    // The rewriting ends here so that the last look-up gets the store's own answer.
    gated->rewriteEvents(nullptr);

    EXPECT_FALSE(details(999'999, AppModel::DetailsCacheUse::allowed)) << "a gone event";
}

// Every read answers empty when the store was switched or the vault locked
// while it ran, and makes no store call while locked.
TEST_F(AppModelClipDetailsTest, ReadsAreEmptyWhenTheStoreMovedOnAndSkipTheStoreWhileLocked) {
    makeGatedModel();
    const ClipListItem text = seedText(QStringLiteral("some text"));
    const ClipListItem image = seed({.kind = ClipKind::imageOnly, .imageData = solidPng(Qt::red), .createdAt = 7});
    struct Read {
        const char* name;
        const char* storeCall;
        // Starts the read; true when its answer was empty.
        std::function<void(AppModel&, std::function<void(bool)>)> run;
    };
    // The second entry of each row is the store call the read ends in, used both to hold it and to
    // count it. Details and recognized text share fetchEvent, which does no harm because the reads
    // run one after another.
    const Read reads[] = {
        {"details", "fetchEvent",
         [&](AppModel& m, auto done) {
             // The cache is bypassed because the first, undisturbed read may have filled it. A
             // cached answer would never reach the gate, and the wait for a held call would fail.
             m.fetchEventDetails({.eventId = text.id, .useCache = AppModel::DetailsCacheUse::bypass},
                                 [done](std::optional<ClipListItem> v) { done(!v); });
         }},
        {"thumbnail", "backfillImageThumbnail",
         [&](AppModel& m, auto done) {
             // With its own thumbnail address the item would be answered without a store call, so
             // a copy without it is used.
             ClipListItem bare = image;
             bare.imageThumbnailURL.reset();
             m.backfillImageThumbnail(bare, [done](std::optional<QUrl> v) { done(!v); });
         }},
        {"activity log", "fetchActivityLog",
         [&](AppModel& m, auto done) {
             m.fetchActivityLog(text.contentId, 50, [done](QList<ClipActivityLogItem> v) { done(v.isEmpty()); });
         }},
        {"recognized text", "fetchEvent",
         [&](AppModel& m, auto done) {
             m.fetchPreviewOCRText({.eventId = text.id, .contentId = text.contentId},
                                   [done](std::optional<QString> v) { done(!v); });
         }},
        {"rich types", "fetchRichTypes",
         [&](AppModel& m, auto done) {
             m.fetchRichTypes(text.contentId, [done](QList<RichTypeEntry> v) { done(v.isEmpty()); });
         }},
        {"applications", "fetchSearchAppSuggestions",
         [&](AppModel& m, auto done) {
             m.fetchAppCapturePolicySuggestions(20, [done](QList<SearchAppSuggestion> v) { done(v.isEmpty()); });
         }},
    };
    const std::function<void(AppModel&)> changes[] = {[](AppModel& m) { m.setStore(m.store()); },
                                                      [](AppModel& m) { m.setUnlocked(false); }};
    for (const Read& read : reads) {
        SCOPED_TRACE(read.name);
        // These two can rightly come back empty here, since the test gives the clips no rich types
        // and names no application. An empty answer would say nothing about whether the read was
        // current.
        if (std::string(read.name) != "rich types" && std::string(read.name) != "applications") {
            EXPECT_EQ(await<bool>([&](auto done) { read.run(*model, done); }), false) << "answers when current";
        }
        for (const auto& change : changes) {
            gated->hold(read.storeCall);
            std::optional<bool> empty;
            // Unlike an outdated delete, which ends silently, an outdated read must still call its
            // completion, so that whoever waits for it is not left waiting.
            read.run(*model, [&](bool e) { empty = e; });
            ASSERT_TRUE(gated->waitUntilHeld());
            change(*model);
            gated->release();
            ASSERT_TRUE(runUntil([&] { return empty.has_value(); }));
            EXPECT_TRUE(*empty);
            // Undoes the lock for the next round. After the store change the model was not locked,
            // and the line changes nothing.
            model->setUnlocked(true);
        }
        model->setUnlocked(false);
        const int calls = gated->calls(read.storeCall);
        // The count was taken with the lock already on, so an equal number afterwards shows that
        // the empty answer was given without asking the store.
        EXPECT_EQ(await<bool>([&](auto done) { read.run(*model, done); }), true);
        EXPECT_EQ(gated->calls(read.storeCall), calls) << "no store call while locked";
        model->setUnlocked(true);
    }
}

TEST_F(AppModelClipDetailsTest, RecognizedTextIsTrimmedAndFallsBackToTheContentText) {
    makeGatedModel();
    struct Case {
        const char* name;
        std::optional<QString> recognized;
        QString text;
        std::optional<QString> expected;
    };
    // The last case expects no value rather than an empty string: two blanks in, nothing out. In
    // the second case the recognized text is only white space, so the content's text is used, and
    // it is trimmed in the same way.
    const Case cases[] = {
        {"recognized, trimmed", QStringLiteral(" \n seen text\t\n"), QStringLiteral("content"),
         QStringLiteral("seen text")},
        {"blank recognized falls back", QStringLiteral(" \n "), QStringLiteral("  the content \n"),
         QStringLiteral("the content")},
        {"none falls back", std::nullopt, QStringLiteral("plain"), QStringLiteral("plain")},
        {"both blank", QStringLiteral("  "), QStringLiteral(" \n "), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipListItem clip =
            seed({.kind = ClipKind::textOnly, .text = c.text, .extractedText = c.recognized, .createdAt = ++clock_});
        // The gate sets the recognized text on the event as it is read, whatever the store
        // returned, including no text at all for the third case. Each round replaces the rewrite
        // of the round before.
        gated->rewriteEvents([&c](std::optional<ClipListItem>& event) {
            if (event) event->ocrText = c.recognized;
        });
        const auto answer = await<std::optional<QString>>([&](auto done) {
            model->fetchPreviewOCRText({.eventId = clip.id, .contentId = clip.contentId}, std::move(done));
        });
        // The outer optional says that an answer came, the inner one is the answer, and that one
        // may rightly be empty.
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
    }
}

TEST_F(AppModelClipDetailsTest, LookUpsPassTheirLimitsAndAskForAtLeastOneApplication) {
    makeGatedModel();
    seed({.kind = ClipKind::textOnly,
          .appBundle = QStringLiteral("org.one"),
          .appName = QStringLiteral("One"),
          .text = QStringLiteral("a"),
          .createdAt = 1});
    seed({.kind = ClipKind::textOnly,
          .appBundle = QStringLiteral("org.two"),
          .appName = QStringLiteral("Two"),
          .text = QStringLiteral("b"),
          .createdAt = 2});
    // Limits of -5 and 0 are raised to 1, so all three rounds give one application. It is the one
    // used at time 2, not the one used at time 1.
    for (int limit : {-5, 0, 1}) {
        const auto apps = await<QList<SearchAppSuggestion>>(
            [&](auto done) { model->fetchAppCapturePolicySuggestions(limit, std::move(done)); });
        ASSERT_TRUE(apps);
        ASSERT_EQ(apps->size(), 1) << limit;
        EXPECT_EQ(apps->first().appName, QStringLiteral("Two")) << "last used first";
    }
    const auto both = await<QList<SearchAppSuggestion>>(
        [&](auto done) { model->fetchAppCapturePolicySuggestions(20, std::move(done)); });
    EXPECT_EQ(both->size(), 2);

    const ClipListItem clip =
        seedText(QStringLiteral("logged"),
                 QList<RichTypeInput>{
                     {.itemIndex = 0, .typeId = QStringLiteral("public.html"), .data = QByteArray("<b>x</b>")}});
    // The seeded copy is one log entry and this paste is the second, which gives the 2 expected
    // with a limit of 50. A limit of 1 then cuts the same log to a single entry.
    onStore([&](ClipStoring& store) {
        return store.recordPaste(RecordEventRequest{.contentId = clip.contentId, .at = ++clock_});
    });
    const auto log = await<QList<ClipActivityLogItem>>(
        [&](auto done) { model->fetchActivityLog(clip.contentId, 50, std::move(done)); });
    EXPECT_EQ(log->size(), 2);
    const auto one = await<QList<ClipActivityLogItem>>(
        [&](auto done) { model->fetchActivityLog(clip.contentId, 1, std::move(done)); });
    EXPECT_EQ(one->size(), 1);
    const auto types =
        await<QList<RichTypeEntry>>([&](auto done) { model->fetchRichTypes(clip.contentId, std::move(done)); });
    ASSERT_EQ(types->size(), 1);
    EXPECT_EQ(types->first().typeId, QStringLiteral("public.html"));
}

// --- Thumbnails ---

TEST_F(AppModelClipDetailsTest, AThumbnailIsReturnedAsKnownOrMadeAgainWhenDeleted) {
    makeGatedModel();
    const ClipListItem image = seed({.kind = ClipKind::imageOnly, .imageData = solidPng(Qt::blue), .createdAt = 3});
    const ClipListItem text = seedText(QStringLiteral("no picture"));
    // The address is dereferenced further down, so the test stops here if seeding made no
    // thumbnail.
    ASSERT_TRUE(image.imageThumbnailURL);
    const auto thumbnail = [&](const ClipListItem& item) {
        return await<std::optional<QUrl>>([&](auto done) { model->backfillImageThumbnail(item, std::move(done)); })
            .value_or(std::nullopt);
    };
    EXPECT_EQ(thumbnail(image), image.imageThumbnailURL) << "the item's own";
    EXPECT_EQ(gated->calls("backfillImageThumbnail"), 0);
    // An item without a picture is answered empty, and the count stays at zero because the store
    // is not asked.
    EXPECT_FALSE(thumbnail(text));
    EXPECT_EQ(gated->calls("backfillImageThumbnail"), 0);

    // The thumbnail's file and its record gone: the store makes it again.
    ASSERT_TRUE(QFile::remove(image.imageThumbnailURL->toLocalFile()));
    // With only the file gone, the record would still name a path. The statement has no WHERE
    // clause, which is fine with the one image seeded here.
    executeSQL("UPDATE content_images SET thumb_path = NULL");
    // The original item still carries the address of the deleted file and would get it straight
    // back, as seen above. Without it the model has to ask the store.
    ClipListItem bare = image;
    bare.imageThumbnailURL.reset();
    const std::optional<QUrl> made = thumbnail(bare);
    ASSERT_TRUE(made);
    EXPECT_EQ(gated->calls("backfillImageThumbnail"), 1);
    EXPECT_TRUE(QFileInfo::exists(made->toLocalFile()));
    // Loading the file shows that it holds a picture and is not just an empty file at the right
    // path.
    EXPECT_FALSE(QImage(made->toLocalFile()).isNull());
}

}  // namespace
}  // namespace kavra::test
