// Times the text preview's language detection and formatting; one figure per
// line ("name value unit"). Run a Release build without sanitizers.
//   detect_256k.<language>  p95 over the runs, a 256 KiB sample of each language and of prose
//   detect_8m               an 8 MiB log
//   detect_adversarial.<c>  each hostile text
//   format_json_8m, format_xml_8m; check_json_8m, check_xml_8m (the parse rules alone)
//   xml_bombs.<bomb>        time of detection and Format, and peak RSS over the baseline
//   detect_highlight_256k.<language>  p95 of the preview's worker job: detection and colouring
//   highlight_adversarial.<c>         colouring each hostile 256 KiB text
#include "Views/Components/TextPreview/TextPreviewFormatter.h"
#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"
#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include "BenchHistoryFolder.h"
#include "TextPreviewFigures.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

// Applied to a QString, these count UTF-16 units, so an 8M text takes 16 MiB in memory.
constexpr qsizetype k256K = 256 * 1024;
constexpr qsizetype k8M = 8 * 1024 * 1024;

// body repeated (with a counter, so lines differ) until the text holds size UTF-16 units.
QString repeatedTo(qsizetype size, const char* head, const char* body, const char* tail = "") {
    // Each "@" in body becomes the number of the pass, while head and tail are taken as they
    // stand. Only whole passes are added, so the text can exceed size by part of a body, plus the
    // tail.
    QString text = QString::fromUtf8(head);
    const QString unit = QString::fromUtf8(body);
    // replace() changes the string it is called on, so each pass works on a copy of unit.
    for (int i = 0; text.size() < size; ++i) text += QString(unit).replace(QStringLiteral("@"), QString::number(i));
    return text + QString::fromUtf8(tail);
}

// The parts repeatedTo() joins into one text, with the language detection should name. The tail
// closes what the head opened: for JSON, "{}]" supplies the element that the last comma calls for,
// then ends the array.
struct Sample {
    TextPreviewLanguage language;
    const char* head;
    const char* body;
    const char* tail;
};

// A typical stretch of each language, numbered by "@" so that lines differ.
const Sample kSamples[] = {
    {TextPreviewLanguage::json, "[", "{\"id\": @, \"name\": \"item @\", \"tags\": [\"a\", \"b\"], \"ok\": true},\n",
     "{}]"},
    {TextPreviewLanguage::xml, "<?xml version=\"1.0\"?>\n<items>\n", "  <item id=\"@\"><name>item @</name></item>\n",
     "</items>"},
    {TextPreviewLanguage::yaml, "---\n", "item@:\n  name: item @\n  count: @\n", ""},
    {TextPreviewLanguage::toml, "", "[section@]\nname = \"item @\"\ncount = @\n\n", ""},
    {TextPreviewLanguage::markdown, "# Notes\n\n", "## Part @\n\nSome text about part @.\n\n- point @\n> quoted @\n\n",
     ""},
    {TextPreviewLanguage::shell, "#!/bin/sh\n", "echo \"step @\"\ncp a@.txt b@.txt\n", ""},
    {TextPreviewLanguage::sql, "", "SELECT id, name FROM items WHERE id = @;\n", ""},
    {TextPreviewLanguage::javascript, "", "const item@ = compute(@);\nfunction f@(x) { return x + @; }\n", ""},
    {TextPreviewLanguage::typescript, "", "type Item@ = { id: number };\ninterface Shape@ = {}\n", ""},
    {TextPreviewLanguage::python, "", "def handler_@(request):\n    return request.value + @\n\n", ""},
    {TextPreviewLanguage::ruby, "", "def handler_@\n  puts @\nend\n\n", ""},
    {TextPreviewLanguage::php, "<?php\n", "$item@ = compute(@);\necho $item@;\n", ""},
    {TextPreviewLanguage::swift, "import SwiftUI\n",
     "struct Row@: View {\n    var body: some View { Text(\"@\") }\n}\n", ""},
    {TextPreviewLanguage::objectiveC, "#import <Foundation/Foundation.h>\n",
     "@interface Item@ : NSObject\n@property int value;\n@end\n", ""},
    {TextPreviewLanguage::c, "#include <stdio.h>\n", "static int f@(int x) { return x * @; }\n", ""},
    {TextPreviewLanguage::cpp, "#include <vector>\n", "static int f@(std::vector<int> v) { return v[@]; }\n", ""},
    {TextPreviewLanguage::csharp, "using System;\n", "class Item@ { int Value => @; }\n", ""},
    {TextPreviewLanguage::java, "package app;\n", "public class Item@ { int value = @; }\n", ""},
    {TextPreviewLanguage::kotlin, "package app\n", "fun item@(x: Int) = x + @\nval v@: Int = @\n", ""},
    {TextPreviewLanguage::go, "package main\n\nfunc main() {}\n", "func item@(x int) int { return x + @ }\n", ""},
    {TextPreviewLanguage::rust, "fn main() {}\n", "fn item_@(x: i32) -> i32 { x + @ }\n", ""},
    {TextPreviewLanguage::plainText, "", "The weather on day @ was mild, and the river stayed calm.\n", ""},
};

