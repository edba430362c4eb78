/*
 * Pins down how JSON and XML text is laid out for the preview, and which texts are refused with
 * which error. A format call returns either the new text or an error; the helpers formatted() and
 * failure() unwrap the side a test expects and record a test failure for the other. Layout tests
 * usually format their own expected text again, since formatting twice must change nothing.
 * Several tests also ask the language detector about the same text, so that the two agree on what
 * counts as JSON or XML.
 */
#include "Views/Components/TextPreview/TextPreviewFormatter.h"

#include "Models/DisplayLanguageScope.h"
#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using Kind = TextPreviewFormatterError::Kind;

// An error is recorded without stopping the test, and the empty string returned makes the caller's
// comparison fail as well.
QString formatted(const TextPreviewFormatResult& result) {
    if (const auto* error = std::get_if<TextPreviewFormatterError>(&result)) {
        ADD_FAILURE() << "format failed: " << error->errorDescription().toStdString();
        return {};
    }
    return std::get<QString>(result);
}

// The counterpart of formatted(). The error returned at the end only satisfies the return type, as
// the failure is already recorded; the output is cut to 200 characters to keep the log short.
TextPreviewFormatterError failure(const TextPreviewFormatResult& result) {
    if (const auto* error = std::get_if<TextPreviewFormatterError>(&result)) return *error;
    ADD_FAILURE() << "formatted: " << std::get<QString>(result).left(200).toStdString();
    return TextPreviewFormatterError::invalidUTF8();
}

QString json(const QString& text) { return formatted(TextPreviewFormatter::formatJSON(text)); }
QString xml(const QString& text) { return formatted(TextPreviewFormatter::formatXML(text)); }

TEST(TextPreviewFormatterJson, SortsKeysAtEveryLevelKeepsDuplicatesAndIsIdempotent) {
    const QString input =
        QStringLiteral(R"({"b":1,"a":{"d":[],"c":{}, "\u0041": [1,{"z":0,"y":1}]},"b":2,"é":0,"\u00e9":1})");
    const QString expected = QStringLiteral(R"({
    "a": {
        "\u0041": [
            1,
            {
                "y": 1,
                "z": 0
            }
        ],
        "c": {},
        "d": []
    },
    "b": 1,
    "b": 2,
    "é": 0,
    "\u00e9": 1
})");
    EXPECT_EQ(json(input), expected);
    EXPECT_EQ(json(expected), expected);
    // Empty containers stay on one line and lose their inner blanks.
    EXPECT_EQ(json(QStringLiteral(" [ ] ")), QStringLiteral("[]"));
}

TEST(TextPreviewFormatterJson, KeysSortByUtf16CodeUnits) {
    // U+FF21 sorts after U+1F600 (a surrogate pair, D83D DE00) by code unit, not by code point.
    EXPECT_EQ(json(QStringLiteral("{\"\uFF21\":1,\"\U0001F600\":2}")),
              QStringLiteral("{\n    \"\U0001F600\": 2,\n    \"\uFF21\": 1\n}"));
}

TEST(TextPreviewFormatterJson, LiteralsAreWrittenAsTheyStand) {
    // Numbers must not pass through a double: the 24-digit integer would lose digits, 1e400 would
    // overflow and 1.0 could lose its fraction. Escapes are kept too, so \/ is not shortened to /.
    const QString input =
        QStringLiteral(R"([123456789012345678901234,1.0,-0,1e400,2E-7,"a\u00e9\n\/\"",true,false,null])");
    EXPECT_EQ(json(input), QStringLiteral(R"([
    123456789012345678901234,
    1.0,
    -0,
    1e400,
    2E-7,
    "a\u00e9\n\/\"",
    true,
    false,
    null
])"));
}

