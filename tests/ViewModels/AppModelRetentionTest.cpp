/*
 * Checks when old history is pruned and what a prune removes. A launch or a policy change stores
 * the next cleanup time and sets a timer on the test clock. Advancing the clock starts the prune
 * away from the GUI thread, and its result comes back through the event loop, which is why the
 * tests call settle() after advancing. A finished prune stores the next time, one hour on, unless
 * the policy has become unlimited. The gated store counts the prunes and can hold one midway.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/ResultsTestSupport.h"

#include <QTemporaryDir>

#include <chrono>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t hourMillis = 3'600'000;
constexpr std::int64_t dayMillis = 86'400'000;

class AppModelRetentionTest : public AppModelTest {
protected:
    // A plain model over a gated real store, with the stored policy and next time.
    AppModel& makeRetentionModel(HistoryRetentionPolicy policy, std::optional<double> nextCleanupSeconds = {}) {
        // The mode, policy and time have to be stored before makeModel(), because the launch
        // itself reads them and sets up the schedule.
        SecurityModeManager::set(SecurityMode::plain);
        defaults().setString(AppModel::historyRetentionPolicyKey, rawValue(policy));
        if (nextCleanupSeconds) defaults().setDouble(AppModel::historyRetentionNextCleanupAtKey, *nextCleanupSeconds);
        return makeModel(optionsWithGatedPlainStore(gated));
    }

    std::optional<std::int64_t> storedNextCleanupMillis() {
        const auto seconds = defaults().doubleValue(AppModel::historyRetentionNextCleanupAtKey);
        if (!seconds) return std::nullopt;
        // The time is stored in seconds as a double, while the clock and the checks use whole
        // milliseconds.
        return static_cast<std::int64_t>(*seconds * 1000.0);
    }

    // The count belongs to the current gated store and starts at zero again with each
    // makeRetentionModel() call, which the launch cases rely on.
    int prunes() const { return gated->calls("pruneEvents"); }

    // Lets a prune started by a timer finish and come back.
    void settle(AppModel& model) {
        ASSERT_TRUE(pumpUntil([&] { return !model.isRetentionCleanupRunning(); }));
    }

    // Recording the same text twice gives the same content id with a second event, so a content
    // can have both an old and a recent copy.
    std::int64_t recordAt(const QString& text, std::int64_t createdAt) {
        std::int64_t contentId = 0;
        offGuiThread(
            [&] { contentId = gated->recordCopy(RecordCopyRequest{.text = text, .createdAt = createdAt}).contentId; });
        return contentId;
    }

    std::shared_ptr<GatedStore> gated;
};

}  // namespace

// The hour's delay leaves the user time to undo a policy that would delete history. Each real
// change starts the hour again, while choosing the same policy does not.
TEST_F(AppModelRetentionTest, APolicyChangeSchedulesAnHourAheadAndNeverPrunesAtOnce) {
    AppModel& model = makeRetentionModel(HistoryRetentionPolicy::unlimited);
    EXPECT_FALSE(model.isRetentionCleanupScheduled());
    const std::int64_t start = clock->currentTimeMillis();

    model.updateHistoryRetentionPolicy(HistoryRetentionPolicy::days7);
    EXPECT_EQ(storedNextCleanupMillis(), start + hourMillis);
    EXPECT_EQ(defaults().stringValue(AppModel::historyRetentionPolicyKey), QStringLiteral("days7"));
    clock->advance(59min);
    EXPECT_EQ(prunes(), 0);
    // The same policy again changes nothing.
    model.updateHistoryRetentionPolicy(HistoryRetentionPolicy::days7);
    // 59 minutes have passed. Had the repeated choice restarted the hour, the stored time would
    // now be start plus 119 minutes.
    EXPECT_EQ(storedNextCleanupMillis(), start + hourMillis);

    clock->advance(1min);
    settle(model);
    EXPECT_EQ(prunes(), 1);
    EXPECT_EQ(storedNextCleanupMillis(), clock->currentTimeMillis() + hourMillis);

    // A stricter window ten minutes before the due cleanup moves it an hour after the change.
    model.updateHistoryRetentionPolicy(HistoryRetentionPolicy::days30);
    // The cleanup is due 60 minutes after the last one. The change at minute 50 moves it to minute
    // 110, so advancing to minute 60 below must not prune.
    clock->advance(50min);
    model.updateHistoryRetentionPolicy(HistoryRetentionPolicy::days3);
    EXPECT_EQ(storedNextCleanupMillis(), clock->currentTimeMillis() + hourMillis);
    clock->advance(10min);
    EXPECT_EQ(prunes(), 1);

    // Unlimited removes the stored time as well as the timer. A time left behind would outlive the
    // policy it belonged to.
    model.updateHistoryRetentionPolicy(HistoryRetentionPolicy::unlimited);
    EXPECT_FALSE(storedNextCleanupMillis());
    EXPECT_FALSE(model.isRetentionCleanupScheduled());
}

TEST_F(AppModelRetentionTest, UnlimitedChosenDuringAPruneEndsTheSchedule) {
    AppModel& model = makeRetentionModel(HistoryRetentionPolicy::days7);
    gated->hold("pruneEvents");
    clock->advance(1h);
    // The prune reaches the gate on another thread, so the test has to wait for it before changing
    // the policy.
    ASSERT_TRUE(pumpUntil([&] { return gated->isHeld(); }));
    EXPECT_TRUE(model.isRetentionCleanupRunning());
    // A finishing prune normally stores a new time and sets the timer again. It has to look at the
    // policy as it is by then, not as it was when the prune began.
    model.updateHistoryRetentionPolicy(HistoryRetentionPolicy::unlimited);
    gated->release();
    settle(model);
    EXPECT_FALSE(storedNextCleanupMillis());
    EXPECT_FALSE(model.isRetentionCleanupScheduled());
}

TEST_F(AppModelRetentionTest, LaunchFollowsTheStoredTimeCappedAtAnHour) {
    struct Case {
        const char* name;
        std::optional<double> aheadSeconds;  // none: no stored time
        std::chrono::milliseconds firstPruneAfter;
    };
    // A past time prunes at once, a time less than a second ahead waits a full second, and a
    // missing or distant time waits one hour. So 0.2 s becomes 1 s and ten days become 1 h, while
    // 30 minutes stay as they are.
    const Case cases[] = {
        {"past", -60.0, 0ms},
        {"30 minutes ahead", 1800.0, 30min},
        {"0.2 s ahead", 0.2, 1s},
        {"none stored", std::nullopt, 1h},
        {"ten days ahead", 864'000.0, 1h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one set of defaults, and the previous case left its next time there. The
        // case without a stored time would otherwise pick it up.
        defaults().remove(AppModel::historyRetentionNextCleanupAtKey);
        const double now = static_cast<double>(clock->currentTimeMillis()) / 1000.0;
        AppModel& model =
            makeRetentionModel(HistoryRetentionPolicy::days3,
                               c.aheadSeconds ? std::optional<double>(now + *c.aheadSeconds) : std::nullopt);
        // A past time may already have started its prune during the launch, so a count of zero can
        // be checked only for the later cases.
        if (c.firstPruneAfter > 0ms) {
            EXPECT_EQ(prunes(), 0);
            // The cap applies to the stored time too, not just to the timer: the value ten days
            // ahead has to be rewritten at launch.
            EXPECT_LE(*storedNextCleanupMillis(), clock->currentTimeMillis() + hourMillis);
            // Stops one millisecond short and then takes the last one, which pins the delay
            // exactly.
            clock->advance(c.firstPruneAfter - 1ms);
            EXPECT_EQ(prunes(), 0);
            clock->advance(1ms);
        }
        settle(model);
        EXPECT_EQ(prunes(), 1);
        EXPECT_EQ(storedNextCleanupMillis(), clock->currentTimeMillis() + hourMillis);
    }
}

TEST_F(AppModelRetentionTest, PruneDropsOldContentsFromListsAndMarksAndKeepsRecopiedOnes) {
    const std::int64_t now = clock->currentTimeMillis();
    // Set before the model is built, because the test needs the main list to reload by itself
    // after the prune.
    mainWindowVisible = true;
    AppModel& model = makeRetentionModel(HistoryRetentionPolicy::days3, static_cast<double>(now) / 1000.0 + 60);
    // This content gets two events, one four days old and one a second old. The three-day window
    // removes the first event only, so the content and its mark have to survive.
    const std::int64_t kept = recordAt(QStringLiteral("copied again today"), now - 4 * dayMillis);
    recordAt(QStringLiteral("copied again today"), now - 1000);
    const std::int64_t gone = recordAt(QStringLiteral("only four days ago"), now - 4 * dayMillis);
    model.markContentSensitive(gone);
    model.markContentSensitive(kept);
    model.mainResults().performSearch();
    // A set, because the number of rows per content does not matter before the prune, only that
    // both contents are listed.
    const auto contentIds = [&] {
        QSet<std::int64_t> ids;
        for (const ClipListItem& row : model.mainResults().results()) ids << row.contentId;
        return ids;
    };
    ASSERT_TRUE(pumpUntil([&] { return contentIds() == QSet<std::int64_t>{kept, gone}; }));

    clock->advance(1min);
    settle(model);
    // The visible list reloads with the shortened history: one row, today's.
    ASSERT_TRUE(pumpUntil([&] {
        const QList<ClipListItem>& rows = model.mainResults().results();
        return rows.size() == 1 && rows.first().contentId == kept && rows.first().eventTime == now - 1000;
    }));
    EXPECT_EQ(model.explicitlySensitiveContentIds(), QSet<std::int64_t>{kept});
}

// A prune reports content ids, and those have a meaning only within their own store. When its
// result arrives after a switch, applying it would remove rows and marks from the new store that
// merely share the number.
TEST_F(AppModelRetentionTest, APruneFinishingAfterAStoreSwitchLeavesTheNewStoresRowsAndMarks) {
    const std::int64_t now = clock->currentTimeMillis();
    AppModel& model = makeRetentionModel(HistoryRetentionPolicy::days3, static_cast<double>(now) / 1000.0 + 60);
    const std::int64_t old = recordAt(QStringLiteral("five days old"), now - 5 * dayMillis);
    gated->hold("pruneEvents");
    clock->advance(1min);
    ASSERT_TRUE(pumpUntil([&] { return gated->isHeld(); }));

    // The switch: a store of its own whose first clip has the pruned clip's id.
    const std::shared_ptr<GatedStore> pruning = gated;
    QTemporaryDir otherFolder;
    std::shared_ptr<ClipStoring> other;
    std::int64_t same = 0;
    offGuiThread([&] {
        other = std::make_shared<ClipStore>(otherFolder.filePath(QStringLiteral("clips.sqlite")),
                                            otherFolder.filePath(QStringLiteral("blobs")),
                                            std::make_shared<PlainEncryptionManager>());
        same = other->recordCopy(RecordCopyRequest{.text = QStringLiteral("new"), .createdAt = now}).contentId;
    });
    // The test depends on this collision. With different ids, a result applied to the wrong store
    // would remove nothing and go unnoticed.
    ASSERT_EQ(same, old);
    model.setStore(other);
    model.markContentSensitive(same);
    for (ResultsController* list : {&model.mainResults(), &model.sidebarResults()}) {
        // The lists are given the store together with the model's current generation, so that both
        // agree on which store is the present one.
        list->setStore(other, model.clipboardStoreGeneration());
        list->performSearch();
    }
    const auto showsNewClip = [&](ResultsController& list) {
        return list.results().size() == 1 && list.results().first().contentId == same;
    };
    ASSERT_TRUE(pumpUntil([&] { return showsNewClip(model.mainResults()) && showsNewClip(model.sidebarResults()); }));

    pruning->release();
    settle(model);
    // Runs list updates still queued after the prune came back, so that a wrongly removed row
    // would show before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsNewClip(model.mainResults()));
    EXPECT_TRUE(showsNewClip(model.sidebarResults()));
    EXPECT_EQ(model.explicitlySensitiveContentIds(), QSet<std::int64_t>{same});
    // The schedule belongs to the model and not to the store, so it goes on even though the result
    // of this prune was not applied.
    EXPECT_EQ(storedNextCleanupMillis(), clock->currentTimeMillis() + hourMillis);
    offGuiThread([&] { other.reset(); });
}
