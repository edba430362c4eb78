/*
 * Tests when a clip row fetches its full clip, how the fetched clip is merged with the listed one,
 * and how the state of each row follows it in and out of view. The harness supplies the table's
 * configuration, actions, clock and app lookup. Showing rows can start fetches, whose callbacks
 * the harness holds until a test answers them, late or with the wrong clip if it likes. Blink
 * steps move only when the test advances the clock, while app lookups finish on their own and must
 * be waited for.
 */
#include "ViewModels/ClipRowHydration.h"
#include "ViewModels/ClipRowStateTable.h"

#include "ViewModels/ResultsTestSupport.h"
#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace kavra {
namespace {

// The default bundle is the one the harness reports as installed, so such a row has no need of a
// stored icon. Tests pass org.gone.App to get a row that does.
ClipListItem textClip(qint64 id, const QString& text,
                      std::optional<QString> bundle = QStringLiteral("org.example.Editor")) {
    ClipListItem item;
    item.id = id;
    item.contentId = id;
    item.displayTitle = text;
    item.textContent = text;
    item.appBundle = bundle;
    item.appName = QStringLiteral("Editor");
    return item;
}

// A list of rows with a query, hydration that records its calls and
// answers when told, and blink consumption counted.
struct RowHarness {
    // The configure callback reads these fields whenever it is called, so a test can change them
    // between steps. The table does not watch them and has to be told, for example through
    // searchQueryChanged().
    QString query;
    bool locked = false;
    bool uiTest = false;
    std::optional<qint64> blinkId;
    QList<qint64> hydrated;
    // Filled together with hydrated, so the callback at an index belongs to the id at the same
    // index there.
    QList<std::function<void(std::optional<ClipListItem>)>> pendingHydrations;
    int consumed = 0;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    // Atomic so that the lookup may run its probe on another thread than the one reading the
    // count.
    std::atomic<int> probes{0};
    QSet<QString> installed{QStringLiteral("org.example.Editor")};
    InstalledAppLookup lookup{[this](const QString& appId) {
        ++probes;
        return installed.contains(appId);
    }};
    // The table must stay below timers and lookup: members are initialized in order of
    // declaration, and it is built from both. Its callbacks keep this, so the harness has to stay
    // where it is; the atomic member already rules out copying.
    ClipRowStateTable table{
        {.configure =
             [this](const ClipListItem& item) {
                 return ClipRowConfiguration{.item = item,
                                             .searchQuery = query,
                                             .searchMode = SearchExperienceMode::plain,
                                             .isUITestMode = uiTest,
                                             .isSensitiveLocked = locked,
                                             .highlightBlinkItemId = blinkId};
             },
         .actions =
             [this](const ClipListItem&) {
                 ClipRowActions actions;
                 // Nothing is answered here. The callback is set aside, so a fetch stays open
                 // until the test calls it.
                 actions.hydrateItem = [this](qint64 id, std::function<void(std::optional<ClipListItem>)> done) {
                     hydrated.append(id);
                     pendingHydrations.append(std::move(done));
                 };
                 // Clears the request as its owner would, so later configurations no longer name
                 // the row as the one to blink.
                 actions.onConsumeBlinkHighlight = [this] {
                     ++consumed;
                     blinkId.reset();
                 };
                 return actions;
             },
         .rowAppeared = {}},
        timers,
        lookup};

