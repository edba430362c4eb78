// Applications of the stored history suggested while an application filter is
// typed, most recently used first.
#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchText.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/ClipStoreSearchSupport.h"
#include "Services/Storage/SQLiteStatement.h"

#include <string>

namespace kavra {
namespace {

// Turns a typed application filter into one SQLite query over apps and returns its rows as
// suggestions. The work runs on the store's queue, where the filter is normalized, split into
// words and matched by one of three statements: for no words, for short words only, or for at
// least one word long enough for the full-text index. Each statement's placeholders must agree in
// number and order with the binds that follow.
constexpr qsizetype minimumFullTextWordLength = 3;

constexpr const char* recentAppsSQL =
    "SELECT app_name, bundle_id\n"
    "FROM apps\n"
    "ORDER BY last_used DESC\n"
    "LIMIT ?;";

// The filter's words, split at whitespace characters, empty pieces dropped.
QStringList filterWords(const QString& normalizedFilter) {
    QStringList words;
    const SearchCharacters characters(normalizedFilter);
    qsizetype wordStart = 0;
    // Runs one step past the last character so that the final word is closed like the others: for
    // "a  b", index 1 gives "a", index 2 gives nothing because wordStart is already 2, and index
    // 4, the count, gives "b".
    for (qsizetype index = 0; index <= characters.count(); ++index) {
        if (index < characters.count() && !characters.isWhitespace(index)) continue;
        if (index > wordStart) words.append(characters.slice(wordStart, index).toString());
        wordStart = index + 1;
    }
    return words;
}

std::string wordCondition(qsizetype wordCount) {
    std::string condition;
    for (qsizetype word = 0; word < wordCount; ++word) {
        if (word > 0) condition += " AND ";
        condition += "instr(search_text, ?) > 0";
    }
    return condition;
}

}  // namespace

QList<SearchAppSuggestion> ClipStore::fetchSearchAppSuggestions(const QString& filter, int limit) {
    return onQueue([&] { return fetchSearchAppSuggestionsImpl(filter, limit); });
}

QList<SearchAppSuggestion> ClipStore::fetchSearchAppSuggestionsImpl(const QString& filter, int limit) {
    // SQLite takes a negative LIMIT as no limit at all, so such values must not reach the
    // statement.
    if (limit < 1) return {};
    const QString normalized = normalizeForSearch(trimForSearch(filter));
    const QStringList words = filterWords(normalized);

    // Words long enough for the trigram index narrow the applications first;
    // each reaches FTS5 only as a quoted string.
    QStringList fullTextWords;
    for (const QString& word : words)
        if (searchCharacterCount(word) >= minimumFullTextWordLength) fullTextWords.append(ftsQuote(word));

    std::string sql;
    if (normalized.isEmpty() || words.isEmpty()) {
        sql = recentAppsSQL;
    } else if (fullTextWords.isEmpty()) {
        sql = "SELECT app_name, bundle_id\nFROM apps\nWHERE " + wordCondition(words.size()) +
              "\nORDER BY last_used DESC\nLIMIT ?;";
    } else {
        // Every word is tested again with instr, because words under three characters are not part
        // of the MATCH.
        sql =
            "WITH matched_apps AS (\n    SELECT DISTINCT app_key\n    FROM app_fts\n    WHERE app_fts MATCH ?\n)\n"
            "SELECT app_name, bundle_id\nFROM apps\nWHERE app_key IN (SELECT app_key FROM matched_apps)\n  AND " +
            wordCondition(words.size()) + "\nORDER BY last_used DESC\nLIMIT ?;";
    }

    SQLiteStatement statement = prepare(sql.c_str(), ClipStoreErrorCode::prepare, "prepare fetchSearchAppSuggestions");
    // For "go chrome", parameter 1 is the quoted "chrome", 2 and 3 are both words and 4 is the
    // limit; without words the limit is parameter 1.
    int index = 1;
    if (!normalized.isEmpty() && !words.isEmpty()) {
        if (!fullTextWords.isEmpty()) statement.bindText(index++, fullTextWords.join(QStringLiteral(" AND ")));
        for (const QString& word : words) statement.bindText(index++, word);
    }
    statement.bindInt(index, limit);

    QList<SearchAppSuggestion> suggestions;
    int status = SQLITE_DONE;
    while ((status = statement.step()) == SQLITE_ROW) {
        // LIMIT has already counted this row, so the list can come out shorter than limit.
        if (statement.isNull(0)) continue;
        suggestions.append(SearchAppSuggestion{statement.columnText(0), statement.columnOptionalText(1)});
    }
    // Any status but SQLITE_ROW ends the loop, so a failed step is told from the end of the rows
    // only here.
    requireDone(status, statement, QStringLiteral("step fetchSearchAppSuggestions"));
    return suggestions;
}

}  // namespace kavra
