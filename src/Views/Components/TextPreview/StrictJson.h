#pragma once

#include "Views/Components/TextPreview/FormatLimits.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace kavra {

// The one JSON reader of the text preview, shared by detection and Format so
// that a text detected as JSON always formats. RFC 8259, strictly: the top
// level is an object or an array; no comments, trailing commas, NaN, leading
// zeros, unescaped control characters, lone surrogates (escaped or not).
// Iterative; nesting deeper than kMaxJsonDepth is an error. Pure and
// reentrant; any thread.

inline constexpr int kMaxJsonDepth = 512;

enum class JsonProblem {
    unexpectedEnd,
    unexpectedCharacter,
    notObjectOrArray,
    controlCharacter,
    invalidEscape,
    loneSurrogate,
    invalidNumber,
    tooDeep,
};

// Where and why a text is not JSON. Lines and columns count from 1; a column
// counts characters (code points), and CR, LF and CR LF end a line.
struct JsonSyntaxError {
    JsonProblem problem = JsonProblem::unexpectedCharacter;
    qsizetype line = 1;
    qsizetype column = 1;
    friend bool operator==(const JsonSyntaxError&, const JsonSyntaxError&) = default;
};

// The user message ("Invalid JSON at line 3, column 7: unexpected character."),
// through the display-language catalog.
QString describe(const JsonSyntaxError& error);

// None when text is one JSON object or array, else where it fails.
std::optional<JsonSyntaxError> checkJson(QStringView text);

// text pretty-printed: 4-space indentation, one member or element per line,
// "key": value, {} and [] when empty; object keys sorted at every level by
// their decoded value in UTF-16 code-unit order, duplicates all kept in input
// order; every string and number written exactly as it stands in the input.
// Formatting the result again gives it back unchanged. FormattedTooLarge when
// the result would pass kMaxFormattedLength.
std::variant<QString, JsonSyntaxError, FormattedTooLarge> prettyPrintJson(QStringView text);

}  // namespace kavra
