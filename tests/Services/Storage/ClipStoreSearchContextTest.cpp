/*
 * Checks how a search plan is turned into a prepared context, the list of contents whose text was
 * read and confirmed, and how result pages follow from it. A test stores clips through the
 * fixture, prepares a plan and compares the ids it gets, newest first, with ids worked out from
 * the clips' positions. Where the way to the result matters as well as the result, a recorder
 * captures the SQL that ran. The later tests cover a locked vault, cancelling before and during a
 * search, and the shortcuts in text normalization.
 */
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/SearchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <time.h>

using namespace kavra;
using namespace kavra::test;

namespace {

// Takes one copy more than the division gives and cuts the surplus, so the length is exact: 6000
// characters of a 12-character piece come from 501 copies, 6012 characters, cut to 6000. The piece
// must not be empty, since its size is the divisor.
QString repeated(const QString& piece, qsizetype length) {
    return piece.repeated(length / piece.size() + 1).left(length);
}

// 200 characters that occur nowhere else.
QString boundaryPhrase() {
    QString phrase;
    // The growing number keeps the phrase from repeating itself, so a match has to cover the whole
    // of it and not one stretch found twice.
    for (int i = 0; phrase.size() < 200; ++i) phrase += QStringLiteral("b%1 ").arg(i);
    // Cutting at 199 and adding a letter gives exactly 200 characters and a last character that is
    // not a space. The cut falls just after the b that follows "b51 ", so the phrase ends in "bz".
    return phrase.left(199) + u'z';
}

// Serves as both a stored text and the query that must find it, so the two have to come from the
// same function to stay equal.
QString sixHundredWords() {
    QStringList words;
    for (int i = 0; i < 600; ++i) words.append(QStringLiteral("word%1").arg(i));
    return words.join(u' ');
}

// The clips of the equivalence table, oldest first.
std::vector<ClipSpec> tableClips() {
    // The positions in the returned list are what the plan cases refer to. Their times rise with
    // the position, so a higher position is a newer clip. Insert new clips at the end, or the
    // numbers in the plan cases shift, and check that their words match none of the existing
    // queries.
    const QString safari = QStringLiteral("Safari");
    const QString safariBundle = QStringLiteral("com.apple.Safari");
    // Chunks are 4000 characters and overlap by 128: the phrase starting at
    // 3850 lies whole in neither the first chunk nor the second.
    const QString straddling =
        repeated(QStringLiteral("-"), 3850) + boundaryPhrase() + repeated(QStringLiteral("-"), 400);
    return {
        {QStringLiteral("alpha report for march"), 1000, safariBundle, safari},
        {QStringLiteral("beta report draft about"), 1010, QStringLiteral("com.apple.Notes"), QStringLiteral("Notes")},
        {QStringLiteral("ab cd"), 1020, QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal")},
        {QStringLiteral("say \"hello\" world"), 1030},
        {QStringLiteral("near(x y) is fts syntax"), 1040},
        {QStringLiteral("Cafe\u0301 au lait"), 1050},           // decomposed
        {QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e"), 1060},  // precomposed
        {QStringLiteral("start-marker ") + repeated(QStringLiteral("lorem ipsum "), 6000) +
             QStringLiteral(" end-marker"),
         1070},
        {straddling, 1080},
        {sixHundredWords(), 1090},
        {QStringLiteral("unrelated words"), 1100, safariBundle, safari},
        {QStringLiteral("mixed cafe\u0301 and cr\u00E8me"), 1110},  // one decomposed, one composed
        {QStringLiteral("xa\u0302\u0323y"), 1120},                  // marks out of canonical order
    };
}

// The two lists differ once an application is named. For "report @safari" the context confirms
// clips 1 and 0 by their text alone, and the pages then keep only clip 0, which was copied from
// Safari.
struct PlanCase {
    const char* name;
    SearchQueryPlan plan;
    std::vector<int> verified;  // clip positions, newest first
    std::vector<int> listed;    // clips whose events the pages list, newest first
};

// Builds the plans anew at each call but in a fixed order, which lets a later loop look up a
// case's name by its index.
std::vector<PlanCase> planCases() {
    auto r = [](const QString& query) { return buildSearchQueryPlan(query, SearchExperienceMode::rich); };
    auto p = [](const QString& query) { return buildSearchQueryPlan(query, SearchExperienceMode::plain); };
    return {
        {"three-character term", r(QStringLiteral("report")), {1, 0}, {1, 0}},
        {"long and two-character term", r(QStringLiteral("report ab")), {1}, {1}},
        {"two-character terms only", p(QStringLiteral("ab cd")), {2}, {2}},
        {"or-clauses", r(QStringLiteral("draft or march")), {1, 0}, {1, 0}},
        {"or-clause without a long term", r(QStringLiteral("fts or ab")), {4, 2, 1}, {4, 2, 1}},
        {"term and application", r(QStringLiteral("report @safari")), {1, 0}, {0}},
        {"application only", r(QStringLiteral("@safari")), {}, {10, 0}},
        {"application or term", r(QStringLiteral("@safari or draft")), {1}, {10, 1, 0}},
        {"term with a double quote", r(QStringLiteral("\"\\\"hello\\\"\"")), {3}, {3}},
        {"FTS5 syntax typed as words", r(QStringLiteral("NEAR(x y)")), {4}, {4}},
        {"FTS5 syntax typed as a phrase", r(QStringLiteral("\"NEAR(x y)\"")), {4}, {4}},
        {"composed term, decomposed text", r(QStringLiteral("caf\u00E9")), {11, 5}, {11, 5}},
        {"decomposed term, composed text", r(QStringLiteral("cre\u0300me")), {11, 6}, {11, 6}},
        {"composed phrase, mixed text", r(QStringLiteral("\"caf\u00E9 and cr\u00E8me\"")), {11}, {11}},
        {"decomposed phrase, mixed text", r(QStringLiteral("\"cafe\u0301 and cre\u0300me\"")), {11}, {11}},
        {"marks in canonical order, text out of it", r(QStringLiteral("xa\u0323\u0302y")), {12}, {12}},
        {"composed term, marks out of order", r(QStringLiteral("x\u1EADy")), {12}, {12}},
        {"terms in different chunks", p(QStringLiteral("start-marker end-marker")), {7}, {7}},
        {"200-character phrase across a chunk boundary", p(u'"' + boundaryPhrase() + u'"'), {8}, {8}},
        {"600-word pasted query", p(sixHundredWords()), {9}, {9}},
        {"nothing matches", r(QStringLiteral("zzz")), {}, {}},
    };
}

// Both vectors are indexed by the clip's position in the table. This turns the positions of a plan
// case into the ids one particular store handed out.
struct StoredTable {
    std::vector<qint64> contentIds;
    std::vector<qint64> eventIds;
};

class ClipStoreSearchContextTest : public SearchTest {
protected:
    // Adds the clips in table order and notes the ids as they come. Run it on a store without
    // other clips, because a leftover that matches a query would turn up in the results.
    StoredTable storeTable() {
        StoredTable table;
        for (const ClipSpec& clip : tableClips()) {
            table.contentIds.push_back(addClip(clip));
            // The event is looked up right after its clip was added, when the highest event id is
            // still that clip's own. Reading the ids after the loop would give the last clip's
            // event for all of them.
            table.eventIds.push_back(access->query("SELECT MAX(event_id) FROM events;").value(0).toLongLong());
        }
        return table;
    }

    // Holds one entry per plan case in both vectors, in the order of the cases, so the outcomes of
    // two stores can be laid side by side by index.
    struct Outcome {
        std::vector<SearchPreparedContext> contexts;
        std::vector<std::vector<qint64>> pages;
    };

    // Checks one store against the table and hands back what it found. It uses EXPECT throughout:
    // a fatal assertion cannot be used in a function that returns a value, and a case that fails
    // must still add its entry or the later ones would slip out of line.
    Outcome runTable(const StoredTable& table) {
        Outcome outcome;
        for (const PlanCase& planCase : planCases()) {
            SCOPED_TRACE(planCase.name);
            const SearchPreparedContext context = prepare(planCase.plan);
            std::vector<qint64> expectedVerified;
            // Translates positions to ids in the order given, so the comparison checks the
            // newest-first order along with the membership.
            for (const int clip : planCase.verified) expectedVerified.push_back(table.contentIds[clip]);
            EXPECT_EQ(context.verifiedContentIds, expectedVerified);
            std::vector<qint64> expectedListed;
            for (const int clip : planCase.listed) expectedListed.push_back(table.eventIds[clip]);
            // The pages are asked for with the context just prepared, so a mistake in that context
            // can show here as well.
            const std::vector<qint64> listed = allPages(planCase.plan, context, 2);
            EXPECT_EQ(listed, expectedListed);
            outcome.contexts.push_back(context);
            outcome.pages.push_back(listed);
        }
        return outcome;
    }
};

// The row counts of the full-text table show that the two runs take different ways: plain storage
// has index rows to look up, encrypted storage has none and must find the same clips without them.
TEST_F(ClipStoreSearchContextTest, PlainAndEncryptedStorageFindTheSameContentsAndPages) {
    const StoredTable plainTable = storeTable();
    ASSERT_GT(access->query("SELECT COUNT(*) FROM content_fts;").value(0).toInt(), 0);
    const Outcome plainOutcome = runTable(plainTable);

    useEncryptedStorage();
    // The plain clips have to go before the table is stored again. Otherwise each text would exist
    // twice and the queries would return both copies.
    access->execute("DELETE FROM events; DELETE FROM contents; DELETE FROM apps; DELETE FROM app_fts;");
    const StoredTable encryptedTable = storeTable();
    ASSERT_EQ(access->query("SELECT COUNT(*) FROM content_fts;").value(0).toInt(), 0);
    const Outcome encryptedOutcome = runTable(encryptedTable);

    // Same positions in both stores, so ids compare once mapped.
    ASSERT_EQ(plainOutcome.contexts.size(), encryptedOutcome.contexts.size());
    for (std::size_t i = 0; i < plainOutcome.contexts.size(); ++i) {
        SCOPED_TRACE(planCases()[i].name);
        const SearchPreparedContext& plainContext = plainOutcome.contexts[i];
        const SearchPreparedContext& encryptedContext = encryptedOutcome.contexts[i];
        // Clause indexes count positions within the plan, not rows in the store, so they compare
        // directly without any mapping.
        EXPECT_EQ(plainContext.preparedTextClauseIndexes, encryptedContext.preparedTextClauseIndexes);
        ASSERT_EQ(plainContext.verifiedContentIds.size(), encryptedContext.verifiedContentIds.size());
        for (std::size_t k = 0; k < plainContext.verifiedContentIds.size(); ++k) {
            // The same k stands for the same clip in both stores, as both lists were checked
            // against the same positions when the table ran. Only the ids used as keys may differ.
            EXPECT_EQ(
                plainContext.matchingTextClauseIndexesByContentId.value(plainContext.verifiedContentIds[k]),
                encryptedContext.matchingTextClauseIndexesByContentId.value(encryptedContext.verifiedContentIds[k]));
        }
    }
}

// The query has three clauses, numbered from 0: draft, march and the application. The newer clip
// holds both words and gets {0, 1}, the older one only {1}. Clause 2 has no text to look for, so
// it is missing from the prepared indexes and is left to the page.
TEST_F(ClipStoreSearchContextTest, RecordsWhichClausesEachContentMatched) {
    const qint64 march = addClip({QStringLiteral("alpha report for march"), 1000});
    const qint64 both = addClip({QStringLiteral("draft for march"), 1010});
    const SearchPreparedContext context = prepare(rich(QStringLiteral("draft or march or @notes")));
    EXPECT_EQ(context.verifiedContentIds, (std::vector<qint64>{both, march}));
    EXPECT_EQ(context.matchingTextClauseIndexesByContentId.value(both), (QSet<int>{0, 1}));
    EXPECT_EQ(context.matchingTextClauseIndexesByContentId.value(march), (QSet<int>{1}));
    EXPECT_EQ(context.preparedTextClauseIndexes, (QSet<int>{0, 1}));
}

// A clause can use the full-text table once one of its terms has three characters: "abc de" looks
// up "abc" and checks "de" in the text. In "abc or de" the second clause has no such term, so the
// index could miss its matches and the whole query reads texts instead.
TEST_F(ClipStoreSearchContextTest, PlainStorageLooksUpTermsOfThreeCharactersInTheFullTextTable) {
    addClip({QStringLiteral("abc de"), 1000});
    const struct {
        const char* query;
        bool fullText;
    } cases[] = {{"abc", true}, {"ab", false}, {"abc or de", false}, {"abc de", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // A new recorder for each case keeps the tables read by one query from counting for the
        // next.
        StatementRecorder recorder(*store);
        EXPECT_EQ(prepare(rich(QString::fromLatin1(c.query))).verifiedContentIds.size(), 1u);
        EXPECT_EQ(recorder.tablesRead.contains(QStringLiteral("content_fts")), c.fullText);
    }
}

TEST_F(ClipStoreSearchContextTest, DenseTermsAreMatchedByReadingTextsNewestFirst) {
    // With a limit of 3, three hits among the newest contents make a term
    // dense: texts read newest first find its matches sooner.
    std::vector<qint64> ids;
    // Alpha is in clips 1 to 10, beta in clip 2 and clips 11 to 14, gamma in clip 5 alone. Clip 2
    // is the only one with both alpha and beta, and it lies near the old end, where a walk from
    // the newest arrives late.
    for (int i = 1; i <= 14; ++i) {
        QStringList words;
        if (i <= 10) words << QStringLiteral("alpha");
        if (i == 2 || i >= 11) words << QStringLiteral("beta");
        if (i == 5) words << QStringLiteral("gamma");
        ids.push_back(addClip({words.join(u' ') + QStringLiteral(" clip %1").arg(i), 1000 + i}));
    }
    // Positions count from 1 like the loop above, while the vector counts from 0.
    const auto at = [&](std::initializer_list<int> positions) {
        std::vector<qint64> result;
        for (const int position : positions) result.push_back(ids[position - 1]);
        return result;
    };
    const struct {
        const char* query;
        std::vector<qint64> expected;
        bool walks;
    } cases[] = {
        {"alpha", at({10, 9, 8}), true},
        {"alpha or beta", at({14, 13, 12}), true},
        {"alpha beta", at({2}), true},    // dense apart, rare together: the walk passes over the rest
        {"alpha gamma", at({5}), false},  // one hit of a term: read it whole and check that one
    };
    // The limit of 3 shows in the expected ids: alpha has ten matches and the newest three, 10, 9
    // and 8, are returned. For "alpha beta" the limit is not reached, so the walk must go on until
    // it has passed clip 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        StatementRecorder recorder(*store);
        EXPECT_EQ(prepare(rich(QString::fromLatin1(c.query)), 3).verifiedContentIds, c.expected);
        // The walk is recognized by a piece of its SQL, line break included. If that statement is
        // reworded in the store, this text has to follow: the cases that expect a walk would fail,
        // and the one that expects none would pass without proving anything.
        const bool walked = std::any_of(recorder.statements.begin(), recorder.statements.end(), [](const QString& sql) {
            return sql.contains(u"FROM contents c\nWHERE 1 = 1");
        });
        EXPECT_EQ(walked, c.walks);
    }
}

// The expected lists are computed from the sort order and a predicate per query, so they hold for
// any limit. The bound on text reads is what tells a walk guided by the full-text hits from one
// that opens every text on its way.
TEST_F(ClipStoreSearchContextTest, WalkReadsOnlyTextsTheHitsMayHoldAndFindsOldContentsCopiedAgain) {
    // 6000 contents, every 40th a "needle", every 80th also "xy". Content 10
    // (both) and content 20 (neither) are copied again after all others, so
    // they lead the sort order though the hits read newest first reach them last.
    const auto needle = [](int i) { return i % 40 == 0 || i == 10; };
    const auto xy = [](int i) { return i % 80 == 0 || i == 10; };
    // One element more than there are contents, so that content i sits at index i. Element 0 stays
    // unused.
    std::vector<qint64> ids(6001);
    for (int i = 1; i <= 6000; ++i) {
        QString text = QStringLiteral("clip %1").arg(i);
        if (needle(i)) text += QStringLiteral(" needle");
        if (xy(i)) text += QStringLiteral(" xy");
        ids[i] = addClip({text, 1000 + i});
    }
    // Both times lie far above the 7000 of the last clip, which puts content 20 first and content
    // 10 second in the order by last activity.
    addEventOf(ids[10], 100000);
    addEventOf(ids[20], 100001);
    std::vector<int> order{20, 10};
    for (int i = 6000; i >= 1; --i)
        if (i != 10 && i != 20) order.push_back(i);

    // The limits decide how far down the search must go. Thirty contents with both words are
    // content 10 and the multiples of 80 from 6000 down to 3760, a stretch of some 2,240 contents.
    // In the last case 5999 has to slot in between 6000 and 5960.
    const struct {
        const char* query;
        int limit;
        std::function<bool(int)> matches;
    } cases[] = {
        {"needle", 5, needle},
        {"needle xy", 30, [&](int i) { return needle(i) && xy(i); }},  // past the first hits read
        {"needle or 5999", 40, [&](int i) { return needle(i) || i == 5999; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<qint64> expected;
        // Takes the matches in sort order until the limit is full. The loop runs on after that but
        // adds nothing.
        for (const int i : order)
            if (c.matches(i) && static_cast<int>(expected.size()) < c.limit) expected.push_back(ids[i]);
        StatementRecorder recorder(*store);
        EXPECT_EQ(prepare(rich(QString::fromLatin1(c.query)), c.limit).verifiedContentIds, expected);
        // Counts statements that read from the text table, not the rows they return.
        const auto textReads = std::count_if(recorder.statements.begin(), recorder.statements.end(),
                                             [](const QString& sql) { return sql.contains(u"FROM content_texts"); });
        EXPECT_LT(textReads, 200);
    }
}

// The 400 contents at the front hold no match at all, and the search has to get past them to its
// five results. Opening their texts one by one would take 400 reads, four times the bound below.
TEST_F(ClipStoreSearchContextTest, AWalkThatMeetsManyOldContentsReadsTheirHitsInsteadOfTheirTexts) {
    // 6000 contents, every 40th a "needle". 400 old ones copied again lead
    // the sort order; the needle among them (1200) was copied again first.
    const auto needle = [](int i) { return i % 40 == 0; };
    std::vector<qint64> ids(6001);
    for (int i = 1; i <= 6000; ++i)
        ids[i] =
            addClip({QStringLiteral("clip %1").arg(i) + (needle(i) ? QStringLiteral(" needle") : QString()), 1000 + i});
    addEventOf(ids[1200], 100000);
    // The step of 4 from 1 gives 1, 5, 9 up to 1597, all odd, so none is a multiple of 40 and none
    // holds the needle. Their times start one above that of content 1200, which therefore comes
    // right after them in the order.
    for (int k = 0; k < 400; ++k) addEventOf(ids[1 + 4 * k], 100001 + k);

    StatementRecorder recorder(*store);
    // Content 1200 leads the results through its second copy. The other four are the newest
    // multiples of 40 in their original order.
    EXPECT_EQ(prepare(rich(QStringLiteral("needle")), 5).verifiedContentIds,
              (std::vector<qint64>{ids[1200], ids[6000], ids[5960], ids[5920], ids[5880]}));
    const auto textReads = std::count_if(recorder.statements.begin(), recorder.statements.end(),
                                         [](const QString& sql) { return sql.contains(u"FROM content_texts"); });
    EXPECT_LT(textReads, 100);
}

// The results are compared with a default context as a whole, so a stray clause index or an error
// would fail the test as surely as an id would.
TEST_F(ClipStoreSearchContextTest, EmptyContextForNoLimitOrNothingToVerify) {
    // This text matches the first query, so that result is empty because of the limit of 0 and not
    // for want of a match.
    addClip({QStringLiteral("report"), 1000, std::nullopt, QStringLiteral("Notes")});
    EXPECT_EQ(prepare(rich(QStringLiteral("report")), 0), SearchPreparedContext{});
    EXPECT_EQ(prepare(rich(QStringLiteral("@notes"))), SearchPreparedContext{});
    EXPECT_EQ(prepare(rich(QString())), SearchPreparedContext{});
}

// Four clips with the same text differ only in time, event and kind, which leaves the sort key,
// the content id and the filter to decide what comes back and in which order.
TEST_F(ClipStoreSearchContextTest, OrdersBySortKeyThenContentIdAndStopsAtTheLimit) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        // The fixture starts in plain storage and is switched once, so the plain round has to come
        // first. Its clips are removed, or they would match again in the second round.
        if (encrypted) {
            useEncryptedStorage();
            access->execute("DELETE FROM events; DELETE FROM contents;");
        }
        // These two share the time 500. The tie goes to the higher content id, so the second is
        // expected ahead of the first, and alone when the limit is 1.
        const qint64 first = addClip({QStringLiteral("shared key"), 500});
        const qint64 second = addClip({QStringLiteral("shared key"), 500});
        // The one clip that the order by last paste returns. Contents without a paste are left out
        // of that order altogether, not moved to its end.
        const qint64 pasted = addClip({QStringLiteral("shared key"), 400, std::nullopt, std::nullopt, 1});
        const qint64 image = addClip({QStringLiteral("shared key"), 300, std::nullopt, std::nullopt, 0, true});
        // One term long enough for the full-text table and one too short for it, so both ways of
        // finding contents are held to the same order.
        for (const QString& query : {QStringLiteral("shared"), QStringLiteral("ke")}) {
            SCOPED_TRACE(query.toStdString());
            const SearchQueryPlan plan = rich(query);  // "ke" is too short to run a search, not to prepare one
            EXPECT_EQ(prepare(plan).verifiedContentIds, (std::vector<qint64>{second, first, pasted, image}));
            EXPECT_EQ(prepare(plan, 1).verifiedContentIds, (std::vector<qint64>{second}));
            EXPECT_EQ(prepare(plan, 960, ClipSortMode::lastPaste).verifiedContentIds, (std::vector<qint64>{pasted}));
            EXPECT_EQ(prepare(plan, 960, ClipSortMode::lastCopy, ClipFilterMode::images).verifiedContentIds,
                      (std::vector<qint64>{image}));
        }
    }
}

// Goes through unlocked, locked and unlocked again. The last step matters most: had the failed
// read been remembered as a text without words, the clip would stay unfindable after the unlock.
TEST_F(ClipStoreSearchContextTest, TextsReadWhileTheVaultIsLockedAreNeverCached) {
    useEncryptedStorage();
    const qint64 content = addClip({QStringLiteral("Quarterly Report"), 1000});
    EXPECT_EQ(prepare(rich(QStringLiteral("quarterly"))).verifiedContentIds, (std::vector<qint64>{content}));
    // The cache holds the lower-cased search form, not the text as it was copied.
    EXPECT_EQ(store->cachedNormalizedText(content), QStringLiteral("quarterly report"));

    // Locking and unlocking are called on the concrete manager, so the vault the fixture holds is
    // cast to it. The assertion stops the test before a null pointer is used.
    auto* manager = dynamic_cast<EncryptionManager*>(vault.get());
    ASSERT_NE(manager, nullptr);
    manager->lockVault();
    // The store is told of the lock by the test itself, after the vault is locked. The checks
    // below then find the earlier cached text gone.
    store->handleVaultLock();
    EXPECT_TRUE(prepare(rich(QStringLiteral("quarterly"))).verifiedContentIds.empty());
    EXPECT_EQ(store->cachedNormalizedText(content), std::nullopt);

    manager->unlockWithPassword(QStringLiteral("correct horse"));
    EXPECT_EQ(prepare(rich(QStringLiteral("quarterly"))).verifiedContentIds, (std::vector<qint64>{content}));
}

// Both queries would match the stored text, so an empty result can only come from the cancel. The
// long and the short term cover the two ways to search, and a cancel must not be reported as an
// error.
TEST_F(ClipStoreSearchContextTest, AnAlreadyCancelledSearchEndsCancelledWithNothing) {
    addClip({QStringLiteral("common text"), 1000});
    auto execution = std::make_shared<SearchExecutionContext>();
    execution->cancel();
    for (const QString& query : {QStringLiteral("common"), QStringLiteral("co")}) {
        const SearchPreparedContext context =
            prepare(rich(query), 960, ClipSortMode::lastActivity, ClipFilterMode::all, execution);
        EXPECT_EQ(context.outcome, SearchOutcome::cancelled);
        EXPECT_TRUE(context.verifiedContentIds.empty());
        EXPECT_FALSE(context.error);
    }
}

// The processor time the whole test process has used: unlike the clock, it
// does not grow while the machine runs other work.
std::chrono::nanoseconds processorTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// 100,000 stored texts in plain storage, with the full-text rows.
class ClipStoreSearchCancelTest : public SearchTest {
protected:
    // Fills the tables with SQL in one transaction instead of adding clips one by one. The order
    // of the inserts matters: the texts are built from the contents, and the index rows from the
    // texts. Content id and time are the same number, so a higher id is newer. The texts are short
    // and need one chunk each, at rowid content id times 65536: content 2 gets 131072.
    void SetUp() override {
        access->execute(
            "BEGIN;"
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
            "INSERT INTO contents (content_id, kind, hash, created_at, last_copied_at, last_activity_at, "
            "preview_text, has_text, has_image) "
            "SELECT x, 0, randomblob(32), x, x, x, 'common text ' || x, 1, 0 FROM n;"
            "INSERT INTO content_texts (content_id, data) "
            "SELECT content_id, CAST(preview_text || ' with some more words to read' AS BLOB) FROM contents;"
            "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) "
            "SELECT content_id * 65536, content_id, 0, CAST(data AS TEXT) FROM content_texts;"
            "INSERT INTO events (content_id, event_type, event_time) SELECT content_id, 0, content_id FROM contents;"
            "COMMIT;");
    }
};

// Each case is first timed as a whole and then cancelled part of the way through from a second
// thread. It passes once a run ends cancelled and empty and has used less than a quarter of the
// whole search's processor time after the cancel.
TEST_F(ClipStoreSearchCancelTest, CancellingReturnsPromptlyAndLeavesTheConnectionWorking) {
    // A two-character term scans every text, checking between rows; an
    // application nobody uses walks every event inside one SQLite step,
    // which only the progress handler can interrupt.
    const struct {
        const char* name;
        // true when it ended cancelled with nothing
        std::function<bool(const std::shared_ptr<SearchExecutionContext>&)> search;
    } cases[] = {
        {"text scan",
         [&](const auto& execution) {
             // No stored text contains these two letters, so the scan cannot end early by finding
             // enough matches and has to go through all the rows.
             const SearchPreparedContext context = prepare(plain(QStringLiteral("zq")), 1000000,
                                                           ClipSortMode::lastActivity, ClipFilterMode::all, execution);
             return context.outcome == SearchOutcome::cancelled && context.verifiedContentIds.empty();
         }},
        {"event walk",
         [&](const auto& execution) {
             // The stored events name no application, so the page stays empty and the search has
             // to look through all of them.
             const SearchEventsPage page =
                 store->searchEventsPage(rich(QStringLiteral("@nobody")), std::nullopt, 30, ClipSortMode::lastActivity,
                                         ClipFilterMode::all, execution);
             return page.outcome == SearchOutcome::cancelled && page.items.isEmpty();
         }},
    };
    using Clock = std::chrono::steady_clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole search first, uncancelled, the quicker of two runs (the
        // second with its cache warm): a loaded machine stretches it as much
        // as it stretches the cancelled one, so it is the measure.
        Clock::duration whole = Clock::duration::max();
        std::chrono::nanoseconds wholeWork = std::chrono::nanoseconds::max();
        for (int run = 0; run < 2; ++run) {
            const Clock::time_point wholeStart = Clock::now();
            const std::chrono::nanoseconds workStart = processorTime();
            // The context is not cancelled here, so the search must run to its end. It finds
            // nothing, yet returns false because its outcome is not cancelled.
            EXPECT_FALSE(c.search(std::make_shared<SearchExecutionContext>()));
            // Clock time and processor time are kept apart, and their lowest values may come from
            // different runs. The first sets when to cancel, the second how much work is allowed
            // afterwards.
            whole = std::min(whole, Clock::now() - wholeStart);
            wholeWork = std::min(wholeWork, processorTime() - workStart);
        }

        // A run quicker than the measure (the machine quieter) can be back,
        // or at its end, before the cancel reaches it: it is run again with
        // the cancel sooner. The processor time counts every thread of the
        // process, the store's checkpoints and queued merge steps too, so a
        // run that a burst of those made slow is run again as well. A search
        // that never stops for a cancel fails every time.
        bool cancelledMidway = false;
        std::optional<std::chrono::nanoseconds> slowest;
        // The cancel comes after a tenth of the measured time, then a twentieth, down to 1/320,
        // where it stays for the last three of the eight attempts. With a whole search of 40 ms
        // that is 4 ms at first and 0.125 ms in the end.
        for (int attempt = 0, share = 10; attempt < 8 && !cancelledMidway; ++attempt, share = std::min(share * 2, 320)) {
            auto execution = std::make_shared<SearchExecutionContext>();
            std::atomic<bool> returned = false;
            // Not atomic, unlike the two flags: the second thread writes it and this one reads it
            // only after the join, which orders the two.
            std::chrono::nanoseconds cancelledAt{};
            std::atomic<bool> cancelled = false;
            const Clock::time_point start = Clock::now();
            std::thread canceller([&] {
                const Clock::time_point at = start + whole / share;
                while (!returned && Clock::now() < at) std::this_thread::sleep_for(std::chrono::microseconds(200));
                // The search finished before the cancel was due. The flag stays false and the
                // attempt counts neither for nor against the search.
                if (returned) return;
                // Read before the cancel is given, so that all the work the search does from then
                // on falls into the measured span.
                cancelledAt = processorTime();
                cancelled = true;
                execution->cancel();
            });
            const bool empty = c.search(execution);
            // Read as soon as the search is back, before the join, so that waiting for the other
            // thread is not charged to the search.
            const std::chrono::nanoseconds returnedAt = processorTime();
            returned = true;
            canceller.join();
            // Skips runs that the cancel did not reach in time and runs that completed in spite of
            // it. Neither sets the slowest time, so a failure that reports 0 us means no run ended
            // cancelled at all.
            if (!cancelled || !empty) continue;
            // A search that ignored the cancel would read all 100,000 texts:
            // the work after the cancel is weighed against the whole search's.
            if (returnedAt - cancelledAt < wholeWork / 4) {
                cancelledMidway = true;
            } else {
                slowest = std::max(slowest.value_or(std::chrono::nanoseconds::zero()), returnedAt - cancelledAt);
            }
        }
        EXPECT_TRUE(cancelledMidway) << "no run stopped promptly for its cancel: the slowest took "
                                     << std::chrono::duration_cast<std::chrono::microseconds>(
                                            slowest.value_or(std::chrono::nanoseconds::zero()))
                                            .count()
                                     << " us of processor time after it, against "
                                     << std::chrono::duration_cast<std::chrono::microseconds>(wholeWork).count()
                                     << " us for the whole search";
    }
    // The handler is gone: the same connection runs a full search.
    EXPECT_EQ(prepare(rich(QStringLiteral("common text 99999"))).verifiedContentIds, (std::vector<qint64>{99999}));
    // A plain listing has to work too, not only a search. In the search above, 99999 occurs in one
    // text only, as the numbers stop at 100000.
    EXPECT_EQ(store->fetchRecentEvents(1, 0, ClipSortMode::lastCopy, ClipFilterMode::all).size(), 1);
}

}  // namespace

// The long way is written out here as the reference, and the short ways are compared with it:
// first on whole byte strings, then character by character over the range that skips composition.
TEST(SearchForm, ShortWaysGiveTheFullNormalization) {
    // ASCII bytes are lower-cased as they are widened, and texts below U+0300
    // skip composition; both must equal the full way.
    const auto full = [](const QByteArray& bytes) {
        return normalizeForSearch(QString::fromUtf8(bytes)).normalized(QString::NormalizationForm_C);
    };
    QByteArray ascii;
    // Includes the zero byte and the control characters, so the widening is checked for the full
    // ASCII range and not just for letters.
    for (int c = 0; c < 128; ++c) ascii += static_cast<char>(c);
    for (const QByteArray& bytes :
         {ascii, QByteArray("Hello WORLD"), QByteArray(), QByteArray("Caf\xC3\xA9 AU LAIT"), QByteArray("CAFE\xCC\x81"),
          QByteArray("\xCE\xA3\xCE\x91\xCE\xA3"), QByteArray("\xC3\x80\xC3\x89 \xE2\x84\xAB")}) {
        EXPECT_EQ(searchFormOfUtf8(bytes), full(bytes)) << bytes.toStdString();
    }
    // Bytes that are not valid UTF-8 give no result at all: here a two-byte sequence cut off after
    // its first byte, and a byte that UTF-8 does not use. A caller must check for that before it
    // uses the text.
    EXPECT_FALSE(searchFormOfUtf8(QByteArray("abc\xC3")));
    EXPECT_FALSE(searchFormOfUtf8(QByteArray("\xFF")));
    // Stops just short of U+0300, where the combining marks begin. The letters on both sides would
    // show it if a character in this range did combine with its neighbor.
    for (char16_t c = 1; c < 0x300; ++c) {
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        EXPECT_EQ(composedSearchText(text), text.normalized(QString::NormalizationForm_C)) << int(c);
    }
}