// Building the text stays outside the timed part. A wrong detection goes to stderr and its time is
// still reported, so a figure alone doesn't show that the language was right.
void detectSamples(int runs) {
    for (const Sample& sample : kSamples) {
        const QString text = repeatedTo(k256K, sample.head, sample.body, sample.tail);
        // Starts at a value no sample expects, and afterwards holds the answer of the last run.
        TextPreviewLanguage detected = TextPreviewLanguage::automatic;
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(millisecondsOf([&] { detected = TextPreviewLanguageDetector::detect(text); }));
        const QString name =
            QStringLiteral("detect_256k.") +
            (sample.language == TextPreviewLanguage::plainText ? QStringLiteral("prose") : rawValue(sample.language));
        if (detected != sample.language)
            std::fprintf(stderr, "%s: detected %s\n", qPrintable(name), qPrintable(rawValue(detected)));
        // With the default 20 runs, p95 takes index 18 of the sorted times (0.95 * 19 + 0.5 =
        // 18.55, cut to 18), the second slowest run.
        report(qPrintable(name), p95(times), "ms");
    }
}

// Colours under the language that detect() returns, not the one the sample names. A wrong
// detection would therefore time another rule set, and only detectSamples() prints a warning about
// it.
void detectAndHighlightSamples(int runs) {
    for (const Sample& sample : kSamples) {
        const QString text = repeatedTo(k256K, sample.head, sample.body, sample.tail);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            times.push_back(millisecondsOf(
                [&] { TextPreviewSyntaxHighlighter::highlight(text, TextPreviewLanguageDetector::detect(text)); }));
        }
        const QString name =
            QStringLiteral("detect_highlight_256k.") +
            (sample.language == TextPreviewLanguage::plainText ? QStringLiteral("prose") : rawValue(sample.language));
        report(qPrintable(name), p95(times), "ms");
    }
}

// Each hostile text under the rule set that suffers most from it.
void highlightAdversarial() {
    // The language is given outright, so detection plays no part in these times. The comment
    // openers are 87,381 copies of three units, 262,143 in all.
    const struct {
        const char* name;
        QString text;
        TextPreviewLanguage language;
    } cases[] = {
        {"comment_openers", QStringLiteral("/* ").repeated(k256K / 3), TextPreviewLanguage::c},
        {"open_bracket", QStringLiteral("[") + QString(k256K, u'a'), TextPreviewLanguage::json},
        {"unterminated_string", QStringLiteral("\"") + QString(k256K, u'x'), TextPreviewLanguage::rust},
        {"spaces", QString(k256K, u' '), TextPreviewLanguage::toml},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("highlight_adversarial.") + QString::fromUtf8(c.name);
        // Timed once, unlike the samples, so --runs has no effect here and a single disturbance
        // shows up in the figure.
        report(qPrintable(name), millisecondsOf([&] { TextPreviewSyntaxHighlighter::highlight(c.text, c.language); }),
               "ms");
    }
}

void detectLarge() {
    // The counter lands in the fraction of the second and in the request number, so no two lines
    // are equal.
    const QString log =
        repeatedTo(k8M, "", "2026-12-13 00:00:00.@ INFO [worker-3] request @ finished with status 200 after 12 ms\n");
    report("detect_8m", millisecondsOf([&] { TextPreviewLanguageDetector::detect(log); }), "ms");
}

