// The first step of a search: the contents whose text satisfies the plan's
// text clauses, newest first, verified on their texts; and the test of one
// result row against the plan.
#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchText.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/SQLiteStatement.h"

#include "Platform/Graphemes.h"

#include <QStringDecoder>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace kavra {
namespace {

static_assert(ClipStore::contentFTSRowIDStride == 1 << 16, "full-text hits shift rowids by 16 bits");

constexpr const char* contentTextLookupSQL = "SELECT data FROM content_texts WHERE content_id = ?;";

// Consecutive chunks share 128 characters, so any run of up to 129
// characters lies whole inside one chunk: longer terms are looked up by
// their first 129 characters and verified whole.
constexpr qsizetype longestChunkSafeTermLength = 129;

// Terms a clause looks up in the full-text table, longest first.
// Verification tests every term, so a few selective ones find the candidates
// as well as all of them would, and a pasted paragraph does not become
// hundreds of index look-ups.
constexpr qsizetype maxFullTextTermsPerClause = 8;

// Texts a scan may read, newest first, to collect the verification limit
// before the full-text candidates are cheaper: reading a term's every hit and
// sorting them by the sort key costs more than this once the term is dense
// among the newest contents.
constexpr qint64 scanRowBudget = 16384;

// Contents holding one term, newest first; a content's chunks are
// consecutive rows. Each term is looked up on its own, so a content whose
// terms lie in different chunks still matches and no statement grows with
// the number of terms.
constexpr const char* ftsTermHitsSQL =
    "SELECT rowid >> 16 FROM content_fts WHERE content_fts MATCH ? ORDER BY rowid DESC;";
constexpr const char* newestContentSQL = "SELECT MAX(content_id) FROM contents;";

// The scan orders by the bare column: with the presence filter of the copy
// and paste modes it orders exactly as the coalesced sort key, and it lets
// the contents index give the rows in order instead of sorting every text.
std::string scanOrderColumn(ClipSortMode sortMode) {
    switch (sortMode) {
        case ClipSortMode::lastCopy: return "c.last_copied_at";
        case ClipSortMode::lastPaste: return "c.last_pasted_at";
        case ClipSortMode::lastActivity: break;
    }
    return "c.last_activity_at";
}

// The candidates in the order of the sort key, newest first.
std::string orderedCandidatesSQL(ClipSortMode sortMode, ClipFilterMode filterMode) {
    return "SELECT c.content_id\nFROM contents c\nWHERE c.content_id IN (SELECT value FROM json_each(?)) " +
           ClipStore::searchCandidateContentPresenceFilter(sortMode, "c") + " " + ClipStore::filterClause(filterMode) +
           "\nORDER BY " + ClipStore::searchCandidateContentSortExpression(sortMode, "c") + " DESC, c.content_id DESC;";
}

// Ordered by the sort key only: the contents index gives the rows in that
// order as they are read, and ties, rare, are put in descending content id
// order by the reader, which a second ORDER BY term would make SQLite do by
// sorting every group of one.
std::string scanSQL(ClipSortMode sortMode, ClipFilterMode filterMode) {
    return "SELECT c.content_id, t.data, " + scanOrderColumn(sortMode) +
           "\nFROM contents c\nJOIN content_texts t ON t.content_id = c.content_id\n"
           "WHERE 1 = 1 " +
           ClipStore::searchCandidateContentPresenceFilter(sortMode, "c") + " " + ClipStore::filterClause(filterMode) +
           "\nORDER BY " + scanOrderColumn(sortMode) + " DESC\n;";
}
constexpr int scanContentIdColumn = 0;
constexpr int scanDataColumn = 1;
constexpr int scanSortKeyColumn = 2;

// A scanned row waiting for the rest of its sort key's group: its text in
// search form when cached, else the stored bytes.
struct ScannedText {
    qint64 contentId = 0;
    std::optional<QString> text;
    QByteArray stored;
};

// The FTS5 query of one term: its chunk-safe prefix, and, when its composed
// and decomposed spellings differ, both, so that a text stored in either
// form is proposed.
QString ftsTermQuery(const QString& term) {
    const QString prefix = graphemePrefix(term, longestChunkSafeTermLength);
    const QString composed = prefix.normalized(QString::NormalizationForm_C);
    const QString decomposed = prefix.normalized(QString::NormalizationForm_D);
    if (composed == decomposed) return ftsQuote(composed);
    return ftsQuote(composed) + QStringLiteral(" OR ") + ftsQuote(decomposed);
}

// The distinct FTS5 queries of a clause's full-text terms, longest first.
QStringList fullTextTermQueries(const SearchQueryClause& clause) {
    QStringList terms = clause.ftsTextTerms();
    std::stable_sort(terms.begin(), terms.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList queries;
    for (const QString& term : terms) {
        const QString query = ftsTermQuery(term);
        if (!queries.contains(query)) queries.append(query);
        if (queries.size() == maxFullTextTermsPerClause) break;
    }
    return queries;
}

// When reading texts newest first beats the full-text candidates: at least
// the verification limit of matches among the contents from lowestId up,
// few enough of them to read.
struct DensityRule {
    qint64 newestContentId = 0;
    qint64 verificationLimit = 0;

    bool isDense(qint64 matches, qint64 lowestId) const {
        const double span = static_cast<double>(newestContentId) - static_cast<double>(lowestId) + 1;
        return matches >= verificationLimit &&
               span * static_cast<double>(verificationLimit) <= static_cast<double>(scanRowBudget * matches);
    }
};

// Ids in descending order.
std::vector<qint64> intersection(const std::vector<qint64>& a, const std::vector<qint64>& b) {
    std::vector<qint64> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both), std::greater<>());
    return both;
}

