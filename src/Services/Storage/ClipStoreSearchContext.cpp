// The first step of a search: the contents whose text satisfies the plan's
// text clauses, newest first, verified on their texts; and the test of one
// result row against the plan.
#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchText.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/SQLiteStatement.h"

#include "Platform/Crypto.h"
#include "Platform/Graphemes.h"
#include "Platform/SecureBytes.h"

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

// Pieces a clause looks up in the full-text table. A term is looked up by
// its three-character pieces, each a token of the trigram index, and not as
// one phrase: a phrase reads the entries of every one of its trigrams, and
// even a rare word holds common ones ("ver", "on "), so looking it up cost
// as much as reading those. The first hits of each piece show which are
// sparse; only they are read on. Verification tests every term whole, so
// the pieces need only propose a superset of the matches.
constexpr qsizetype maxFullTextTermsPerClause = 8;

// Pieces of a clause read on after their first hits: the sparsest. Two
// propose few more contents than the whole term and cost little to read.
constexpr std::size_t keptPiecesPerClause = 2;

// Relative costs, in microseconds, that choose between the two ways of
// using the full-text table: reading a hit of a term from the index (its
// trigram doclists), putting a candidate in the order of the sort key (a
// random read of its contents row), and walking one content in that order.
constexpr double fullTextHitCost = 4.0;
constexpr double candidateOrderCost = 3.0;
constexpr double walkedContentCost = 0.5;
// Walking one content of the sort key's index where every candidate is known:
// a step of the index and a look-up among the candidates, no text.
constexpr double walkedIndexEntryCost = 0.25;

// Above this share of matching contents, the walk reads every text: reading
// the hits ahead of it would cost more than the texts it passes over.
constexpr double prefilterDensityLimit = 0.15;

// Hits a term reads before the choice is made, at most.
constexpr std::size_t probeHitCount = 256;

// A preparation that may stop at a page of R rows looks at that page first
// when R / 2 contents are verified, then each time their number doubles. Its
// way through the contents is chosen for about 2 (R + 1) of them: a first
// page rarely needs more.
std::size_t firstSettlingCheck(int rows) {
    return static_cast<std::size_t>(std::max<qint64>(1, (qint64{rows} + 1) / 2));
}
double expectedPageContents(int rows) { return 2 * (static_cast<double>(rows) + 1); }

// Whether a page of R rows is found sooner by walking the sort key's index
// for the known candidates than by putting all of them in order. The walk
// meets about as many candidates as the page has rows (each verified content
// gives it at least one), spread among the contents as all the candidates are.
bool walksToPage(std::size_t candidates, qint64 newest, int rows) {
    if (candidates == 0) return false;
    const double walked =
        (static_cast<double>(rows) + 1) * static_cast<double>(newest) / static_cast<double>(candidates);
    return walked * walkedIndexEntryCost < static_cast<double>(candidates) * candidateOrderCost;
}
// Contents a page's walk verifies before it gives way to the ordering.
int pageWalkContents(int rows) { return static_cast<int>(std::min<qint64>(4 * (qint64{rows} + 1), INT_MAX)); }

// While the walk goes down the contents, a term's hits are read ahead this
// many content ids below the walk, so that the next contents are covered.
// A content older than that (brought up by a late copy) is read and verified
// instead: a walk meets few of those, and reading the hits down to each would
// read nearly all of them. Where it meets many, the texts read for them come
// to cost more than the hits down to the next one would: the hits are read
// down to it then, and cover every older content met after it above that depth.
constexpr qint64 hitReadAhead = 4096;

// Reading a text the cache lacks from the file and putting it in search form.
constexpr double storedTextReadCost = 15.0;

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

// The candidates and their sort keys in the order of the sort key, newest first.
std::string orderedCandidatesSQL(ClipSortMode sortMode, ClipFilterMode filterMode) {
    return "SELECT c.content_id, " + ClipStore::searchCandidateContentSortExpression(sortMode, "c") +
           "\nFROM contents c\nWHERE c.content_id IN (SELECT value FROM json_each(?)) " +
           ClipStore::searchCandidateContentPresenceFilter(sortMode, "c") + " " + ClipStore::filterClause(filterMode) +
           "\nORDER BY " + ClipStore::searchCandidateContentSortExpression(sortMode, "c") + " DESC, c.content_id DESC;";
}

// The contents in the order of the sort key, newest first, without their
// texts: the index of the sort key gives them in order, and a text is read
// only when the store-wide cache lacks it. Ties, rare, are put in
// descending content id order by the reader, which a second ORDER BY term
// would make SQLite do by sorting every group of one. With fromSortKey, only
// those whose key is at most the one bound.
std::string scanSQL(ClipSortMode sortMode, ClipFilterMode filterMode, bool fromSortKey) {
    return "SELECT c.content_id, " + scanOrderColumn(sortMode) + "\nFROM contents c\nWHERE 1 = 1 " +
           ClipStore::searchCandidateContentPresenceFilter(sortMode, "c") + " " + ClipStore::filterClause(filterMode) +
           (fromSortKey ? " AND " + scanOrderColumn(sortMode) + " <= ?" : std::string()) + "\nORDER BY " +
           scanOrderColumn(sortMode) + " DESC\n;";
}
constexpr int scanContentIdColumn = 0;
constexpr int scanSortKeyColumn = 1;