TEST(TextPreviewFormatterJson, RefusesWhatIsNotStrictJsonWithLineAndColumn) {
    // One refused text with the expected problem and its position, where line and column both
    // count from 1.
    struct Bad {
        const char16_t* text;
        JsonProblem problem;
        qsizetype line;
        qsizetype column;
    };
    const Bad cases[] = {
        {u"\"x\"", JsonProblem::notObjectOrArray, 1, 1},
        {u" 1", JsonProblem::notObjectOrArray, 1, 2},
        {u"", JsonProblem::unexpectedEnd, 1, 1},
        {u"{\n  \"a\": tru\n}", JsonProblem::unexpectedCharacter, 2, 8},
        {u"[1,]", JsonProblem::unexpectedCharacter, 1, 4},
        {u"{\"a\":1,}", JsonProblem::unexpectedCharacter, 1, 8},
        {u"[1] // note", JsonProblem::unexpectedCharacter, 1, 5},
        {u"[NaN]", JsonProblem::unexpectedCharacter, 1, 2},
        {u"[01]", JsonProblem::invalidNumber, 1, 3},
        {u"[1.]", JsonProblem::invalidNumber, 1, 4},
        {u"[-]", JsonProblem::invalidNumber, 1, 3},
        {u"[\"a\tb\"]", JsonProblem::controlCharacter, 1, 4},
        {u"[\"\\x\"]", JsonProblem::invalidEscape, 1, 4},
        {u"[\"\\ud800\"]", JsonProblem::loneSurrogate, 1, 3},
        {u"[\"\\udc00\\ud800\"]", JsonProblem::loneSurrogate, 1, 3},
        {u"[\"\\ud800\\u0041\"]", JsonProblem::loneSurrogate, 1, 3},
        {u"\r\n\r[\"\U0001F600\" x]", JsonProblem::unexpectedCharacter, 3, 6},
        {u"[1", JsonProblem::unexpectedEnd, 1, 3},
        {u"{\"a\" 1}", JsonProblem::unexpectedCharacter, 1, 6},
        {u"[1] [2]", JsonProblem::unexpectedCharacter, 1, 5},
    };
    for (const Bad& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const TextPreviewFormatterError error = failure(TextPreviewFormatter::formatJSON(text));
        ASSERT_EQ(error.kind, Kind::json);
        EXPECT_EQ(error.jsonError, (JsonSyntaxError{c.problem, c.line, c.column}));
        // The detector has to be as strict as the formatter, or it would label a text JSON that
        // then can't be formatted.
        EXPECT_EQ(TextPreviewLanguageDetector::detect(text) == TextPreviewLanguage::json, false);
    }
    EXPECT_EQ(failure(TextPreviewFormatter::formatJSON(QStringLiteral("{\n  \"a\": tru\n}"))).errorDescription(),
              QStringLiteral("Invalid JSON at line 2, column 8: unexpected character."));
}

TEST(TextPreviewFormatterJson, NestingIsBoundedWithoutRecursion) {
    // At this depth a parser that calls itself for each bracket could exhaust the stack, so the
    // answer has to be an ordinary error.
    const QString deep = QStringLiteral("[").repeated(100'000) + QStringLiteral("]").repeated(100'000);
    EXPECT_EQ(failure(TextPreviewFormatter::formatJSON(deep)).jsonError.problem, JsonProblem::tooDeep);
    const QString limit = QStringLiteral("[").repeated(kMaxJsonDepth) + QStringLiteral("]").repeated(kMaxJsonDepth);
    // checkJson gives a false value when it finds no problem. Exactly kMaxJsonDepth levels pass,
    // and one more pair of brackets is refused.
    EXPECT_FALSE(checkJson(limit));
    EXPECT_TRUE(checkJson(QStringLiteral("[") + limit + QStringLiteral("]")));
}

