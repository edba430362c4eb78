// Queries as an attacker or a careless paste writes them: thousands of
// repeated or distinct alternatives, thousands of application terms, NUL
// characters. Each ends promptly and finds what matches, or says why not.
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/SearchFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace kavra::test {
namespace {

// Duplicates are kept on purpose: "report" with a count of 3 gives "report or report or report".
QString repeated(const QString& clause, int count) {
    QStringList parts;
    for (int i = 0; i < count; ++i) parts.append(clause);
    return parts.join(QStringLiteral(" or "));
}

// Numbers run from 0 to count - 1 and join the prefix without a space, so "report 3" with a count
// of 64 yields "report 30" up to "report 363".
QString numbered(const QString& prefix, int count) {
    QStringList parts;
    for (int i = 0; i < count; ++i) parts.append(prefix + QString::number(i));
    return parts.join(QStringLiteral(" or "));
}

// The fixture does not fill itself: a test that needs the clips calls fill(), after it has chosen
// the storage mode.
class ClipStoreHostileQueryTest : public SearchTest {
protected:
    // 3,000 clips, one in a hundred a "report", half of them copied in Notes.
    void fill() {
        // One transaction around all the inserts spares a commit for each clip.
        access->execute("BEGIN;");
        for (int i = 1; i <= 3000; ++i) {
            // Reports fall on 100, 200 up to 3000, which makes 30. All those numbers are even, so
            // each report is also a Notes clip, and "@notes report" finds the same 30 as "report".
            const QString text = i % 100 == 0 ? QStringLiteral("quarterly report %1").arg(i)
                                              : QStringLiteral("ordinary clip %1 with some words").arg(i);
            addClip({text, i, std::nullopt, i % 2 == 0 ? QStringLiteral("Notes") : QStringLiteral("Terminal")});
        }
        access->execute("COMMIT;");
    }

    // The matching event count of the query's first page (limit 100), or its error.
    struct Result {
        SearchOutcome outcome;
        // Capped by the page limit of 100, so it is not the total number of matches.
        qsizetype rows = 0;
        std::optional<ClipStoreError> error;
    };
    // The bound is on processor time, not on the clock: a machine busy with
    // other work stretches the wall time of a sanitized build many times over.
    static std::chrono::duration<double> processorTime() {
        // The cast comes before the division so that fractions of a second are not lost to integer
        // arithmetic.
        return std::chrono::duration<double>(double(std::clock()) / CLOCKS_PER_SEC);
    }
    // Plans, prepares and then reads the first page, but only if preparing completed. Otherwise an
    // empty page carries the preparation's outcome and error, so callers check a refusal the same
    // way whichever step raised it.
    Result run(const QString& query) {
        const auto started = processorTime();
        const SearchQueryPlan plan = rich(query);
        const SearchPreparedContext context = prepare(plan);
        const SearchEventsPage page =
            context.outcome == SearchOutcome::completed
                ? store->searchEventsPage(plan, context, std::nullopt, 100, ClipSortMode::lastActivity,
                                          ClipFilterMode::all, nullptr)
                : SearchEventsPage{{}, false, context.outcome, context.error};
        // The budget covers parsing, preparing and searching together. As a non-fatal check it
        // still lets the result be returned and compared.
        EXPECT_LT(processorTime() - started, std::chrono::seconds(20));
        return {page.outcome, page.items.size(), page.error};
    }
};

TEST_F(ClipStoreHostileQueryTest, HugeOrQueriesEndPromptlyAndFindOrSayWhy) {
    useEncryptedStorage();
    fill();
    struct Case {
        const char* name;
        QString query;
        SearchOutcome outcome;
        qsizetype rows;
    };
    // The limit counts distinct alternatives, not written ones: 10,001 copies of one clause run,
    // while 1,000 different ones are refused. "@notes" matches 1,500 clips, of which the page
    // shows 100. The last case sits exactly on the limit of 64.
    const Case cases[] = {
        {"10,001 copies of one clause", repeated(QStringLiteral("report"), 10001), SearchOutcome::completed, 30},
        {"10,001 distinct clauses", numbered(QStringLiteral("word"), 10001), SearchOutcome::failed, 0},
        {"1,000 copies of an application clause", repeated(QStringLiteral("@notes"), 1000), SearchOutcome::completed,
         100},
        {"10,000 copies of an application clause", repeated(QStringLiteral("@notes report"), 10000),
         SearchOutcome::completed, 30},
        {"1,000 distinct application clauses", numbered(QStringLiteral("@app"), 1000), SearchOutcome::failed, 0},
        {"10,000 distinct application clauses", numbered(QStringLiteral("@app"), 10000), SearchOutcome::failed, 0},
        // "report 30" … "report 363": reports 300, 1300, 2300 and 3000.
        {"64 distinct clauses still run", numbered(QStringLiteral("report 3"), 64), SearchOutcome::completed, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.query);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.rows, c.rows);
        if (c.outcome == SearchOutcome::failed) {
            // Fatal, because the next lines dereference the optional; a refusal without an error
            // ends the test here.
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code(), ClipStoreErrorCode::searchTooLarge);
            EXPECT_TRUE(result.error->description().contains(QLatin1String("at most 64"))) << result.error->what();
        }
    }
}

