#pragma once

#include "Views/Components/TextPreview/FormatLimits.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace kavra {

// The XML reading of the text preview, shared by detection and Format:
// well-formedness by QXmlStreamReader, which never opens a file or the
// network (external DTDs and entities are not loaded) and stops the
// billion-laughs document at its expansion limit. That limit is per entity, so
// a document whose internal subset declares general entities that would
// expand it past max(4 × its length, 1 MiB) characters is refused before its
// content is read. Pure and reentrant; any thread.

struct XmlSyntaxError {
    QString reason;  // the reader's own description, or ours for the expansion bound
    qsizetype line = 0;
    qsizetype column = 0;
};

// The user message ("Invalid XML at line 2, column 5: …"), through the catalog.
QString describe(const XmlSyntaxError& error);

// None when text is a well-formed document within the expansion bound.
std::optional<XmlSyntaxError> checkXml(QStringView text);

// text re-indented: element-only content gets one child per line, 4 spaces a
// level; every token is written from its own source text, so references,
// quote styles, attribute order, CDATA, comments, processing instructions, the
// declaration and the doctype come out as written. An element with text that
// is not white space (mixed content), or with no child element, comment or
// processing instruction, is written exactly as it stands. Only white space
// between elements changes; formatting the result again gives it back unchanged.
// FormattedTooLarge when the result would pass kMaxFormattedLength.
std::variant<QString, XmlSyntaxError, FormattedTooLarge> prettyPrintXml(QStringView text);

}  // namespace kavra
