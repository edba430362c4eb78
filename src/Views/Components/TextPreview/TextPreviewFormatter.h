#pragma once

#include "Views/Components/TextPreview/StrictJson.h"
#include "Views/Components/TextPreview/TextPreviewLanguage.h"
#include "Views/Components/TextPreview/WellFormedXml.h"

#include <QString>

#include <variant>

namespace kavra {

// Why Format failed: the language has no formatter, the text has no UTF-8
// form, it does not parse as the language asked for, or its formatted form
// would pass kMaxFormattedLength.
struct TextPreviewFormatterError {
    enum class Kind { unsupportedLanguage, invalidUTF8, json, xml, tooLarge };

    Kind kind = Kind::unsupportedLanguage;
    TextPreviewLanguage language = TextPreviewLanguage::plainText;  // for unsupportedLanguage
    JsonSyntaxError jsonError;                                      // for json
    XmlSyntaxError xmlError;                                        // for xml

    static TextPreviewFormatterError unsupportedLanguage(TextPreviewLanguage language);
    static TextPreviewFormatterError invalidUTF8();
    static TextPreviewFormatterError tooLarge(TextPreviewLanguage language);

    // The user message, through the display-language catalog: "This text isn’t
    // valid UTF-8.", "Formatting isn’t available for YAML." (the language's
    // display name looked up first), the parse error's description, or "The
    // formatted text would be too large to show." Any thread.
    QString errorDescription() const;
};

using TextPreviewFormatResult = std::variant<QString, TextPreviewFormatterError>;

// Pretty-printing for the Format action. Pure and reentrant; any thread (the
// text preview calls it on a worker). On failure the caller keeps its text.
class TextPreviewFormatter {
public:
    TextPreviewFormatter() = delete;

    // json and xml go to their formatter; any other language fails with
    // unsupportedLanguage.
    static TextPreviewFormatResult format(const QString& text, TextPreviewLanguage language);

    // invalidUTF8 when text holds a lone surrogate, else prettyPrintJson's
    // result or its syntax error.
    static TextPreviewFormatResult formatJSON(const QString& text);

    // prettyPrintXml's result or its syntax error; never invalidUTF8.
    static TextPreviewFormatResult formatXML(const QString& text);
};

// Whether text converts to UTF-8 without loss (holds no lone surrogate).
bool hasUtf8Form(QStringView text);

}  // namespace kavra