// The distinct runs of three code points of text, the tokens the trigram
// index holds for it, in order.
QStringList trigramsOf(const QString& text) {
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i == 0 || !text[i].isLowSurrogate() || !text[i - 1].isHighSurrogate()) starts.push_back(i);
    starts.push_back(text.size());
    QStringList trigrams;
    for (std::size_t i = 0; i + 3 < starts.size(); ++i) {
        const QString trigram = text.mid(starts[i], starts[i + 3] - starts[i]);
        if (!trigrams.contains(trigram)) trigrams.append(trigram);
    }
    return trigrams;
}

// Items in an order that spreads over them: both ends first, then the
// middle, then the quarters, and so on; a few taken from the front lie
// across the whole term.
QStringList spreadOrder(const QStringList& items) {
    const qsizetype n = items.size();
    if (n <= 2) return items;
    QStringList ordered;
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    for (qsizetype parts = 1; ordered.size() < n; parts *= 2) {
        for (qsizetype j = 0; j <= parts; ++j) {
            const auto index = static_cast<std::size_t>((j * (n - 1) + parts / 2) / parts);
            if (taken[index]) continue;
            taken[index] = true;
            ordered.append(items[static_cast<qsizetype>(index)]);
        }
    }
    return ordered;
}

// The FTS5 queries of one term, spread over it: its chunk-safe prefix's
// trigrams; where its composed and decomposed spellings differ, the prefix
// whole in both, so that a text stored in either form is proposed.
QStringList ftsTermQueries(const QString& term) {
    const QString prefix = graphemePrefix(term, longestChunkSafeTermLength);
    const QString composed = prefix.normalized(QString::NormalizationForm_C);
    const QString decomposed = prefix.normalized(QString::NormalizationForm_D);
    if (composed != decomposed) return {ftsQuote(composed) + QStringLiteral(" OR ") + ftsQuote(decomposed)};
    QStringList queries;
    for (const QString& trigram : spreadOrder(trigramsOf(composed))) queries.append(ftsQuote(trigram));
    return queries;
}

// The distinct FTS5 queries of a clause's full-text terms, taken from the
// terms in turn, longest term first.
QStringList fullTextTermQueries(const SearchQueryClause& clause) {
    QStringList terms = clause.ftsTextTerms();
    std::stable_sort(terms.begin(), terms.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QList<QStringList> pieces;
    for (const QString& term : terms) pieces.append(ftsTermQueries(term));
    QStringList queries;
    for (qsizetype round = 0; queries.size() < maxFullTextTermsPerClause; ++round) {
        bool any = false;
        for (const QStringList& termPieces : pieces) {
            if (round >= termPieces.size()) continue;
            any = true;
            if (!queries.contains(termPieces[round])) queries.append(termPieces[round]);
            if (queries.size() == maxFullTextTermsPerClause) break;
        }
        if (!any) break;
    }
    return queries;
}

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

// The contents holding one full-text term, read from the newest content id
// down as far as asked. Contents at or above the last one read are known.
class TermHits {
public:
    // failure makes the error of a failed step from its status and SQLite's message.
    using FailureMaker = std::function<ClipStoreError(int status, const QString& message)>;

    TermHits(SQLiteStatement statement, const QString& query, FailureMaker failure)
        : statement_(std::move(statement)), failure_(std::move(failure)) {
        statement_.bindText(1, query);
    }

    bool done() const { return done_; }
    std::size_t count() const { return ids_.size(); }
    const std::vector<qint64>& ids() const { return ids_; }  // descending
    // The lowest id read; meaningless before the first.
    qint64 lastRead() const { return ids_.empty() ? std::numeric_limits<qint64>::max() : ids_.back(); }
    bool covers(qint64 contentId) const { return done_ || (!ids_.empty() && contentId >= ids_.back()); }
    bool contains(qint64 contentId) const {
        return std::binary_search(ids_.begin(), ids_.end(), contentId, std::greater<>());
    }
    // True too when nothing was read yet: the walk reads ahead of its first content.
    bool isNear(qint64 contentId) const { return ids_.empty() || contentId >= ids_.back() - hitReadAhead; }
    // The content ids from newest down to the last one read, at least one.
    double readSpan(qint64 newest) const {
        return std::max<double>(1.0, static_cast<double>(newest) - static_cast<double>(lastRead()) + 1);
    }
    // About how many hits lie between the last one read and contentId, or
    // are left to read in all, at the density of those read so far.
    double hitsDownTo(qint64 contentId, qint64 newest) const {
        if (covers(contentId)) return 0;
        return static_cast<double>(count()) * static_cast<double>(lastRead() - contentId) / readSpan(newest);
    }
    double hitsLeft(qint64 newest) const {
        if (done_) return 0;
        return static_cast<double>(count()) * static_cast<double>(newest) / readSpan(newest) -
               static_cast<double>(count());
    }

    // Reads on while more is left and keepReading() holds. False when the
    // search was cancelled; throws the failure of a step that fails otherwise.
    template <typename Predicate>
    bool readWhile(const SearchExecutionContext* execution, Predicate keepReading) {
        while (!done_ && keepReading()) {
            if (isSearchCancelled(execution)) return false;
            const int status = statement_.step();
            if (status != SQLITE_ROW) {
                if (isSearchCancelled(execution)) return false;
                // The message now, before another statement replaces it.
                if (status != SQLITE_DONE)
                    throw failure_(status, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement_.handle()))));
                done_ = true;
                statement_ = SQLiteStatement();
                break;
            }
            const qint64 contentId = statement_.columnInt64(0);
            if (ids_.empty() || ids_.back() != contentId) ids_.push_back(contentId);  // a content's chunks are adjacent
        }
        return true;
    }
    bool readAll(const SearchExecutionContext* execution) {
        return readWhile(execution, [] { return true; });
    }
    bool readDownTo(qint64 bound, const SearchExecutionContext* execution) {
        return readWhile(execution, [&] { return ids_.empty() || ids_.back() > bound; });
    }