void detectAdversarial() {
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"line_breaks", QStringLiteral("a") + QString(1'000'000, u'\n') + QStringLiteral("b")},
        {"open_bracket", QStringLiteral("[") + QString(1'000'000, u'a')},
        {"comment_openers", QStringLiteral("/* ").repeated(100'000)},
        {"spaces", QString(1'000'000, u' ')},
        {"unterminated_string", QStringLiteral("\"") + QString(k256K, u'x')},
        {"a_lines_8m", QStringLiteral("a\n").repeated(k8M / 2)},
        {"open_braces", QStringLiteral("{").repeated(100'000)},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("detect_adversarial.") + QString::fromUtf8(c.name);
        report(qPrintable(name), millisecondsOf([&] { TextPreviewLanguageDetector::detect(c.text); }), "ms");
    }
}

// Both inputs are well formed, so Format should return text; any other outcome is noted on stderr,
// next to a time that then measures a failure.
void formatLarge() {
    const QString json =
        repeatedTo(k8M, "[", "{\"id\": @, \"name\": \"item @\", \"price\": 12.50, \"tags\": [\"a\", \"b\"]},", "{}]");
    // Shared by both formatters. Each timed call assigns it anew, so the XML check doesn't see the
    // JSON result.
    bool ok = true;
    report("format_json_8m",
           millisecondsOf([&] { ok = std::holds_alternative<QString>(TextPreviewFormatter::formatJSON(json)); }), "ms");
    if (!ok) std::fprintf(stderr, "format_json_8m failed\n");
    const QString xml = repeatedTo(k8M, "<?xml version=\"1.0\"?><items>",
                                   "<item id=\"@\"><name>item @</name><price>12.50</price></item>", "</items>");
    // Only the time counts here. Set against the format figure for the same text, it shows how
    // much of formatting goes beyond checking.
    report("check_json_8m", millisecondsOf([&] { checkJson(json); }), "ms");
    report("check_xml_8m", millisecondsOf([&] { checkXml(xml); }), "ms");
    report("format_xml_8m",
           millisecondsOf([&] { ok = std::holds_alternative<QString>(TextPreviewFormatter::formatXML(xml)); }), "ms");
    if (!ok) std::fprintf(stderr, "format_xml_8m failed\n");
}

// Builds two documents that are small as text but huge once their entities are expanded, then
// checks that Format refuses each. Both exist before the first measurement, so their own memory is
// part of each baseline.
void xmlBombs() {
    QString head = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n");
    for (int i = 1; i <= 9; ++i) {
        head += QStringLiteral("<!ENTITY lol%1 \"").arg(i);
        // Each level refers ten times to the one below, and the first level to the unnumbered
        // "lol". One "&lol9;" thus stands for 10^9 copies, or 3 billion characters.
        for (int j = 0; j < 10; ++j) head += i == 1 ? QStringLiteral("&lol;") : QStringLiteral("&lol%1;").arg(i - 1);
        head += QStringLiteral("\">\n");
    }
    // The bytes behind qPrintable() live only until the end of this statement, which is long
    // enough because repeatedTo() copies them. A pointer kept in a variable would dangle.
    const QString laughs = repeatedTo(k8M, qPrintable(head + QStringLiteral("]>\n<lolz>")), "&lol9;", "</lolz>");
    // No nesting here: one entity of 4,000 characters is used about 2.8 million times. Every three
    // units of "&a;" would grow to 4,000, over 11 billion characters in total, so a limit on depth
    // alone wouldn't stop it.
    const QString quadratic = repeatedTo(
        k8M,
        qPrintable(QStringLiteral("<!DOCTYPE r [<!ENTITY a \"") + QString(4000, u'x') + QStringLiteral("\">]><r>")),
        "&a;", "</r>");
    for (const auto& [name, bombText] : {std::pair{"billion_laughs", &laughs}, std::pair{"quadratic", &quadratic}}) {
        // A variable of its own: Debian's clang takes no structured binding into a lambda.
        const QString* bomb = bombText;
        // The peak is reset before each bomb, ahead of the baseline; otherwise the second one
        // could report the peak of the first.
        resetPeakRss();
        const long baseline = statusKiB("VmRSS").value_or(0);
        bool refused = false;
        const double detectMs = millisecondsOf([&] { TextPreviewLanguageDetector::detect(*bomb); });
        // Anything but a QString in the result counts as a refusal. If the text was formatted
        // after all, the figures are still printed, with a note on stderr.
        const double formatMs =
            millisecondsOf([&] { refused = !std::holds_alternative<QString>(TextPreviewFormatter::formatXML(*bomb)); });
        const double ms = detectMs + formatMs;
        report(qPrintable(QStringLiteral("xml_bombs.%1.detect").arg(QString::fromUtf8(name))), detectMs, "ms");
        report(qPrintable(QStringLiteral("xml_bombs.%1.format").arg(QString::fromUtf8(name))), formatMs, "ms");
        if (!refused) std::fprintf(stderr, "%s was not refused\n", name);
        report(qPrintable(QStringLiteral("xml_bombs.%1.time").arg(QString::fromUtf8(name))), ms, "ms");
        // Read after both detection and Format, so the peak covers the two together. From a
        // baseline of 204,800 KiB, a peak of 256,000 KiB gives 50.000. A reading that is missing
        // counts as 0.
        report(qPrintable(QStringLiteral("xml_bombs.%1.peak_rss_over_baseline").arg(QString::fromUtf8(name))),
               static_cast<double>(statusKiB("VmHWM").value_or(0) - baseline) / 1024.0, "MB");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    // --only <phase>: bombs, detect, large, adversarial, format, highlight or
    // highlight_adversarial (for profiling one phase).
    const char* only = nullptr;
    // Stops one short of the end because the option needs a value: a trailing --only is ignored.
    // If it is given twice, the last one holds.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    // Without --only every phase runs. The name must match exactly; an unknown one runs nothing,
    // and the program still returns 0.
    const auto wanted = [&](const char* phase) { return !only || std::strcmp(only, phase) == 0; };
    // atoi() gives 0 for text that isn't a number, and the bound turns this into 1. At least one
    // run is required, because p95() indexes into the list of times and can't take an empty one.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    // Run ahead of the other phases, the bombs find a heap those haven't grown yet. Memory that
    // was freed but kept by the process would count in the baseline and could hide part of the
    // growth.
    if (wanted("bombs")) xmlBombs();
    if (wanted("detect")) detectSamples(runs);
    if (wanted("large")) detectLarge();
    if (wanted("adversarial")) detectAdversarial();
    if (wanted("format")) formatLarge();
    if (wanted("highlight")) detectAndHighlightSamples(runs);
    if (wanted("highlight_adversarial")) highlightAdversarial();
    return 0;
}
