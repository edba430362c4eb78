#include "Services/Search/SearchText.h"

#include "Platform/Graphemes.h"

#include <unicode/uchar.h>

namespace kavra {

bool isSearchWhitespace(QStringView character) {
    if (character.isEmpty()) return false;
    char32_t first = character.at(0).unicode();
    if (QChar::isHighSurrogate(first) && character.size() > 1 && character.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(character.at(0), character.at(1));
    return u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_WHITE_SPACE);
}

// QChar::isSpace is exactly Zs, Zl, Zp, U+0009..U+000D and U+0085, all in the BMP.
QString trimForSearch(const QString& text) { return text.trimmed(); }

qsizetype searchCharacterCount(const QString& text) { return graphemeCount(text); }

SearchCharacters::SearchCharacters(const QString& text) : text_(text), bounds_(graphemeBoundaries(text)) {}

QStringView SearchCharacters::slice(qsizetype from, qsizetype to) const {
    const qsizetype start = offset(from);
    return QStringView(text_.constData() + start, offset(to) - start);
}

bool SearchCharacters::is(qsizetype index, char16_t c) const {
    const qsizetype start = offset(index);
    return offset(index + 1) - start == 1 && text_.at(start) == QChar(c);
}

}  // namespace kavra