std::vector<qint64> unionOf(const std::vector<qint64>& a, const std::vector<qint64>& b) {
    std::vector<qint64> either;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(either), std::greater<>());
    return either;
}

// What the full-text table says about one clause. Complete: every content
// holding all looked-up terms (verification tests the rest). Otherwise the
// reading stopped early on dense terms, and contentIds are the matches among
// the contents above lowestRead only.
struct ClauseHits {
    std::vector<qint64> contentIds;  // descending
    bool complete = true;
    qint64 lowestRead = 0;
};

// Reads the hits of terms through one statement, stopping a dense term early
// when allowed. A failed step ends that term's hits where they are; the
// first failure is kept for the log.
class TermHitReader {
public:
    TermHitReader(SQLiteStatement& statement, const DensityRule& rule, const SearchExecutionContext* execution)
        : statement_(statement), rule_(rule), execution_(execution) {}

    int failedStatus() const { return failedStatus_; }

    // None when the search was cancelled.
    std::optional<ClauseHits> readClause(const QStringList& queries, bool stopWhenDense) {
        std::optional<std::vector<qint64>> completeIds;
        std::vector<std::vector<qint64>> partialIds;
        qint64 lowestRead = std::numeric_limits<qint64>::min();
        for (const QString& query : queries) {
            std::vector<qint64> ids;
            bool complete = true;
            if (!readTerm(query, stopWhenDense, ids, complete)) return std::nullopt;
            if (complete) {
                completeIds = completeIds ? intersection(*completeIds, ids) : std::move(ids);
                if (completeIds->empty()) break;
            } else {
                lowestRead = std::max(lowestRead, ids.back());
                partialIds.push_back(std::move(ids));
            }
        }
        if (completeIds) return ClauseHits{std::move(*completeIds), true, 0};
        std::vector<qint64> ids = partialIds.front();
        for (std::size_t i = 1; i < partialIds.size(); ++i) ids = intersection(ids, partialIds[i]);
        ids.erase(std::find_if(ids.begin(), ids.end(), [&](qint64 id) { return id < lowestRead; }), ids.end());
        return ClauseHits{std::move(ids), false, lowestRead};
    }

private:
    bool readTerm(const QString& query, bool stopWhenDense, std::vector<qint64>& ids, bool& complete) {
        statement_.resetAndClear();
        statement_.bindText(1, query);
        int status = SQLITE_DONE;
        while (true) {
            if (isSearchCancelled(execution_)) return false;
            status = statement_.step();
            if (status != SQLITE_ROW) break;
            const qint64 contentId = statement_.columnInt64(0);
            if (!ids.empty() && ids.back() == contentId) continue;
            ids.push_back(contentId);
            if (stopWhenDense && rule_.isDense(static_cast<qint64>(ids.size()), contentId)) {
                complete = false;
                return true;
            }
        }
        if (isSearchCancelled(execution_)) return false;
        if (status != SQLITE_DONE && failedStatus_ == SQLITE_OK) failedStatus_ = status;
        return true;
    }

    SQLiteStatement& statement_;
    const DensityRule& rule_;
    const SearchExecutionContext* execution_;
    int failedStatus_ = SQLITE_OK;
};