private:
    SQLiteStatement statement_;
    FailureMaker failure_;
    std::vector<qint64> ids_;
    bool done_ = false;
};

// The full-text terms of one prepared clause: a content can hold the clause
// only when it is a hit of every term.
struct ClauseTerms {
    std::vector<TermHits> terms;

    enum class Membership { hit, miss, unknown };
    Membership membership(qint64 contentId) const {
        bool known = true;
        for (const TermHits& term : terms) {
            if (!term.covers(contentId)) {
                known = false;
            } else if (!term.contains(contentId)) {
                return Membership::miss;
            }
        }
        return known ? Membership::hit : Membership::unknown;
    }

    // The share of the contents from the lowest one every term covers up to
    // newest that hold the clause, and that lowest id.
    std::pair<double, qint64> density(qint64 newest) const {
        qint64 lowest = std::numeric_limits<qint64>::min();
        for (const TermHits& term : terms)
            if (!term.done()) lowest = std::max(lowest, term.lastRead());
        const qint64 floor = lowest == std::numeric_limits<qint64>::min() ? 1 : lowest;
        std::vector<qint64> both;
        bool first = true;
        for (const TermHits& term : terms) {
            std::vector<qint64> known(term.ids().begin(), std::find_if(term.ids().begin(), term.ids().end(),
                                                                       [&](qint64 id) { return id < floor; }));
            both = first ? std::move(known) : intersection(both, known);
            first = false;
        }
        const double span = std::max<double>(1.0, static_cast<double>(newest) - static_cast<double>(floor) + 1);
        return {static_cast<double>(both.size()) / span, lowest};
    }

    // Keeps the count terms whose hits lie sparsest: they pass over nearly
    // as many contents as all of them, at the cost of reading few ahead.
    void keepSparsest(qint64 newest, std::size_t count) {
        if (terms.size() <= count) return;
        const auto densityOf = [newest](const TermHits& term) {
            const double span = term.done() ? static_cast<double>(newest) : term.readSpan(newest);
            return static_cast<double>(term.count()) / std::max(1.0, span);
        };
        std::stable_sort(terms.begin(), terms.end(),
                         [&](const TermHits& a, const TermHits& b) { return densityOf(a) < densityOf(b); });
        terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(count), terms.end());
    }

    // The term that would cost least to read to its end, by what was read so far.
    TermHits& cheapestToFinish(qint64 newest) {
        TermHits* best = &terms.front();
        double bestRemaining = std::numeric_limits<double>::max();
        for (TermHits& term : terms) {
            const double remaining = term.hitsLeft(newest);
            if (remaining < bestRemaining) {
                best = &term;
                bestRemaining = remaining;
            }
        }
        return *best;
    }
};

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
    return std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return searchTextContains(text, term); });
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

// Where a preparation that goes on from a stopped one starts: after the
// stopped one's last verified content, in the order of the sort key (ties
// in descending content id order).
struct ResumePoint {
    qint64 sortKey = 0;
    qint64 contentId = 0;

    // Whether the stopped preparation already decided the content.
    bool passed(qint64 key, qint64 id) const { return key > sortKey || (key == sortKey && id >= contentId); }
};

std::optional<ResumePoint> resumePointOf(const SearchPreparedContext* goesOnFrom) {
    if (!goesOnFrom) return std::nullopt;
    return ResumePoint{goesOnFrom->settledPrefix->sortKeyAbove, goesOnFrom->verifiedContentIds.back()};
}