// Each value gets its own line behind 500 × 4 = 2,000 spaces, and 20,001 such lines make the 40
// million. The depth of 500 has to stay within kMaxJsonDepth, or the text would fail for its
// nesting and not for its size.
TEST(TextPreviewFormatterJson, OutputPastTheBoundIsRefused) {
    // 20,000 values 500 levels deep: 40 M characters of indentation from 50 kB.
    const QString text = QStringLiteral("[").repeated(500) + QStringLiteral("0,").repeated(20'000) +
                         QStringLiteral("0") + QStringLiteral("]").repeated(500);
    EXPECT_EQ(failure(TextPreviewFormatter::formatJSON(text)).kind, Kind::tooLarge);
}

TEST(TextPreviewFormatter, ErrorMessages) {
    QString lone = QStringLiteral("{\"a\": \"x\"}");
    lone[7] = QChar(0xD800);
    EXPECT_EQ(failure(TextPreviewFormatter::formatJSON(lone)).errorDescription(),
              QStringLiteral("This text isn’t valid UTF-8."));
    EXPECT_EQ(
        failure(TextPreviewFormatter::format(QStringLiteral("a: 1"), TextPreviewLanguage::yaml)).errorDescription(),
        QStringLiteral("Formatting isn’t available for YAML."));
    for (const TextPreviewLanguage language : allTextPreviewLanguages) {
        // Every language is passed to format(), but only those without a formatter are checked
        // further; "[1]" is not XML, so a failure there is expected.
        const TextPreviewFormatResult result = TextPreviewFormatter::format(QStringLiteral("[1]"), language);
        if (supportsFormatting(language)) continue;
        const TextPreviewFormatterError error = failure(result);
        EXPECT_EQ(error.kind, Kind::unsupportedLanguage);
        EXPECT_EQ(error.language, language);
    }
    // Automatic is refused like any unsupported language: format() does not detect one itself, so
    // the caller has to pass a concrete language.
    EXPECT_EQ(failure(TextPreviewFormatter::format({}, TextPreviewLanguage::automatic)).errorDescription(),
              QStringLiteral("Formatting isn’t available for Auto."));
    EXPECT_EQ(formatted(TextPreviewFormatter::format(QStringLiteral("[1]"), TextPreviewLanguage::json)),
              QStringLiteral("[\n    1\n]"));
    EXPECT_EQ(formatted(TextPreviewFormatter::format(QStringLiteral("<a><b/></a>"), TextPreviewLanguage::xml)),
              QStringLiteral("<a>\n    <b/>\n</a>"));
}

TEST(TextPreviewFormatter, MessagesFollowTheDisplayLanguage) {
    test::DisplayLanguageScope japanese(AppLanguage::japanese);
    EXPECT_EQ(failure(TextPreviewFormatter::format({}, TextPreviewLanguage::plainText)).errorDescription(),
              QString::fromUtf8("プレーンテキストは整形できません。"));
    EXPECT_EQ(failure(TextPreviewFormatter::formatJSON(QStringLiteral("[1,]"))).errorDescription(),
              QString::fromUtf8("JSON が無効です（1 行目、4 列目）：予期しない文字です。"));
}

TEST(TextPreviewFormatterXml, ReindentsElementOnlyContentAndKeepsEveryTokenAsWritten) {
    // Blanks are replaced only where an element holds nothing but elements, comments or processing
    // instructions, as in <r>, <a> and <f>. Text or CDATA makes the content significant, so <c>
    // stays untouched down to its double space. <e> holds only blanks and no child, so they are
    // kept as its content. Quotes, the spaces around = and entity references are copied and not
    // normalised.
    const QString input = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE r [<!ENTITY e \"entity text\">]>\n"
        "<!-- head --><r z='1' a=\"2\" m = '3'>  <a x='&e;&#65;&amp;'>\n\n<b/><?pi data?></a>"
        "<c>mixed &e; text <i>kept</i>  as is</c><d><![CDATA[<raw>]]></d><e>  </e>"
        "<f><!--only--></f></r>\n");
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE r [<!ENTITY e \"entity text\">]>\n"
        "<!-- head -->\n"
        "<r z='1' a=\"2\" m = '3'>\n"
        "    <a x='&e;&#65;&amp;'>\n"
        "        <b/>\n"
        "        <?pi data?>\n"
        "    </a>\n"
        "    <c>mixed &e; text <i>kept</i>  as is</c>\n"
        "    <d><![CDATA[<raw>]]></d>\n"
        "    <e>  </e>\n"
        "    <f>\n"
        "        <!--only-->\n"
        "    </f>\n"
        "</r>");
    EXPECT_EQ(xml(input), expected);
    EXPECT_EQ(xml(expected), expected);
    EXPECT_EQ(TextPreviewLanguageDetector::detect(input), TextPreviewLanguage::xml);
}

TEST(TextPreviewFormatterXml, NamespacedDocument) {
    // Prefixes and the xmlns attribute stay as written, and <p:d> stays on one line because it
    // holds text.
    const QString input = QStringLiteral("<a xmlns:p=\"urn:x\"><p:b p:c=\"1\"/>\n  <p:d>t</p:d></a>");
    const QString expected = QStringLiteral("<a xmlns:p=\"urn:x\">\n    <p:b p:c=\"1\"/>\n    <p:d>t</p:d>\n</a>");
    EXPECT_EQ(xml(input), expected);
    EXPECT_EQ(xml(expected), expected);
}

// The reader takes long texts in slices; tokens and surrogate pairs that cross
// a slice's end come out whole.
TEST(TextPreviewFormatterXml, LongDocumentsComeOutWhole) {
    // Each pass makes the opening tag one character longer, which moves everything behind it. A
    // slice's end then falls at another place in the tokens, such as between the two halves of
    // U+1F600.
    for (int shift = 0; shift < 3; ++shift) {
        QString input = QStringLiteral("<items pad='%1'>").arg(QString(shift, u'x'));
        QString expected = input;
        for (int i = 0; i < 2000; ++i) {
            input += QStringLiteral("\n  <item n='%1'><name>\U0001F600 &amp; %1</name>  <!-- c --><v/></item>").arg(i);
            expected += QStringLiteral(
                            "\n    <item n='%1'>\n        <name>\U0001F600 &amp; %1</name>\n"
                            "        <!-- c -->\n        <v/>\n    </item>")
                            .arg(i);
        }
        input += QStringLiteral("\n</items>");
        expected += QStringLiteral("\n</items>");
        // Guards the test itself: if the loop were shortened, the document might no longer be long
        // enough to be read in several slices.
        ASSERT_GT(input.size(), 128 * 1024);
        EXPECT_EQ(xml(input), expected);
        EXPECT_EQ(xml(expected), expected);
        // The 9 characters are the line break and the 8 of the closing tag, so every item is
        // complete and only the root is left open.
        EXPECT_EQ(failure(TextPreviewFormatter::formatXML(input.chopped(9))).kind, Kind::xml);  // "</items>" cut
    }
}

TEST(TextPreviewFormatterXml, RefusesDocumentsThatAreNotWellFormed) {
    // The rows are a wrong closing tag, an unclosed element, empty input, a second root, a
    // repeated attribute, an undeclared prefix and an undeclared entity. Only the start of each
    // message is compared, so the reader's own wording may differ.
    for (const char* text :
         {"<a><b></a>", "<a>", "", "<a/><b/>", "<a x='1' x='2'/>", "<p:a/>", "<a>&undeclared;</a>"}) {
        const TextPreviewFormatterError error = failure(TextPreviewFormatter::formatXML(QString::fromUtf8(text)));
        EXPECT_EQ(error.kind, Kind::xml) << text;
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("Invalid XML at line "))) << text;
    }
}

