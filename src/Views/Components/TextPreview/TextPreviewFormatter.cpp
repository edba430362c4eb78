/*
 * Routes a Format request to the JSON or XML printer and folds each outcome into one result: the
 * formatted text or a TextPreviewFormatterError. The error's kind says which of its other fields
 * has meaning, and errorDescription relies on that to build the message. Nothing is kept between
 * calls.
 */
#include "Views/Components/TextPreview/TextPreviewFormatter.h"

#include "Models/LanguageManager.h"

namespace kavra {

// The syntax errors are left at their defaults; only json and xml errors fill them.
TextPreviewFormatterError TextPreviewFormatterError::unsupportedLanguage(TextPreviewLanguage language) {
    return {.kind = Kind::unsupportedLanguage, .language = language, .jsonError = {}, .xmlError = {}};
}

TextPreviewFormatterError TextPreviewFormatterError::invalidUTF8() {
    return {.kind = Kind::invalidUTF8, .language = TextPreviewLanguage::plainText, .jsonError = {}, .xmlError = {}};
}

// The language is recorded for the caller; the message does not mention it.
TextPreviewFormatterError TextPreviewFormatterError::tooLarge(TextPreviewLanguage language) {
    return {.kind = Kind::tooLarge, .language = language, .jsonError = {}, .xmlError = {}};
}

// Reads only the field that belongs to kind. The language name is translated first and then
// inserted into the translated sentence.
QString TextPreviewFormatterError::errorDescription() const {
    switch (kind) {
        case Kind::unsupportedLanguage:
            return localized(QStringLiteral("Formatting isn’t available for %@."), {localized(displayName(language))});
        case Kind::invalidUTF8: return localized(QStringLiteral("This text isn’t valid UTF-8."));
        case Kind::json: return describe(jsonError);
        case Kind::xml: return describe(xmlError);
        case Kind::tooLarge: return localized(QStringLiteral("The formatted text would be too large to show."));
    }
    return {};
}

// A high surrogate directly followed by a low one is stepped over as a pair; any other surrogate
// fails. So D83D DE00 passes, while D83D alone or DE00 first does not. Empty text passes.
bool hasUtf8Form(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return false;
        }
    }
    return true;
}

TextPreviewFormatResult TextPreviewFormatter::format(const QString& text, TextPreviewLanguage language) {
    switch (language) {
        case TextPreviewLanguage::json: return formatJSON(text);
        case TextPreviewLanguage::xml: return formatXML(text);
        // Includes automatic: nothing is detected here, so the caller must pass a concrete
        // language.
        default: return TextPreviewFormatterError::unsupportedLanguage(language);
    }
}

TextPreviewFormatResult TextPreviewFormatter::formatJSON(const QString& text) {
    if (!hasUtf8Form(text)) return TextPreviewFormatterError::invalidUTF8();
    std::variant<QString, JsonSyntaxError, FormattedTooLarge> printed = prettyPrintJson(text);
    if (auto* error = std::get_if<JsonSyntaxError>(&printed))
        return TextPreviewFormatterError{.kind = TextPreviewFormatterError::Kind::json,
                                         .language = TextPreviewLanguage::json,
                                         .jsonError = *error,
                                         .xmlError = {}};
    if (std::holds_alternative<FormattedTooLarge>(printed))
        return TextPreviewFormatterError::tooLarge(TextPreviewLanguage::json);
    // Only the string is left at this point, so std::get cannot throw; the move avoids copying a
    // large text.
    return std::get<QString>(std::move(printed));
}

// Follows the same steps as formatJSON but without the surrogate check, leaving the text entirely
// to prettyPrintXml.
TextPreviewFormatResult TextPreviewFormatter::formatXML(const QString& text) {
    std::variant<QString, XmlSyntaxError, FormattedTooLarge> printed = prettyPrintXml(text);
    if (auto* error = std::get_if<XmlSyntaxError>(&printed))
        return TextPreviewFormatterError{.kind = TextPreviewFormatterError::Kind::xml,
                                         .language = TextPreviewLanguage::xml,
                                         .jsonError = {},
                                         .xmlError = *error};
    if (std::holds_alternative<FormattedTooLarge>(printed))
        return TextPreviewFormatterError::tooLarge(TextPreviewLanguage::xml);
    return std::get<QString>(std::move(printed));
}

}  // namespace kavra
