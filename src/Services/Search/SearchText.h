#pragma once

// How the search sees text: user-perceived characters (extended grapheme
// clusters), the blanks that separate tokens, trimming, and UTF-16 ranges.
// Pure functions; thread-safe.

#include <QString>
#include <QStringView>

#include <vector>

namespace kavra {

// A range of UTF-16 code units (QString indices) in a text.
struct SearchTextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const SearchTextRange&, const SearchTextRange&) = default;
};

// True when the character's first code point has the Unicode White_Space
// property (space, tab, line breaks, no-break space, U+3000 …; not U+200B).
bool isSearchWhitespace(QStringView character);

// Removes, at both ends only, the code points of category Zs, U+0009 to
// U+000D, U+0085, U+2028 and U+2029.
QString trimForSearch(const QString& text);

// True when term occurs in text, code unit for code unit (as
// QStringView::contains, case-sensitively): the verification of every
// content a search proposes, over texts and terms already in search form.
// An empty term occurs in every text.
bool searchTextContains(QStringView text, QStringView term);

// The number of user-perceived characters.
qsizetype searchCharacterCount(const QString& text);

// A text split into user-perceived characters, addressed by character index.
// Keeps its own (implicitly shared) copy of the text.
class SearchCharacters {
public:
    explicit SearchCharacters(const QString& text);

    const QString& text() const { return text_; }
    qsizetype count() const { return static_cast<qsizetype>(bounds_.size()) - 1; }
    // UTF-16 offset where character `index` starts; count() gives text().size().
    qsizetype offset(qsizetype index) const { return bounds_[static_cast<size_t>(index)]; }
    QStringView at(qsizetype index) const { return slice(index, index + 1); }
    // Characters [from, to) as one view.
    QStringView slice(qsizetype from, qsizetype to) const;
    bool isWhitespace(qsizetype index) const { return isSearchWhitespace(at(index)); }
    // True when the character is exactly `c` (a quote with an accent on it is not a quote).
    bool is(qsizetype index, char16_t c) const;

private:
    QString text_;
    std::vector<qsizetype> bounds_;
};

}  // namespace kavra