// Whether the clauses' matches among the newest contents, where every clause
// was read, are dense enough to read texts newest first instead.
bool isDenseAmongNewest(const std::vector<ClauseHits>& clauses, const DensityRule& rule) {
    qint64 lowestRead = std::numeric_limits<qint64>::min();
    for (const ClauseHits& clause : clauses)
        if (!clause.complete) lowestRead = std::max(lowestRead, clause.lowestRead);
    std::vector<qint64> matches;
    for (const ClauseHits& clause : clauses) matches = unionOf(matches, clause.contentIds);
    const auto end = std::find_if(matches.begin(), matches.end(), [&](qint64 id) { return id < lowestRead; });
    return rule.isDense(end - matches.begin(), lowestRead);
}

// The text terms of every clause, composed, by clause position.
QList<QStringList> composedTextTerms(const SearchQueryPlan& plan) {
    QList<QStringList> result;
    result.reserve(plan.clauses.size());
    for (const SearchQueryClause& clause : plan.clauses) {
        QStringList terms;
        terms.reserve(clause.textTerms.size());
        for (const QString& term : clause.textTerms) terms.append(composedSearchText(term));
        result.append(terms);
    }
    return result;
}

bool containsAll(const QString& text, const QStringList& terms) {
    return std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return text.contains(term); });
}

// The positions of the prepared clauses whose every text term occurs in text.
QSet<int> matchingPreparedTextClauseIndexes(const QList<QStringList>& clauseTerms, const QString& text,
                                            const QSet<int>& preparedTextClauseIndexes) {
    QSet<int> matching;
    for (int index = 0; index < clauseTerms.size(); ++index) {
        if (preparedTextClauseIndexes.contains(index) && containsAll(text, clauseTerms[index])) matching.insert(index);
    }
    return matching;
}

// The row's own text and recognized text, trimmed, joined by a line feed, in
// search form; none when the row carries neither.
std::optional<QString> normalizedInlineSearchText(const ClipListItem& item) {
    QStringList parts;
    for (const std::optional<QString>& part : {item.textContent, item.ocrText}) {
        if (!part) continue;
        const QString trimmed = trimForSearch(*part);
        if (!trimmed.isEmpty()) parts.append(trimmed);
    }
    if (parts.isEmpty()) return std::nullopt;
    return searchComparableText(parts.join(QLatin1Char('\n')));
}

SearchPreparedContext unverifiedContext(const QSet<int>& preparedTextClauseIndexes) {
    SearchPreparedContext context;
    context.preparedTextClauseIndexes = preparedTextClauseIndexes;
    return context;
}

int sqliteSearchExecutionProgressHandler(void* context) {
    return isSearchCancelled(static_cast<const SearchExecutionContext*>(context)) ? 1 : 0;
}

}  // namespace

// --- Shared with the page step and the suggestions ---

SearchProgressHandlerScope::SearchProgressHandlerScope(sqlite3* db, const SearchExecutionContext* execution) {
    if (!db || !execution) return;
    db_ = db;
    sqlite3_progress_handler(db_, searchProgressHandlerInterval, sqliteSearchExecutionProgressHandler,
                             const_cast<SearchExecutionContext*>(execution));
}

SearchProgressHandlerScope::~SearchProgressHandlerScope() {
    if (db_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

QString composedSearchText(const QString& normalized) { return normalized.normalized(QString::NormalizationForm_C); }

QString searchComparableText(const QString& text) { return composedSearchText(normalizeForSearch(text)); }

QString ftsQuote(const QString& term) {
    QString quoted = term;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray idsJSON(const std::vector<qint64>& ids) {
    QByteArray json;
    json.reserve(static_cast<qsizetype>(ids.size()) * 8 + 2);
    json += '[';
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) json += ',';
        json += QByteArray::number(ids[i]);
    }
    json += ']';
    return json;
}

StoredSearchText openStoredSearchText(const QByteArray& stored, const EncryptionManaging& vault) {
    StoredSearchText result;
    QByteArray bytes;
    try {
        bytes = vault.decryptData(stored);
    } catch (const std::exception&) {
        bytes = stored;  // written before the vault sealed texts, or the vault is locked
        result.cacheable = !vault.isEncryptedMode();
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) result.text = std::move(text);
    return result;
}

// --- Preparation ---

SearchPreparedContext ClipStore::prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                      ClipFilterMode filterMode, int verificationLimit,
                                                      const std::shared_ptr<SearchExecutionContext>& execution) {
    if (verificationLimit < 1) return {};
    return onQueue([&] {
        const SearchProgressHandlerScope progressHandler(db_, execution.get());
        SearchTextCache textCache;
        std::optional<SQLiteStatement> lookup = prepareContentTextLookupStatement();
        return prepareSearchContextImpl(plan, sortMode, filterMode, verificationLimit, textCache,
                                        lookup ? &*lookup : nullptr, execution.get());
    });
}