TEST_F(ClipStoreHostileQueryTest, RepeatedAlternativesAreOneWhateverTheirTermOrder) {
    const SearchQueryPlan plan = rich(QStringLiteral("beta alpha or alpha beta or alpha beta beta or gamma"));
    // Parsing keeps all four alternatives, so the folding checked below is the work of
    // compactSearchPlan alone.
    ASSERT_EQ(plan.clauses.size(), 4);
    const SearchQueryPlan compact = compactSearchPlan(plan);
    ASSERT_EQ(compact.clauses.size(), 2);
    // The first spelling of a group survives as written, here "beta alpha". "alpha beta" and
    // "alpha beta beta" fold into it, as neither the order nor a repeated term makes a clause
    // different.
    EXPECT_EQ(compact.clauses[0], plan.clauses[0]);
    EXPECT_EQ(compact.clauses[1], plan.clauses[3]);
}

TEST_F(ClipStoreHostileQueryTest, ATermWithANulCharacterFindsItsTextInBothStorages) {
    const QString stored = QStringLiteral("alpha") + QChar(u'\0') + QStringLiteral("beta gamma");
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        if (encrypted) {
            useEncryptedStorage();
            // Both tables are emptied, since a clip left from the first round would add a second
            // match and break the counts of one.
            access->execute("DELETE FROM content_fts; DELETE FROM contents;");  // the plain round's clips
        }
        // The two clips differ only in the character between "alpha" and "beta"; their times, 1
        // and 2, tell them apart in the result.
        addClip({stored, 1});
        addClip({QStringLiteral("alpha beta gamma"), 2});  // the space the index reads in its place
        const QString term = QStringLiteral("alpha") + QChar(u'\0') + QStringLiteral("beta");
        for (const SearchQueryPlan& plan : {rich(term), plain(term)}) {
            const SearchPreparedContext context = prepare(plan);
            EXPECT_EQ(context.outcome, SearchOutcome::completed);
            // The clip with the space must be dropped when candidates are checked against their
            // real text, because the index alone cannot tell it from the other.
            EXPECT_EQ(context.verifiedContentIds.size(), 1u);
            const SearchEventsPage page = store->searchEventsPage(
                plan, context, std::nullopt, 10, ClipSortMode::lastActivity, ClipFilterMode::all, nullptr);
            EXPECT_EQ(page.outcome, SearchOutcome::completed);
            ASSERT_EQ(page.items.size(), 1);
            // Time 1 belongs to the clip with the NUL, so this shows that the right one of the two
            // was found.
            EXPECT_EQ(page.items.first().eventTime, 1);
        }
    }
}

}  // namespace
}  // namespace kavra::test
