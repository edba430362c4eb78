// A search that cannot read the history says so: failed, with the store's
// error, never an empty page that reads as "no matches".
#include "Services/Storage/SearchFixture.h"

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

// Runs searches against a history that is whole, then against one with a table dropped or damaged.
// The outcome and the error are checked together, because an empty list of items looks the same
// for no match, a cancel and a failure.
class ClipStoreSearchFailureTest : public SearchTest {
protected:
    // All forty texts contain "report" and "quarter", so a query for either has four times the
    // matches that one page of 10 can hold.
    void SetUp() override {
        for (int i = 1; i <= 40; ++i)
            addClip({QStringLiteral("report number %1 of the quarter").arg(i), i * 1000, QStringLiteral("org.notes"),
                     QStringLiteral("Notes")});
    }

    // A new history in place of the one a case broke.
    void fresh() {
        // The objects that use the database are released before its files are removed. SQLite's
        // -wal and -shm files go with it, as they belong to the old database and must not meet the
        // new one. Setup is called by hand because GoogleTest runs it once per test, not once per
        // case.
        history.reset();
        access.reset();
        store.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(dir.filePath(QStringLiteral("kavra.db") + QLatin1String(suffix)));
        open(plainVault());
        SetUp();
    }

    // Asks for the first page, without a cursor and without an execution context, so a cancelled
    // outcome cannot come from here.
    SearchEventsPage page(const SearchQueryPlan& plan) {
        return store->searchEventsPage(plan, std::nullopt, 10, ClipSortMode::lastActivity, ClipFilterMode::all,
                                       nullptr);
    }
};

TEST_F(ClipStoreSearchFailureTest, NoMatchesCompleteEmptyAndACancelledSearchSaysCancelled) {
    const SearchEventsPage none = page(rich(QStringLiteral("nowhere to be found")));
    EXPECT_EQ(none.outcome, SearchOutcome::completed);
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_FALSE(none.error);
    EXPECT_EQ(page(rich(QStringLiteral("quarter"))).items.size(), 10);

    auto execution = std::make_shared<SearchExecutionContext>();
    execution->cancel();
    const SearchEventsPage cancelled = store->searchEventsPage(
        rich(QStringLiteral("quarter")), std::nullopt, 10, ClipSortMode::lastActivity, ClipFilterMode::all, execution);
    EXPECT_EQ(cancelled.outcome, SearchOutcome::cancelled);
    EXPECT_TRUE(cancelled.items.isEmpty());
    // A page asked with a context that did not complete ends the same way.
    SearchPreparedContext unfinished =
        prepare(rich(QStringLiteral("quarter")), 960, ClipSortMode::lastActivity, ClipFilterMode::all, execution);
    EXPECT_EQ(unfinished.outcome, SearchOutcome::cancelled);
    // No execution context is passed this time, so the cancelled outcome can only have been taken
    // over from the prepared context.
    EXPECT_EQ(store
                  ->searchEventsPage(rich(QStringLiteral("quarter")), unfinished, std::nullopt, 10,
                                     ClipSortMode::lastActivity, ClipFilterMode::all, nullptr)
                  .outcome,
              SearchOutcome::cancelled);
}

TEST_F(ClipStoreSearchFailureTest, AStatementThatCannotRunFailsTheSearch) {
    // Each case breaks the history its own way, then every step of a search
    // that needs the broken part reports the failure.
    struct Case {
        // The message is a part of the expected description, not the whole of it. The query is
        // chosen so that the search has to touch the broken table.
        const char* name;
        const char* breakage;
        QString query;
        int code;
        const char* message;
    };
    // A dropped table fails when a statement is prepared. Damaged index data still lets the
    // statement compile and shows only when it is read, hence the different code for the second
    // case.
    const Case cases[] = {
        {"the texts cannot be read", "DROP TABLE content_texts;", QStringLiteral("quarter"),
         ClipStoreErrorCode::prepare, "no such table: content_texts"},
        {"the full-text index is damaged", "UPDATE content_fts_data SET block = x'ffffffffffff' WHERE id = 10;",
         QStringLiteral("quarter"), ClipStoreErrorCode::historyDamaged, "malformed"},
        {"the application index cannot be read", "DROP TABLE apps;", QStringLiteral("@notes"),
         ClipStoreErrorCode::prepare, "no such table: apps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The damage stays in the database file, so each case needs a new history or it would meet
        // the breakage of the one before.
        fresh();
        access->execute(c.breakage);
        const SearchQueryPlan plan = rich(c.query);
        // The fatal assertion leaves only this lambda, not the test. It is there so that the lines
        // after it do not read an error that is missing.
        const auto expectFailed = [&](SearchOutcome outcome, const std::optional<ClipStoreError>& error) {
            EXPECT_EQ(outcome, SearchOutcome::failed);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), c.code) << error->what();
            EXPECT_TRUE(error->description().contains(QLatin1String(c.message))) << error->what();
        };
        const SearchEventsPage failedPage = page(plan);
        expectFailed(failedPage.outcome, failedPage.error);
        EXPECT_TRUE(failedPage.items.isEmpty());
        const SearchPreparedContext context = prepare(plan);
        if (plan.clauses.front().textTerms.isEmpty()) {
            EXPECT_EQ(context.outcome, SearchOutcome::completed);  // nothing to prepare: the page fails
        } else {
            expectFailed(context.outcome, context.error);
        }
        // This form returns a plain list with no room for an outcome, so it must throw. Without
        // the explicit failure a normal return would pass unnoticed.
        try {
            store->searchEvents(plan, 10, ClipSortMode::lastActivity, ClipFilterMode::all);
            ADD_FAILURE() << "the list form answered";
        } catch (const ClipStoreError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
}

}  // namespace
}  // namespace kavra::test