SearchPreparedContext ClipStore::prepareSearchContextImpl(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                          ClipFilterMode filterMode, int verificationLimit,
                                                          SearchTextCache& textCache,
                                                          SQLiteStatement* textLookupStatement,
                                                          const SearchExecutionContext* execution) {
    QSet<int> prepared;
    bool everyClauseHasFullTextTerm = true;
    for (int index = 0; index < plan.clauses.size(); ++index) {
        const SearchQueryClause& clause = plan.clauses[index];
        if (clause.textTerms.isEmpty()) continue;
        prepared.insert(index);
        if (clause.ftsTextTerms().isEmpty()) everyClauseHasFullTextTerm = false;
    }
    if (prepared.isEmpty() || verificationLimit < 1) return {};
    // Encrypted storage keeps no full-text rows: it always scans.
    if (!encryptionManager_->isEncryptedMode() && everyClauseHasFullTextTerm)
        return prepareSearchContextFromFTSCandidates(plan, prepared, sortMode, filterMode, verificationLimit, textCache,
                                                     textLookupStatement, execution);
    return prepareSearchContextByScanningContentTexts(plan, prepared, sortMode, filterMode, verificationLimit,
                                                      execution);
}

SearchPreparedContext ClipStore::prepareSearchContextFromFTSCandidates(
    const SearchQueryPlan& plan, const QSet<int>& preparedTextClauseIndexes, ClipSortMode sortMode,
    ClipFilterMode filterMode, int verificationLimit, SearchTextCache& textCache, SQLiteStatement* textLookupStatement,
    const SearchExecutionContext* execution) {
    const SearchPreparedContext cancelled = unverifiedContext(preparedTextClauseIndexes);
    if (isSearchCancelled(execution)) return cancelled;
    std::optional<SQLiteStatement> hits = prepareOrLog(ftsTermHitsSQL, "prepare prepareSearchContextFromFTSCandidates");
    std::optional<SQLiteStatement> newest =
        prepareOrLog(newestContentSQL, "prepare prepareSearchContextFromFTSCandidates");
    if (!hits || !newest) return cancelled;
    DensityRule rule{0, verificationLimit};
    if (newest->step() == SQLITE_ROW) rule.newestContentId = newest->columnInt64(0);
    newest.reset();

    // The terms of one clause intersect, the clauses unite. Dense terms are
    // read only until they prove dense; when the plan's matches are dense
    // among the newest contents, the scan finds them sooner.
    TermHitReader reader(*hits, rule, execution);
    std::vector<ClauseHits> clauses;
    std::vector<QStringList> clauseQueries;
    for (int index = 0; index < plan.clauses.size(); ++index) {
        if (!preparedTextClauseIndexes.contains(index)) continue;
        clauseQueries.push_back(fullTextTermQueries(plan.clauses[index]));
        std::optional<ClauseHits> clause = reader.readClause(clauseQueries.back(), true);
        if (!clause) return cancelled;
        clauses.push_back(std::move(*clause));
    }
    const bool complete =
        std::all_of(clauses.begin(), clauses.end(), [](const ClauseHits& clause) { return clause.complete; });
    if (!complete && isDenseAmongNewest(clauses, rule))
        return prepareSearchContextByScanningContentTexts(plan, preparedTextClauseIndexes, sortMode, filterMode,
                                                          verificationLimit, execution);
    std::vector<qint64> candidates;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        if (!clauses[i].complete) {
            std::optional<ClauseHits> clause = reader.readClause(clauseQueries[i], false);
            if (!clause) return cancelled;
            clauses[i] = std::move(*clause);
        }
        candidates = unionOf(candidates, clauses[i].contentIds);
    }
    if (reader.failedStatus() != SQLITE_OK)
        logSQLiteFailure(ClipStoreErrorCode::step, reader.failedStatus(),
                         QStringLiteral("step prepareSearchContextFromFTSCandidates"), ftsTermHitsSQL);
    hits.reset();
    if (candidates.empty()) return cancelled;

    const std::string sql = orderedCandidatesSQL(sortMode, filterMode);
    std::optional<SQLiteStatement> ordered = prepareOrLog(sql.c_str(), "prepare prepareSearchContextFromFTSCandidates");
    if (!ordered) return cancelled;
    ordered->bindText(1, QString::fromLatin1(idsJSON(candidates)));

    // Candidates are verified newest first until the limit is reached, so
    // one that lacks a shorter term never takes the place of an older match.
    const QList<QStringList> clauseTerms = composedTextTerms(plan);
    SearchPreparedContext context = unverifiedContext(preparedTextClauseIndexes);
    int status = SQLITE_DONE;
    while (true) {
        if (isSearchCancelled(execution)) return cancelled;
        status = ordered->step();
        if (status != SQLITE_ROW) break;
        const qint64 contentId = ordered->columnInt64(0);
        const QString text = normalizedContentText(contentId, nullptr, textLookupStatement, textCache, execution);
        const QSet<int> matching = matchingPreparedTextClauseIndexes(clauseTerms, text, preparedTextClauseIndexes);
        if (matching.isEmpty()) continue;
        context.verifiedContentIds.push_back(contentId);
        context.matchingTextClauseIndexesByContentId.insert(contentId, matching);
        if (static_cast<qsizetype>(context.verifiedContentIds.size()) >= verificationLimit) return context;
    }
    if (isSearchCancelled(execution)) return cancelled;
    if (status != SQLITE_DONE)  // an interrupt of a cancelled search returned above
        logSQLiteFailure(ClipStoreErrorCode::step, status, QStringLiteral("step prepareSearchContextFromFTSCandidates"),
                         sql.c_str());
    return context;
}