TEST(TextPreviewFormatterXml, NeverReadsExternalEntities) {
    test::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/secret.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SCRATCH-FILE-CONTENT");
    // Closing flushes the content to disk. Without it the file could still be empty, and the check
    // below would pass for the wrong reason.
    file.close();
    const QString document =
        QStringLiteral("<!DOCTYPE r [<!ENTITY s SYSTEM \"file://%1\">]><r><a>&s;</a><b/></r>").arg(path);
    const TextPreviewFormatResult result = TextPreviewFormatter::formatXML(document);
    // Either outcome is accepted, formatted or refused; what counts is that the file's content
    // appears neither in the output nor in the error message.
    const QString shown = std::holds_alternative<QString>(result)
                              ? std::get<QString>(result)
                              : std::get<TextPreviewFormatterError>(result).errorDescription();
    EXPECT_FALSE(shown.contains(QStringLiteral("SCRATCH-FILE-CONTENT")));
    EXPECT_NE(TextPreviewLanguageDetector::detect(document), TextPreviewLanguage::plainText);
}

TEST(TextPreviewFormatterXml, RefusesEntityBombsBeforeExpandingThem) {
    QString laughs = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n");
    // Each entity holds ten references to the one before it, so &lol9; stands for 10^9 copies of
    // "lol", or 3 billion characters, from a very short document.
    for (int i = 1; i <= 9; ++i) {
        laughs += QStringLiteral("<!ENTITY lol%1 \"").arg(i);
        for (int j = 0; j < 10; ++j) laughs += i == 1 ? QStringLiteral("&lol;") : QStringLiteral("&lol%1;").arg(i - 1);
        laughs += QStringLiteral("\">\n");
    }
    laughs += QStringLiteral("]>\n<lolz>&lol9;</lolz>");

    // One 4,000-character entity referenced 300 times: 1.2 M characters.
    const QString quadratic = QStringLiteral("<!DOCTYPE r [<!ENTITY a \"") + QString(4000, u'x') +
                              QStringLiteral("\">]><r>") + QStringLiteral("&a;").repeated(300) + QStringLiteral("</r>");
    // A cycle.
    const QString cycle = QStringLiteral("<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>");
    for (const QString& bomb : {laughs, quadratic, cycle}) {
        const TextPreviewFormatterError error = failure(TextPreviewFormatter::formatXML(bomb));
        EXPECT_EQ(error.kind, Kind::xml);
        // checkXml has to refuse these too, since it can be called without the formatter.
        EXPECT_FALSE(checkXml(bomb) == std::nullopt);
    }
    // There is no nesting here, so a limit on entity depth alone would miss it; the total expanded
    // size has to be counted.
    EXPECT_TRUE(failure(TextPreviewFormatter::formatXML(quadratic))
                    .errorDescription()
                    .contains(QStringLiteral("its entities would expand it past the allowed size")));
    // Within the bound, entities are fine.
    const QString modest = QStringLiteral("<!DOCTYPE r [<!ENTITY a \"") + QString(4000, u'x') +
                           QStringLiteral("\">]><r><x>") + QStringLiteral("&a;").repeated(100) +
                           QStringLiteral("</x><y/></r>");
    // 100 references to 4,000 characters make 400,000, which is allowed, so the bound lies between
    // that and the 1.2 million refused above. A refusal would make xml() return an empty string
    // and fail this check.
    EXPECT_TRUE(xml(modest).startsWith(QStringLiteral("<!DOCTYPE r")));
}

TEST(TextPreviewFormatterXml, DeepNestingGivesAnAnswerWithoutCrashing) {
    const QString deep = QStringLiteral("<a>").repeated(200'000) + QStringLiteral("</a>").repeated(200'000);
    const TextPreviewFormatResult result = TextPreviewFormatter::formatXML(deep);
    if (const auto* error = std::get_if<TextPreviewFormatterError>(&result)) {
        // The nesting may be accepted or refused, but the text is plain ASCII, so an encoding
        // error would be wrong.
        EXPECT_NE(error->kind, Kind::invalidUTF8);
    }
    EXPECT_EQ(TextPreviewLanguageDetector::detect(deep), TextPreviewLanguage::xml);
}

}  // namespace
}  // namespace kavra
