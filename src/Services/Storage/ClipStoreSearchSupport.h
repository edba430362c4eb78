#pragma once

// Private to the store's search files: the cancellation hook on the
// connection, the form in which texts and terms are compared, and full-text
// query strings.

#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStoring.h"

#include <QByteArrayView>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

namespace kavra {

// False without an execution: such a search is never cancelled.
inline bool isSearchCancelled(const SearchExecutionContext* execution) { return execution && execution->isCancelled(); }

// Runs one search step (a page or a context) and says how it ended: a
// ClipStoreError becomes the failed outcome with that error, and a step
// whose execution was cancelled meanwhile ends cancelled, without rows.
template <typename Result, typename Body>
Result runSearchStep(const SearchExecutionContext* execution, Body&& body) {
    Result result;
    try {
        result = body();
    } catch (const ClipStoreError& error) {
        result = Result();
        result.outcome = SearchOutcome::failed;
        result.error = error;
    }
    // An interrupted statement fails because the search was cancelled.
    if (isSearchCancelled(execution)) {
        result = Result();
        result.outcome = SearchOutcome::cancelled;
    }
    return result;
}

// Whether rows, the first count rows after a cursor read under a stopped
// preparation's context, are those of the whole preparation: all count were
// found, and the last is newer than any row of a content left unverified.
inline bool settlesRows(const SearchSettledPrefix& prefix, const QList<ClipListItem>& rows, qsizetype count) {
    return rows.size() == count && rows.last().eventTime > prefix.sortKeyAbove;
}

// A search runs at most this many distinct alternatives and application
// terms: each alternative is a full-text look-up or a scan test, and each
// application term four LIKE tests nested in one SQL expression.
inline constexpr qsizetype maxSearchClauses = 64;
inline constexpr qsizetype maxSearchAppTerms = 64;

// The plan with repeated alternatives left out (the same terms in any order
// and number are one alternative; the first is kept), so that both steps of
// a search see the same clause positions. Throws code searchTooLarge, with a
// message for the user, when what is left exceeds the bounds above.
SearchQueryPlan compactSearchPlan(const SearchQueryPlan& plan);

// Virtual-machine instructions between two looks at the cancelled flag.
inline constexpr int searchProgressHandlerInterval = 500;

// While it lives, a statement on db is interrupted (SQLITE_INTERRUPT) once
// execution is cancelled. Does nothing without an execution or a connection.
// The handler is removed when the scope ends, so later work on the connection
// is never interrupted. Store queue only; not copyable.
class SearchProgressHandlerScope {
public:
    SearchProgressHandlerScope(sqlite3* db, const SearchExecutionContext* execution);
    ~SearchProgressHandlerScope();
    SearchProgressHandlerScope(const SearchProgressHandlerScope&) = delete;
    SearchProgressHandlerScope& operator=(const SearchProgressHandlerScope&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// A text or term as search compares it: normalizeForSearch, then composed
// (NFC). Both sides of every containment test are in this form.
QString searchComparableText(const QString& text);
// The same for a text that is normalized already (plan terms).
QString composedSearchText(const QString& normalized);

// An FTS5 string: the text between double quotes, each quote doubled. The
// trigram tokenizer matches it as a substring; nothing inside is syntax.
// A NUL character, which ends an FTS5 string, becomes a space, as it does in
// the indexed texts; the texts are verified with the real term.
QString ftsQuote(const QString& term);

// "[id,id,…]": a list of ids bound as one parameter and read with json_each.
QByteArray idsJSON(const std::vector<qint64>& ids);

// A stored text opened as search reads it: unsealed through the vault (the
// stored bytes when that fails), read as UTF-8 and put in search form.
// cacheable is false when the bytes could not be unsealed in encrypted mode,
// so that a text read while the vault is locked is never kept.
struct StoredSearchText {
    std::optional<QString> text;  // in search form; none for bytes that are not UTF-8
    bool cacheable = true;
    bool ascii = false;  // the text is ASCII: its UTF-8 byte count is its length
};
StoredSearchText openStoredSearchText(const QByteArray& stored, const EncryptionManaging& vault);

// UTF-8 bytes in search form (searchComparableText of their text); none when
// they are not UTF-8. ASCII, most texts, takes a short way with the same
// result, and sets *ascii where given.
std::optional<QString> searchFormOfUtf8(QByteArrayView bytes, bool* ascii = nullptr);

// openStoredSearchText for the many texts of one call: the vault's key is
// read for each text as decryptData reads it, but a box is opened through one
// cipher context kept while the key stays the same, instead of expanding the
// key anew for each. Store queue; not copyable.
class StoredTextOpener {
public:
    explicit StoredTextOpener(const EncryptionManaging& vault);
    ~StoredTextOpener();
    StoredTextOpener(const StoredTextOpener&) = delete;
    StoredTextOpener& operator=(const StoredTextOpener&) = delete;

    StoredSearchText open(QByteArrayView stored);

private:
    const EncryptionManaging& vault_;
    std::optional<SecureBytes> key_;  // the key opener_ holds
    std::unique_ptr<Crypto::AesGcmOpener> opener_;
};

}  // namespace kavra