SearchPreparedContext ClipStore::prepareSearchContextByScanningContentTexts(
    const SearchQueryPlan& plan, const QSet<int>& preparedTextClauseIndexes, ClipSortMode sortMode,
    ClipFilterMode filterMode, int verificationLimit, const SearchExecutionContext* execution) {
    const SearchPreparedContext cancelled = unverifiedContext(preparedTextClauseIndexes);
    if (isSearchCancelled(execution)) return cancelled;

    const std::string sql = scanSQL(sortMode, filterMode);
    std::optional<SQLiteStatement> statement =
        prepareOrLog(sql.c_str(), "prepare prepareSearchContextByScanningContentTexts");
    if (!statement) return cancelled;

    const QList<QStringList> clauseTerms = composedTextTerms(plan);
    SearchPreparedContext context = unverifiedContext(preparedTextClauseIndexes);
    context.verifiedContentIds.reserve(static_cast<std::size_t>(std::min(verificationLimit, 64)));

    // Rows of one sort key, verified in descending content id order once the
    // key changes. True when the limit is reached.
    std::vector<ScannedText> group;
    const auto verifyGroup = [&] {
        std::sort(group.begin(), group.end(),
                  [](const ScannedText& a, const ScannedText& b) { return a.contentId > b.contentId; });
        for (ScannedText& row : group) {
            QString text = row.text ? std::move(*row.text) : QString();
            if (!row.text) {
                const StoredSearchText opened = openStoredSearchText(row.stored, *encryptionManager_);
                text = searchComparableText(opened.text.value_or(QString()));
                if (opened.cacheable) cacheNormalizedText(text, row.contentId);
            }
            const QSet<int> matching = matchingPreparedTextClauseIndexes(clauseTerms, text, preparedTextClauseIndexes);
            if (matching.isEmpty()) continue;
            context.verifiedContentIds.push_back(row.contentId);
            context.matchingTextClauseIndexesByContentId.insert(row.contentId, matching);
            if (static_cast<qsizetype>(context.verifiedContentIds.size()) >= verificationLimit) return true;
        }
        group.clear();
        return false;
    };

    int status = SQLITE_DONE;
    qint64 groupKey = 0;
    while (true) {
        if (isSearchCancelled(execution)) return cancelled;
        status = statement->step();
        if (status != SQLITE_ROW) break;
        const qint64 key = statement->columnInt64(scanSortKeyColumn);
        if (!group.empty() && key != groupKey && verifyGroup()) return context;
        groupKey = key;
        const qint64 contentId = statement->columnInt64(scanContentIdColumn);
        ScannedText row{contentId, cachedNormalizedText(contentId), {}};
        if (!row.text) {
            if (statement->isNull(scanDataColumn)) continue;
            row.stored = statement->columnBlob(scanDataColumn);
            if (row.stored.isEmpty()) continue;
        }
        group.push_back(std::move(row));
    }
    if (isSearchCancelled(execution)) return cancelled;
    if (status != SQLITE_DONE)  // an interrupt of a cancelled search returned above
        logSQLiteFailure(ClipStoreErrorCode::step, status,
                         QStringLiteral("step prepareSearchContextByScanningContentTexts"), sql.c_str());
    verifyGroup();
    return context;
}