// What a preparation starts from: nothing verified, or the stopped one's contents.
SearchPreparedContext startingContext(const SearchPreparedContext* goesOnFrom,
                                      const QSet<int>& preparedTextClauseIndexes) {
    if (!goesOnFrom) return unverifiedContext(preparedTextClauseIndexes);
    SearchPreparedContext context = *goesOnFrom;
    context.settledPrefix.reset();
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

QString composedSearchText(const QString& normalized) {
    // No code point below U+0300 composes with another or changes under NFC.
    const bool belowCombiningMarks =
        std::all_of(normalized.cbegin(), normalized.cend(), [](QChar c) { return c.unicode() < 0x300; });
    return belowCombiningMarks ? normalized : normalized.normalized(QString::NormalizationForm_C);
}

QString searchComparableText(const QString& text) { return composedSearchText(normalizeForSearch(text)); }

QString ftsQuote(const QString& term) {
    QString quoted = term;
    quoted.replace(QChar(u'\0'), QLatin1Char(' '));
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

SearchQueryPlan compactSearchPlan(const SearchQueryPlan& plan) {
    SearchQueryPlan compact = plan;
    compact.clauses.clear();
    QSet<SearchQueryClause> seen;
    qsizetype appTerms = 0;
    for (const SearchQueryClause& clause : plan.clauses) {
        SearchQueryClause key{QStringList(QSet<QString>(clause.textTerms.begin(), clause.textTerms.end()).values()),
                              QStringList(QSet<QString>(clause.appTerms.begin(), clause.appTerms.end()).values())};
        key.textTerms.sort();
        key.appTerms.sort();
        if (seen.contains(key)) continue;
        seen.insert(key);
        compact.clauses.append(clause);
        appTerms += clause.appTerms.size();
    }
    if (compact.clauses.size() > maxSearchClauses)
        throw ClipStoreError(
            ClipStoreErrorCode::searchTooLarge,
            QStringLiteral("The search has %1 different alternatives; at most %2 can be searched at once.")
                .arg(compact.clauses.size())
                .arg(maxSearchClauses));
    if (appTerms > maxSearchAppTerms)
        throw ClipStoreError(ClipStoreErrorCode::searchTooLarge,
                             QStringLiteral("The search names %1 applications; at most %2 can be searched at once.")
                                 .arg(appTerms)
                                 .arg(maxSearchAppTerms));
    return compact;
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

std::optional<QString> searchFormOfUtf8(QByteArrayView bytes, bool* ascii) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    // One pass, free of early exits and branches, so that the compiler
    // vectorizes it: every text a search reads the first time passes here.
    // It lower-cases as if the text were ASCII, and is thrown away when not.
    {
        QString text(size, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        unsigned char high = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const unsigned char c = data[i];
            high |= c;
            out[i] = static_cast<char16_t>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
        }
        if (high < 0x80) {
            if (ascii) *ascii = true;
            return text;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return searchComparableText(text);
}

StoredSearchText openStoredSearchText(const QByteArray& stored, const EncryptionManaging& vault) {
    return StoredTextOpener(vault).open(stored);
}

StoredTextOpener::StoredTextOpener(const EncryptionManaging& vault) : vault_(vault) {}

StoredTextOpener::~StoredTextOpener() = default;

StoredSearchText StoredTextOpener::open(QByteArrayView stored) {
    // As decryptData: the stored bytes in plain mode, even while a key is
    // loaded; without a key in encrypted mode, the stored bytes, never kept.
    StoredSearchText result;
    if (!vault_.isEncryptedMode()) {
        result.text = searchFormOfUtf8(stored, &result.ascii);
        return result;
    }
    std::optional<SecureBytes> key = vault_.masterKey();
    if (!key) {
        result.cacheable = false;
        result.text = searchFormOfUtf8(stored);
        return result;
    }
    QByteArray bytes;
    try {
        if (!opener_ || !key_ || !(*key_ == *key)) {
            opener_.reset();
            opener_ = std::make_unique<Crypto::AesGcmOpener>(*key);
            key_ = std::move(key);
        }
        bytes = opener_->open(stored);
    } catch (const std::exception&) {
        result.cacheable = false;
        result.text = searchFormOfUtf8(stored);  // written before the vault sealed texts
        return result;
    }
    result.text = searchFormOfUtf8(bytes, &result.ascii);
    secureWipe(bytes);
    return result;
}

// --- Preparation ---

SearchPreparedContext ClipStore::prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                      ClipFilterMode filterMode, int verificationLimit,
                                                      const std::shared_ptr<SearchExecutionContext>& execution) {
    return prepareSearchContext(plan, sortMode, filterMode, verificationLimit, 0, execution);
}

SearchPreparedContext ClipStore::prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                      ClipFilterMode filterMode, int verificationLimit,
                                                      int firstPageRows,
                                                      const std::shared_ptr<SearchExecutionContext>& execution) {
    if (verificationLimit < 1) return {};
    return onQueue([&] {
        return inOneRead([&] {
            const SearchProgressHandlerScope progressHandler(db_, execution.get());
            return runSearchStep<SearchPreparedContext>(execution.get(), [&] {
                SearchTextCache textCache;
                const SearchQueryPlan compact = compactSearchPlan(plan);
                SQLiteStatement lookup = prepareContentTextLookupStatement();
                return prepareSearchContextImpl(compact, sortMode, filterMode, verificationLimit, textCache, &lookup,
                                                execution.get(), firstPageRows);
            });
        });
    });
}

SearchPreparedContext ClipStore::prepareSearchContextImpl(
    const SearchQueryPlan& plan, ClipSortMode sortMode, ClipFilterMode filterMode, int verificationLimit,
    SearchTextCache& textCache, SQLiteStatement* textLookupStatement, const SearchExecutionContext* execution,
    int pageRows, const std::optional<SearchEventCursor>& pageAfter, const SearchPreparedContext* goesOnFrom) {
    QSet<int> prepared;
    bool everyClauseHasFullTextTerm = true;
    bool rowsMayFailApplicationTerms = false;
    for (int index = 0; index < plan.clauses.size(); ++index) {
        const SearchQueryClause& clause = plan.clauses[index];
        if (clause.textTerms.isEmpty()) continue;
        prepared.insert(index);
        if (clause.ftsTextTerms().isEmpty()) everyClauseHasFullTextTerm = false;
        if (!clause.appTerms.isEmpty()) rowsMayFailApplicationTerms = true;
    }
    if (prepared.isEmpty() || verificationLimit < 1) return {};

    // The page is looked at as the contents are verified: once it is full
    // and its last row is newer than the content just verified, no content
    // after it can change the page (a content's sort key is never older than
    // its rows), and the preparation stops there. Where the rows of verified
    // contents must also match application terms, a page needs many more
    // contents than it has rows, and looking at it as they come costs more
    // than the whole preparation.
    PageSettling settling;
    if (goesOnFrom && goesOnFrom->settledPrefix && !goesOnFrom->verifiedContentIds.empty())
        settling.goesOnFrom = goesOnFrom;
    if (pageRows > 0 && !rowsMayFailApplicationTerms) {
        // Where every clause has text, the page's rows are exactly the copies
        // and pastes of the verified contents: counting those newer than the
        // content just verified in the events' index settles it without
        // reading any row. A clause of applications alone adds rows of other
        // contents, which only the page itself shows.
        const bool rowsAreVerifiedContents =
            std::none_of(plan.clauses.begin(), plan.clauses.end(),
                         [](const SearchQueryClause& clause) { return clause.textTerms.isEmpty(); });
        settling.rows = pageRows;
        settling.isSettled = [this, &plan, sortMode, filterMode, &textCache, textLookupStatement, execution, pageAfter,
                              rowsAreVerifiedContents, nextCheck = firstSettlingCheck(pageRows),
                              rows = qsizetype{pageRows}](const SearchPreparedContext& verified,
                                                          qint64 sortKey) mutable {
            if (verified.verifiedContentIds.size() < nextCheck) return false;
            nextCheck *= 2;
            if (rowsAreVerifiedContents)
                return hasEventsNewerThan(verified.verifiedContentIds, sortKey, rows + 1, pageAfter, sortMode,
                                          execution);
            const QList<ClipListItem> page = searchRowsImpl(plan, verified, pageAfter, rows + 1, sortMode, filterMode,
                                                            textCache, textLookupStatement, execution);
            return settlesRows(SearchSettledPrefix{.sortKeyAbove = sortKey}, page, rows + 1);
        };
    }

    // Encrypted storage keeps no full-text rows: it always scans.
    SearchPreparedContext context =
        !encryptionManager_->isEncryptedMode() && everyClauseHasFullTextTerm
            ? prepareSearchContextFromFTSCandidates(plan, prepared, sortMode, filterMode, verificationLimit, textCache,
                                                    textLookupStatement, execution, settling)
            : prepareSearchContextByScanningContentTexts(plan, prepared, sortMode, filterMode, verificationLimit,
                                                         textLookupStatement, execution, settling);
    if (context.settledPrefix) {
        context.settledPrefix->verificationLimit = verificationLimit;
        context.settledPrefix->storeChanges = sqlite3_total_changes64(db_);
    }
    return context;
}

SearchPreparedContext ClipStore::prepareSearchContextFromFTSCandidates(
    const SearchQueryPlan& plan, const QSet<int>& preparedTextClauseIndexes, ClipSortMode sortMode,
    ClipFilterMode filterMode, int verificationLimit, SearchTextCache& textCache, SQLiteStatement* textLookupStatement,
    const SearchExecutionContext* execution, const PageSettling& settling) {
    const SearchPreparedContext cancelled = unverifiedContext(preparedTextClauseIndexes);
    if (isSearchCancelled(execution)) return cancelled;
    qint64 newest = 0;
    {
        SQLiteStatement newestStatement =
            prepare(newestContentSQL, ClipStoreErrorCode::prepare, "prepare prepareSearchContextFromFTSCandidates");
        const int status = newestStatement.step();
        if (status == SQLITE_ROW) {
            newest = newestStatement.columnInt64(0);
        } else if (status != SQLITE_INTERRUPT || !isSearchCancelled(execution)) {
            requireDone(status, newestStatement, QStringLiteral("step prepareSearchContextFromFTSCandidates"));
        }
    }
    const auto termFailure = [this](int status, const QString& message) {
        return makeSQLiteError(ClipStoreErrorCode::step, status,
                               QStringLiteral("step prepareSearchContextFromFTSCandidates"), ftsTermHitsSQL, message);
    };

    // Each term's hits are read newest first, a little at first: enough to
    // tell how densely the plan's matches lie among the newest contents.
    std::vector<ClauseTerms> clauses;
    for (int index = 0; index < plan.clauses.size(); ++index) {
        if (!preparedTextClauseIndexes.contains(index)) continue;
        ClauseTerms clause;
        for (const QString& query : fullTextTermQueries(plan.clauses[index])) {
            clause.terms.emplace_back(
                prepare(ftsTermHitsSQL, ClipStoreErrorCode::prepare, "prepare prepareSearchContextFromFTSCandidates"),
                query, termFailure);
            TermHits& term = clause.terms.back();
            const std::size_t probe = std::min<std::size_t>(probeHitCount, static_cast<std::size_t>(verificationLimit));
            if (!term.readWhile(execution, [&] { return term.count() < probe; })) return cancelled;
        }
        clause.keepSparsest(newest, keptPiecesPerClause);
        clauses.push_back(std::move(clause));
    }

    // Two ways on. Walking the contents in the order of the sort key reads
    // the texts of hits only, and the hits only as deep as the walk goes: the
    // walk ends once the limit is verified, after about limit / density
    // contents. Reading every hit and ordering them costs in proportion to
    // their number instead, which is less when the matches are few.
    double density = 0;
    double hitsLeft = 0;
    double candidates = 0;
    for (ClauseTerms& clause : clauses) {
        const auto [clauseDensity, lowest] = clause.density(newest);
        density += clauseDensity;
        candidates += clauseDensity * static_cast<double>(newest);
        hitsLeft += clause.cheapestToFinish(newest).hitsLeft(newest);
    }
    const double readAllCost = hitsLeft * fullTextHitCost + candidates * candidateOrderCost;
    const auto walksFor = [&](double limit) {
        const double walkedContents =
            density > 0 ? std::min(static_cast<double>(newest), limit / density) : static_cast<double>(newest);
        return walkedContents * walkedContentCost < readAllCost;
    };
    bool walk = walksFor(verificationLimit);
    int walkLimit = verificationLimit;
    // A preparation that goes on from a stopped one counts that one's
    // contents among those it verifies.
    const qint64 alreadyVerified =
        settling.goesOnFrom ? static_cast<qint64>(settling.goesOnFrom->verifiedContentIds.size()) : 0;
    // A page needs few contents: walking to them can cost less than reading
    // every hit where the whole preparation reads them. The walk goes on only
    // while it is the cheaper way; a page it has not settled by then is left
    // to the whole preparation.
    const bool walkPage = !walk && settling.rows > 0 &&
                          walksFor(std::min<double>(verificationLimit, expectedPageContents(settling.rows)));
    if (walkPage) {
        walk = true;
        walkLimit = static_cast<int>(
            std::clamp(static_cast<double>(alreadyVerified) + density * readAllCost / walkedContentCost, 1.0,
                       static_cast<double>(verificationLimit)));
    }
    const auto walkedPage = [&](SearchPreparedContext context) {
        const bool ended = context.settledPrefix || isSearchCancelled(execution) || walkLimit == verificationLimit ||
                           static_cast<qsizetype>(context.verifiedContentIds.size()) < walkLimit;
        if (!walkPage || ended) return context;
        clauses.clear();
        PageSettling whole;
        whole.goesOnFrom = settling.goesOnFrom;
        return prepareSearchContextFromFTSCandidates(plan, preparedTextClauseIndexes, sortMode, filterMode,
                                                     verificationLimit, textCache, textLookupStatement, execution,
                                                     whole);
    };

    if (walk && density >= prefilterDensityLimit) {
        clauses.clear();
        return walkedPage(prepareSearchContextByScanningContentTexts(plan, preparedTextClauseIndexes, sortMode,
                                                                     filterMode, walkLimit, textLookupStatement,
                                                                     execution, settling));
    }
    if (walk) {
        // A content passed over is one that no clause's hits hold where they
        // are known; the hits are read on ahead of the walk as it goes down,
        // and down to an older content once the texts read for older ones
        // have cost as much as those hits would.
        double olderTextsCost = 0;
        const auto mayMatch = [&](qint64 contentId) {
            bool unknown = false;
            for (ClauseTerms& clause : clauses) {
                ClauseTerms::Membership membership = clause.membership(contentId);
                if (membership == ClauseTerms::Membership::unknown) {
                    for (TermHits& term : clause.terms) {
                        if (term.covers(contentId)) continue;
                        if (!term.isNear(contentId) &&
                            term.hitsDownTo(contentId, newest) * fullTextHitCost > olderTextsCost)
                            continue;
                        if (!term.readDownTo(contentId - hitReadAhead, execution)) return true;
                    }
                    membership = clause.membership(contentId);
                }
                if (membership == ClauseTerms::Membership::hit) return true;
                if (membership == ClauseTerms::Membership::unknown) unknown = true;
            }
            if (unknown && !hasCachedNormalizedText(contentId)) olderTextsCost += storedTextReadCost;
            return unknown;
        };
        return walkedPage(prepareSearchContextByScanningContentTexts(plan, preparedTextClauseIndexes, sortMode,
                                                                     filterMode, walkLimit, textLookupStatement,
                                                                     execution, settling, mayMatch));
    }

    // Every content holding a clause is a hit of its term that is cheapest to
    // read to the end; the other terms' hits read so far narrow them, and the
    // texts decide the rest.
    std::vector<qint64> candidateIds;
    for (ClauseTerms& clause : clauses) {
        TermHits& complete = clause.cheapestToFinish(newest);
        if (!complete.readAll(execution)) return cancelled;
        std::vector<qint64> ids;
        for (const qint64 contentId : complete.ids())
            if (clause.membership(contentId) != ClauseTerms::Membership::miss) ids.push_back(contentId);
        candidateIds = unionOf(candidateIds, ids);
    }
    clauses.clear();
    if (candidateIds.empty()) return startingContext(settling.goesOnFrom, preparedTextClauseIndexes);

    // A page's preparation may take the candidates as a walk down the sort
    // key's index meets them instead of putting them in order: ordering
    // reads each one's row, a page apiece spread over the whole table, where
    // the walk reads the index in order, a page for every hundred and more
    // contents, and goes only as deep as the page needs. A walk that has not
    // settled the page by a few times the contents it needs gives way to the
    // ordering.
    if (settling.rows > 0 && walksToPage(candidateIds.size(), newest, settling.rows)) {
        const int pageWalkLimit =
            static_cast<int>(std::min<qint64>(verificationLimit, alreadyVerified + pageWalkContents(settling.rows)));
        const auto isCandidate = [&](qint64 contentId) {
            return std::binary_search(candidateIds.begin(), candidateIds.end(), contentId, std::greater<>());
        };
        SearchPreparedContext walked = prepareSearchContextByScanningContentTexts(
            plan, preparedTextClauseIndexes, sortMode, filterMode, pageWalkLimit, textLookupStatement, execution,
            settling, isCandidate);
        if (walked.settledPrefix || isSearchCancelled(execution) || pageWalkLimit == verificationLimit ||
            static_cast<qsizetype>(walked.verifiedContentIds.size()) < pageWalkLimit)
            return walked;
    }

    const std::string sql = orderedCandidatesSQL(sortMode, filterMode);
    std::optional<SQLiteStatement> ordered =
        prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare prepareSearchContextFromFTSCandidates");
    ordered->bindText(1, QString::fromLatin1(idsJSON(candidateIds)));

    // Candidates are verified newest first until the limit is reached, so
    // one that lacks a shorter term never takes the place of an older match.
    const QList<QStringList> clauseTerms = composedTextTerms(plan);
    const std::optional<ResumePoint> resume = resumePointOf(settling.goesOnFrom);
    SearchPreparedContext context = startingContext(settling.goesOnFrom, preparedTextClauseIndexes);
    if (static_cast<qsizetype>(context.verifiedContentIds.size()) >= verificationLimit) return context;
    int status = SQLITE_DONE;
    while (true) {
        if (isSearchCancelled(execution)) return cancelled;
        status = ordered->step();
        if (status != SQLITE_ROW) break;
        const qint64 contentId = ordered->columnInt64(0);
        if (resume && resume->passed(ordered->columnInt64(1), contentId)) continue;
        const QString text = normalizedContentText(contentId, nullptr, textLookupStatement, textCache, execution);
        const QSet<int> matching = matchingPreparedTextClauseIndexes(clauseTerms, text, preparedTextClauseIndexes);
        if (matching.isEmpty()) continue;
        context.verifiedContentIds.push_back(contentId);
        context.matchingTextClauseIndexesByContentId.insert(contentId, matching);
        if (static_cast<qsizetype>(context.verifiedContentIds.size()) >= verificationLimit) return context;
        const qint64 sortKey = ordered->columnInt64(1);
        if (settling.isSettled && settling.isSettled(context, sortKey)) {
            context.settledPrefix = SearchSettledPrefix{.sortKeyAbove = sortKey};
            return context;
        }
    }
    if (isSearchCancelled(execution)) return cancelled;
    requireDone(status, *ordered, QStringLiteral("step prepareSearchContextFromFTSCandidates"));
    return context;
}

SearchPreparedContext ClipStore::prepareSearchContextByScanningContentTexts(
    const SearchQueryPlan& plan, const QSet<int>& preparedTextClauseIndexes, ClipSortMode sortMode,
    ClipFilterMode filterMode, int verificationLimit, SQLiteStatement* textLookupStatement,
    const SearchExecutionContext* execution, const PageSettling& settling,
    const std::function<bool(qint64 contentId)>& mayMatch) {
    const SearchPreparedContext cancelled = unverifiedContext(preparedTextClauseIndexes);
    if (isSearchCancelled(execution)) return cancelled;

    const std::optional<ResumePoint> resume = resumePointOf(settling.goesOnFrom);
    const std::string sql = scanSQL(sortMode, filterMode, resume.has_value());
    std::optional<SQLiteStatement> statement =
        prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare prepareSearchContextByScanningContentTexts");
    if (resume) statement->bindInt64(1, resume->sortKey);
    std::optional<SQLiteStatement> ownLookup;
    if (!textLookupStatement) {
        ownLookup = prepareContentTextLookupStatement();
        textLookupStatement = &*ownLookup;
    }
    StoredTextOpener opener(*encryptionManager_);

    const QList<QStringList> clauseTerms = composedTextTerms(plan);
    SearchPreparedContext context = startingContext(settling.goesOnFrom, preparedTextClauseIndexes);
    context.verifiedContentIds.reserve(static_cast<std::size_t>(std::min(verificationLimit, 64)));
    if (static_cast<qsizetype>(context.verifiedContentIds.size()) >= verificationLimit) return context;

    // A content's text in search form: the store-wide cache, else its stored
    // text, opened, put in search form and cached. None when it has no
    // stored text (a NULL or empty value counts as none).
    const auto textOf = [&](qint64 contentId) -> std::optional<QString> {
        if (std::optional<QString> cached = cachedNormalizedText(contentId)) return cached;
        SQLiteStatement& lookup = *textLookupStatement;
        lookup.resetAndClear();
        lookup.bindInt64(1, contentId);
        const int status = lookup.step();
        if (status != SQLITE_ROW) {
            // No text, or an interrupt that the walk's next look at the flag ends.
            if (status != SQLITE_INTERRUPT || !isSearchCancelled(execution))
                requireDone(status, lookup, QStringLiteral("step search content text lookup"));
            return std::nullopt;
        }
        const QByteArrayView stored(static_cast<const char*>(sqlite3_column_blob(lookup.handle(), 0)),
                                    sqlite3_column_bytes(lookup.handle(), 0));
        if (stored.isEmpty()) return std::nullopt;
        StoredSearchText opened = opener.open(stored);
        QString text = opened.text ? std::move(*opened.text) : QString();
        if (opened.cacheable) cacheNormalizedText(text, contentId, opened.ascii);
        return text;
    };

    // Contents of one sort key, verified in descending content id order once
    // the key changes. True when the limit is reached or the first page is settled.
    std::vector<qint64> group;
    qint64 groupKey = 0;
    bool stopped = false;
    const auto verifyGroup = [&] {
        std::sort(group.begin(), group.end(), std::greater<>());
        for (const qint64 contentId : group) {
            if (isSearchCancelled(execution)) {
                stopped = true;
                return true;
            }
            if (mayMatch && !mayMatch(contentId)) continue;
            const std::optional<QString> text = textOf(contentId);
            if (!text) continue;
            const QSet<int> matching = matchingPreparedTextClauseIndexes(clauseTerms, *text, preparedTextClauseIndexes);
            if (matching.isEmpty()) continue;
            context.verifiedContentIds.push_back(contentId);
            context.matchingTextClauseIndexesByContentId.insert(contentId, matching);
            if (static_cast<qsizetype>(context.verifiedContentIds.size()) >= verificationLimit) return true;
            if (settling.isSettled && settling.isSettled(context, groupKey)) {
                context.settledPrefix = SearchSettledPrefix{.sortKeyAbove = groupKey};
                return true;
            }
        }
        group.clear();
        return false;
    };

    int status = SQLITE_DONE;
    while (true) {
        if (isSearchCancelled(execution)) return cancelled;
        status = statement->step();
        if (status != SQLITE_ROW) break;
        const qint64 key = statement->columnInt64(scanSortKeyColumn);
        const qint64 contentId = statement->columnInt64(scanContentIdColumn);
        if (resume && resume->passed(key, contentId)) continue;
        if (!group.empty() && key != groupKey && verifyGroup()) return stopped ? cancelled : context;
        groupKey = key;
        group.push_back(contentId);
    }
    if (isSearchCancelled(execution)) return cancelled;
    requireDone(status, *statement, QStringLiteral("step prepareSearchContextByScanningContentTexts"));
    verifyGroup();
    return stopped ? cancelled : context;
}

// --- Texts ---

SQLiteStatement ClipStore::prepareContentTextLookupStatement() {
    return prepare(contentTextLookupSQL, ClipStoreErrorCode::prepare, "prepare search content text lookup");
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
    // A text that cannot be read fails the search: searched as empty, a match would go missing unseen.
    StoredSearchText stored{std::nullopt, false};
    if (textLookupStatement) {
        stored = fetchContentText(contentId, *textLookupStatement, execution);
    } else if (const std::optional<QString> raw = getContentTextImpl(contentId)) {
        stored.text = searchComparableText(*raw);
        stored.cacheable = true;
    }
    const QString text = stored.text.value_or(QString());
    textCache.insert(contentId, text);
    if (stored.text && stored.cacheable) cacheNormalizedText(text, contentId, stored.ascii);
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
            return searchTextContains(text, composedSearchText(term));
        });
        if (textsMatch) return true;
    }
    return false;
}

}  // namespace kavra