    // Pumps until the lookup holds an answer for the app. A check made earlier would see rows that
    // do not yet know whether the app is installed.
    void settleLookup(const QString& appId) {
        test::pumpUntil([this, appId] { return lookup.cachedStatus(appId).has_value(); });
    }
};

TEST(ClipRowHydration, WhenARowLoadsItsFullClip) {
    struct Case {
        const char* name;
        ClipListItem item;
        QString query;
        bool locked;
        bool expected;
    };
    ClipListItem missingApp = textClip(1, QStringLiteral("hello"), QStringLiteral("org.gone.App"));
    ClipListItem image = textClip(2, QStringLiteral("photo"));
    image.hasImage = true;
    image.textContent.reset();
    // This copy keeps the missing app and gets a query it does not match, so the hydrated flag
    // alone explains why no fetch is expected.
    ClipListItem full = missingApp;
    full.isFullyHydrated = true;
    // Two reasons lead to a fetch: a missing app whose icon is needed, and a search that the
    // listed text cannot illustrate. With the query "invoice", "the invoice" already gives a
    // snippet, while "abc" does not and is fetched. A locked row loses the search reason but keeps
    // the icon one.
    const Case cases[] = {
        {"installed app, no search", textClip(3, QStringLiteral("hello")), QString(), false, false},
        {"missing app without stored icon", missingApp, QString(), false, true},
        {"missing app, locked sensitive: still for the icon", missingApp, QStringLiteral("zzz"), true, true},
        {"image without recognized text while searching", image, QStringLiteral("photo"), false, true},
        {"text that already gives a snippet", textClip(4, QStringLiteral("the invoice")), QStringLiteral("invoice"),
         false, false},
        {"text without a snippet", textClip(5, QStringLiteral("abc")), QStringLiteral("invoice"), false, true},
        {"locked sensitive text while searching", textClip(6, QStringLiteral("abc")), QStringLiteral("invoice"), true,
         false},
        {"fully hydrated", full, QStringLiteral("x"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipRowConfiguration configuration{.item = c.item,
                                                 .searchQuery = c.query,
                                                 .searchMode = SearchExperienceMode::plain,
                                                 .isSensitiveLocked = c.locked};
        // True for the rows of org.gone.App. The call negates it, so the last argument is false
        // for the missing app and true for the others.
        const std::optional<bool> installed = c.item.appBundle == QStringLiteral("org.gone.App");
        EXPECT_EQ(ClipRowHydration::needsFullClip(configuration, true, !*installed), c.expected);
    }
}

TEST(ClipRowHydration, MergeKeepsTheListsCountAndPrefersASnippetText) {
    ClipListItem base = textClip(7, QStringLiteral("short invoice"));
    // The base stands for the listed row, which alone knows the duplicate count. It has no app
    // name, so the merge has to take that from the loaded clip.
    base.duplicateCount = 3;
    base.appName.reset();
    ClipListItem loaded = textClip(7, QStringLiteral("the full text with invoice and more"));
    loaded.isSensitive = true;
    loaded.isFullyHydrated = true;
    loaded.ocrText = QStringLiteral("ocr");
    loaded.appName = QStringLiteral("Loaded App");

    struct Case {
        QString query;
        QString expectedText;
    };
    // Both texts contain "invoice", and there the short listed text is kept because it already
    // gives a snippet. With no query or one that does not match, the loaded full text wins.
    for (const Case& c : {Case{QStringLiteral("invoice"), QStringLiteral("short invoice")},
                          Case{QString(), QStringLiteral("the full text with invoice and more")},
                          Case{QStringLiteral("nomatch"), QStringLiteral("the full text with invoice and more")}}) {
        const ClipRowConfiguration configuration{
            .item = base, .searchQuery = c.query, .searchMode = SearchExperienceMode::plain};
        const ClipListItem merged = ClipRowHydration::mergedHydratedItem(base, loaded, configuration);
        EXPECT_EQ(merged.textContent, c.expectedText) << c.query.toStdString();
        EXPECT_EQ(merged.duplicateCount, 3);
        EXPECT_TRUE(merged.isSensitive);
        EXPECT_TRUE(merged.isFullyHydrated);
        EXPECT_EQ(merged.ocrText, QStringLiteral("ocr"));
        EXPECT_EQ(merged.appName, QStringLiteral("Loaded App"));
    }
    const ClipRowConfiguration automated{.item = base,
                                         .searchQuery = QStringLiteral("invoice"),
                                         .searchMode = SearchExperienceMode::plain,
                                         .isUITestMode = false};
    // The summary exists only for UI test runs; outside them it is empty even with a query that
    // matches.
    EXPECT_EQ(ClipRowSearch::accessibilitySearchSummary(automated, base), QString());
    ClipRowConfiguration uiTest = automated;
    uiTest.isUITestMode = true;
    // Only the start is compared, so the matched part can change without breaking this test.
    EXPECT_TRUE(ClipRowSearch::accessibilitySearchSummary(uiTest, base)
                    .startsWith(QStringLiteral("original=short invoice\nmatched=")));
}

TEST(ClipRowStateTable, AFullyHydratedRowNeedsNoFetchAndTwentyRowsOfOneAppLookItUpOnce) {
    RowHarness harness;
    ClipListItem full = textClip(1, QStringLiteral("x"));
    full.isFullyHydrated = true;
    QList<ClipListItem> rows{full};
    for (int i = 0; i < 20; ++i) rows.append(textClip(100 + i, QStringLiteral("t"), QStringLiteral("org.gone.App")));
    harness.table.setVisibleRows(rows);
    // The row's own item already counts as the hydrated one, without a fetch.
    EXPECT_TRUE(harness.table.state(1).hydratedItem.has_value());
    harness.settleLookup(QStringLiteral("org.gone.App"));
    // The twenty rows share one lookup. Row 1 belongs to another app, so a count of one also shows
    // that a fully hydrated row starts no lookup.
    EXPECT_EQ(harness.lookup.lookupCount(), 1);
    EXPECT_EQ(harness.probes.load(), 1);
    // The answer (not installed) makes every row of that app load its stored icon.
    EXPECT_EQ(harness.hydrated.size(), 20);
    EXPECT_EQ(harness.table.state(100).appInstallLookupGeneration, 1);
}

TEST(ClipRowStateTable, LateResultsForARowThatLeftOrForAnotherClipAreIgnored) {
    RowHarness harness;
    harness.query = QStringLiteral("invoice");
    harness.table.setVisibleRows({textClip(1, QStringLiteral("abc")), textClip(2, QStringLiteral("def"))});
    ASSERT_EQ(harness.hydrated, QList<qint64>({1, 2}));
    // Row 1 scrolls away and back: its first fetch is stale.
    harness.table.setVisibleRows({textClip(2, QStringLiteral("def"))});
    // Showing row 1 again starts a third fetch at index 2, while index 0 still holds the abandoned
    // one. Row 2 stayed visible throughout, so it keeps its fetch at index 1.
    harness.table.setVisibleRows({textClip(1, QStringLiteral("abc")), textClip(2, QStringLiteral("def"))});
    // The clip has the right id, so an id check alone would let it through. It must be turned away
    // because its fetch was started before the row left.
    harness.pendingHydrations[0](textClip(1, QStringLiteral("the invoice")));
    EXPECT_FALSE(harness.table.state(1).hydratedItem.has_value());
    // Row 2 gets another event's clip.
    harness.pendingHydrations[1](textClip(99, QStringLiteral("the invoice")));
    // Here the fetch is current but the clip's id is 99 instead of 2, so the result is dropped as
    // well.
    EXPECT_FALSE(harness.table.state(2).hydratedItem.has_value());
    // The current fetch of row 1 lands.
    harness.pendingHydrations[2](textClip(1, QStringLiteral("the invoice")));
    ASSERT_TRUE(harness.table.state(1).hydratedItem.has_value());
    EXPECT_EQ(harness.table.state(1).hydratedItem->textContent, QStringLiteral("the invoice"));
    // The query going away drops the hydrated copy.
    harness.query.clear();
    harness.table.searchQueryChanged();
    EXPECT_FALSE(harness.table.state(1).hydratedItem.has_value());
}

TEST(ClipRowStateTable, BlinkStepsRetriggerAndScrollingAwayConsumes) {
    RowHarness harness;
    harness.table.setVisibleRows({textClip(1, QStringLiteral("a")), textClip(2, QStringLiteral("b"))});
    harness.blinkId = 1;
    harness.table.highlightBlinkItemChanged(1);
    QList<bool> seen;
    // Samples the row at 0, 250, 500 and 750 ms and finds it on, off, on, off. The last advance
    // ends at 1000 ms, past the final step, so the request has been consumed once by then.
    for (int step = 0; step < 4; ++step) {
        seen.append(harness.table.state(1).isBlinking);
        harness.timers->advance(250ms);
    }
    EXPECT_EQ(seen, QList<bool>({true, false, true, false}));
    EXPECT_EQ(harness.consumed, 1);
    EXPECT_FALSE(harness.blinkId.has_value());

    // Retrigger halfway: only the second sequence completes.
    harness.blinkId = 2;
    harness.table.triggerBlinkAnimation(2);
    harness.timers->advance(400ms);
    harness.table.triggerBlinkAnimation(2);
    harness.timers->advance(400ms);  // the first sequence's 0.75 s step falls here and does nothing
    // This is 800 ms after the first trigger but only 400 ms after the second. Had the first
    // sequence lived on, it would have consumed the request by now.
    EXPECT_EQ(harness.consumed, 1);
    harness.timers->advance(200ms);
    EXPECT_TRUE(harness.table.state(2).isBlinking);  // the second sequence's 0.5 s step
    // Brings the clock to 800 ms after the second trigger, past its 750 ms step, where the
    // sequence ends and consumes the request.
    harness.timers->advance(200ms);
    EXPECT_EQ(harness.consumed, 2);

    // A blinking row that scrolls away stops and consumes the request.
    harness.blinkId = 1;
    harness.table.triggerBlinkAnimation(1);
    harness.table.setVisibleRows({textClip(2, QStringLiteral("b"))});
    EXPECT_EQ(harness.consumed, 3);
    // One second is longer than a whole sequence, so a step left over from the stopped blink would
    // show up as a fourth consumption.
    harness.timers->advance(1s);
    EXPECT_EQ(harness.consumed, 3);
    EXPECT_FALSE(harness.table.contains(1));
}

TEST(ClipRowStateTable, ALockedRowLoadsOnlyForAMissingAppsIcon) {
    RowHarness harness;
    harness.query = QStringLiteral("invoice");
    harness.locked = true;
    // Neither text contains "invoice", so both rows would fetch for the search if they were not
    // locked. Only row 2, whose app is missing, has a reason left.
    harness.table.setVisibleRows(
        {textClip(1, QStringLiteral("abc")), textClip(2, QStringLiteral("abc"), QStringLiteral("org.gone.App"))});
    // The fetch for the icon starts only after the lookup has answered, so the list of ids cannot
    // be checked sooner.
    harness.settleLookup(QStringLiteral("org.gone.App"));
    EXPECT_EQ(harness.hydrated, QList<qint64>({2}));
}

TEST(ClipRowStateTable, HoverIsIgnoredInAutomatedRunsAndResetForgetsRows) {
    RowHarness harness;
    harness.table.setVisibleRows({textClip(1, QStringLiteral("a"))});
    harness.table.setHovering(1, true);
    EXPECT_TRUE(harness.table.state(1).isHovering);
    harness.table.reset();
    EXPECT_EQ(harness.table.size(), 0);
    // Asking for a row the table no longer knows gives a default state instead of failing.
    EXPECT_FALSE(harness.table.state(1).isHovering);
    // Set before the row is shown again, so that its configuration already says this is an
    // automated run. The same hover call that worked above then has no effect.
    harness.uiTest = true;
    harness.table.setVisibleRows({textClip(1, QStringLiteral("a"))});
    harness.table.setHovering(1, true);
    EXPECT_FALSE(harness.table.state(1).isHovering);
}

}  // namespace
}  // namespace kavra