// --- Texts ---

std::optional<SQLiteStatement> ClipStore::prepareContentTextLookupStatement() {
    return prepareOrLog(contentTextLookupSQL, "prepare search content text lookup");
}

QString ClipStore::normalizedContentText(qint64 contentId, const ClipListItem* item,
                                         SQLiteStatement* textLookupStatement, SearchTextCache& textCache,
                                         const SearchExecutionContext* execution) {
    if (const auto found = textCache.constFind(contentId); found != textCache.constEnd()) return *found;
    if (std::optional<QString> cached = cachedNormalizedText(contentId)) {
        textCache.insert(contentId, *cached);
        return *cached;
    }
    if (item) {
        if (std::optional<QString> inline_ = normalizedInlineSearchText(*item)) {
            textCache.insert(contentId, *inline_);
            return *inline_;
        }
    }
    StoredSearchText stored{std::nullopt, false};
    try {
        if (textLookupStatement) {
            stored = fetchContentText(contentId, *textLookupStatement, execution);
        } else {
            stored.text = getContentTextImpl(contentId);
            stored.cacheable = true;
        }
    } catch (const ClipStoreError&) {
        stored = {std::nullopt, false};  // searched as empty for this call, never kept
    }
    const QString text = searchComparableText(stored.text.value_or(QString()));
    textCache.insert(contentId, text);
    if (stored.text && stored.cacheable) cacheNormalizedText(text, contentId);
    return text;
}

StoredSearchText ClipStore::fetchContentText(qint64 contentId, SQLiteStatement& lookup,
                                             const SearchExecutionContext* execution) {
    if (isSearchCancelled(execution)) return {};
    lookup.resetAndClear();
    lookup.bindInt64(1, contentId);
    const int status = lookup.step();
    if (status == SQLITE_ROW) {
        if (lookup.isNull(0)) return {};
        return openStoredSearchText(lookup.columnBlob(0), *encryptionManager_);
    }
    if (status == SQLITE_DONE) return {};
    if (status == SQLITE_INTERRUPT && isSearchCancelled(execution)) return {};
    throw makeSQLiteError(ClipStoreErrorCode::step, status, QStringLiteral("step search content text lookup"),
                          lookup.sql());
}

// --- Row test ---

bool ClipStore::matchesSearchPlan(const SearchQueryPlan& plan, const ClipListItem& item,
                                  const SearchPreparedContext* preparedContext, SearchTextCache& textCache,
                                  SQLiteStatement* textLookupStatement, const SearchExecutionContext* execution) {
    if (plan.clauses.isEmpty()) return true;
    if (isSearchCancelled(execution)) return false;
    const QString appName = searchComparableText(item.appName.value_or(QString()));
    const QString appBundle = searchComparableText(item.appBundle.value_or(QString()));
    for (int index = 0; index < plan.clauses.size(); ++index) {
        if (isSearchCancelled(execution)) return false;
        const SearchQueryClause& clause = plan.clauses[index];
        const bool appsMatch = std::all_of(clause.appTerms.begin(), clause.appTerms.end(), [&](const QString& term) {
            const QString composed = composedSearchText(term);
            return appName.contains(composed) || appBundle.contains(composed);
        });
        if (!appsMatch) continue;
        if (clause.textTerms.isEmpty()) return true;
        if (preparedContext && preparedContext->preparedTextClauseIndexes.contains(index)) {
            const auto found = preparedContext->matchingTextClauseIndexesByContentId.constFind(item.contentId);
            if (found != preparedContext->matchingTextClauseIndexesByContentId.constEnd() && found->contains(index))
                return true;
            continue;
        }
        const QString text = normalizedContentText(item.contentId, &item, textLookupStatement, textCache, execution);
        const bool textsMatch = std::all_of(clause.textTerms.begin(), clause.textTerms.end(), [&](const QString& term) {
            return text.contains(composedSearchText(term));
        });
        if (textsMatch) return true;
    }
    return false;
}

}  // namespace kavra
