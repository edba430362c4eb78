#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"

#include "Platform/BoundedRegex.h"
#include "Views/Components/TextPreview/StrictJson.h"
#include "Views/Components/TextPreview/WellFormedXml.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kavra {
namespace {

using Language = TextPreviewLanguage;

// A pattern that begins with "(?m)^\s*" tries every line start, and its \s*
// runs on across line breaks: on a text of line breaks each try reads to the
// end, which is quadratic (ICU spent 49 s on 80,000 of them). For the question
// "is there a match", a match whose \s* crosses line breaks implies one that
// starts right after the last break it crossed (the rest of each pattern never
// begins with white space), so the prefix is searched as white space within
// the line: the same answer, in linear time.
QString withinLine(QStringView pattern) {
    constexpr QStringView kAcrossLines = uR"((?m)^\s*)";
    constexpr QStringView kWithinLine = uR"((?m)^[^\S\n\x0B\f\r\x{85}\x{2028}\x{2029}]*)";
    Q_ASSERT(pattern.startsWith(kAcrossLines));
    return kWithinLine.toString().append(pattern.sliced(kAcrossLines.size()));
}

constexpr auto kInsensitive = RegexCase::insensitive;

// Compiled once, shared by every thread; never freed, so a detection still
// running while the process exits cannot meet a destroyed pattern.
struct Patterns {
    RegexPattern php{uR"(<\?php)", kInsensitive};
    RegexPattern tomlHeader{uR"(^\s*\[[A-Za-z0-9_.-]+\]\s*$)"};
    RegexPattern tomlKeyValue{uR"(^\s*[A-Za-z0-9_.-]+\s*=\s*.+$)"};
    RegexPattern yamlKey{uR"(^\s*[\w-]+\s*:)"};
    RegexPattern heading{uR"((?m)^\s{0,3}#{1,6}\s+\S+)"};
    RegexPattern listItem{withinLine(uR"((?m)^\s*(?:[-*+]|[0-9]+\.)\s+\S+)")};
    RegexPattern quotation{withinLine(uR"((?m)^\s*>\s+\S+)")};
    RegexPattern shell{withinLine(uR"((?m)^\s*(export\s+|set\s+-))")};
    RegexPattern sql{uR"(\bSELECT\b|\bINSERT\b|\bUPDATE\b|\bDELETE\b|\bCREATE\b)", kInsensitive};
    RegexPattern goPackage{withinLine(uR"((?m)^\s*package\s+\w+)")};
    RegexPattern goMain{uR"(\bfunc\s+main\s*\()"};
    RegexPattern goFmtCall{uR"(\bfmt\.\w+\s*\()"};
    RegexPattern swift{uR"(\b(import\s+SwiftUI|struct\s+\w+\s*:\s*View|func\s+\w+\s*\())"};
    RegexPattern python{withinLine(uR"((?m)^\s*(def|class)\s+\w+.*:\s*$)")};
    RegexPattern rubyDef{withinLine(uR"((?m)^\s*def\s+\w+)")};
    RegexPattern rubyEnd{withinLine(uR"((?m)^\s*end\s*$)")};
    RegexPattern kotlinDeclaration{uR"(\b(fun\s+main\s*\(|data\s+class\b|when\s*\())"};
    RegexPattern kotlinTypedBinding{uR"(\b(val|var)\s+\w+\s*:)"};
    RegexPattern packageOrImport{withinLine(uR"((?m)^\s*(package|import)\s+[\w.]+)")};
    RegexPattern packageOrImportWithSemicolon{withinLine(uR"((?m)^\s*(package|import)\s+[\w.]+\s*;)")};
    RegexPattern usingSystem{withinLine(uR"((?m)^\s*using\s+System\b)")};
    RegexPattern consoleWrite{uR"(\bConsole\.Write(Line)?\s*\()"};
    RegexPattern csharpNamespace{withinLine(uR"((?m)^\s*namespace\s+[\w.]+)")};
    RegexPattern csharpUsing{withinLine(uR"((?m)^\s*using\s+[\w.]+)")};
    RegexPattern javaMain{uR"(\bpublic\s+static\s+void\s+main\s*\()", kInsensitive};
    RegexPattern javaSystemOut{uR"(\bSystem\.out\.)"};
    RegexPattern javaClass{withinLine(uR"((?m)^\s*(public|private|protected)\s+(final\s+)?class\s+\w+)")};
    RegexPattern rustMain{uR"(\bfn\s+main\s*\()"};
    RegexPattern rustStd{uR"(\b(use\s+std::|println!\s*\())"};
    RegexPattern objcInterface{withinLine(uR"((?m)^\s*@interface\b)")};
    RegexPattern objcImplementation{withinLine(uR"((?m)^\s*@implementation\b)")};
    RegexPattern objcImport{withinLine(uR"((?m)^\s*#\s*import\b)")};
    RegexPattern objcFramework{uR"(\b(Foundation|UIKit)\b)"};
    RegexPattern cpp{uR"(\b(std::|using\s+namespace\s+std\b|cout\s*<<|cin\s*>>))"};
    RegexPattern cppIostream{withinLine(uR"((?m)^\s*#\s*include\s*<iostream>)")};
    RegexPattern cInclude{withinLine(uR"((?m)^\s*#\s*include\b)")};
    RegexPattern cMain{uR"(\bint\s+main\s*\()"};
    RegexPattern cPrintf{uR"(\bprintf\s*\()"};
    RegexPattern typescript{uR"(\b(interface|type)\s+\w+\s*=)"};
    RegexPattern javascript{uR"(\b(function|const|let|var)\b|=>)"};
};

const Patterns& patterns() {
    static const Patterns* const compiled = new Patterns;
    return *compiled;
}

bool isLineBreak(char16_t c) {
    return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

// The part of t the pattern rules read: all of it within the colouring limit,
// else its first kTextPreviewColouringLimit UTF-8 bytes cut after the last line
// break in them, or at a character boundary when there is none.
QStringView patternScope(const QString& t) {
    if (t.size() * 3 <= kTextPreviewColouringLimit) return t;
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < t.size()) {
        const char16_t c = t[end].unicode();
        const bool pair = QChar::isHighSurrogate(c) && end + 1 < t.size() && t[end + 1].isLowSurrogate();
        const qsizetype width = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
        if (bytes + width > kTextPreviewColouringLimit) break;
        bytes += width;
        end += pair ? 2 : 1;
    }
    if (end == t.size()) return t;
    for (qsizetype cut = end; cut > 0; --cut) {
        if (isLineBreak(t[cut - 1].unicode())) return QStringView(t).first(cut);
    }
    return QStringView(t).first(end);
}

struct Line {
    qsizetype start;
    qsizetype end;
};

// Split at every line break (CR LF as one), empty pieces dropped.
std::vector<Line> splitLines(QStringView text) {
    std::vector<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i].unicode())) continue;
        if (i > start) lines.push_back({start, i});
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (text.size() > start) lines.push_back({start, text.size()});
    return lines;
}

// The rules' view of one text: searches run only when asked, and the lines are
// split once, when first needed.
class Scope {
public:
    explicit Scope(QStringView text) : text_(text) {}

    bool found(const RegexPattern& pattern) const { return regexFound(pattern, text_) == RegexResult::found; }
    bool contains(QStringView needle) const { return text_.contains(needle); }

    // The number of lines (up to cap) in which pattern is found, each searched
    // as a text of its own. A line without `required` cannot match and is not
    // searched; with `excluded` it does not count.
    int lineCount(const RegexPattern& pattern, int cap, QStringView required, QStringView excluded = {}) {
        const std::vector<Line>& all = lines();
        RegexPass pass(pattern, text_);
        int count = 0;
        for (const Line& line : all) {
            const QStringView view = text_.sliced(line.start, line.end - line.start);
            if (!std::all_of(required.begin(), required.end(), [&](QChar c) { return view.contains(c); })) continue;
            if (!excluded.isEmpty() && view.contains(excluded)) continue;
            if (pass.findIn(line.start, line.end) == RegexResult::found && ++count == cap) break;
        }
        return count;
    }

    // The number of matches of pattern over the whole text, up to cap.
    int matchCount(const RegexPattern& pattern, int cap) const {
        RegexPass pass(pattern, text_);
        int count = 0;
        while (count < cap && pass.next() == RegexResult::found) ++count;
        return count;
    }

private:
    const std::vector<Line>& lines() {
        if (!lines_) lines_ = splitLines(text_);
        return *lines_;
    }

    QStringView text_;
    std::optional<std::vector<Line>> lines_;
};

std::optional<Language> detectByPatterns(Scope& s, bool startsWithYamlMarker, bool startsWithShebang) {
    const Patterns& p = patterns();
    if (s.found(p.php)) return Language::php;

    const int tableHeaders = s.lineCount(p.tomlHeader, 1, u"[]");
    const int keyValues = s.lineCount(p.tomlKeyValue, 2, u"=");
    if (keyValues >= 2 || (tableHeaders >= 1 && keyValues == 1)) return Language::toml;

    const int yamlKeys = s.lineCount(p.yamlKey, 2, u":", u"://");
    if (yamlKeys >= (startsWithYamlMarker ? 1 : 2)) return Language::yaml;

    const bool fence = s.contains(u"```");
    const int headings = s.matchCount(p.heading, 2);
    const bool listItem = s.found(p.listItem);
    const bool quotation = s.found(p.quotation);
    if (fence || (headings >= 1 && (listItem || quotation)) || headings >= 2) return Language::markdown;

    if (startsWithShebang || s.found(p.shell)) return Language::shell;
    if (s.found(p.sql)) return Language::sql;
    if (s.found(p.goPackage) && (s.found(p.goMain) || s.found(p.goFmtCall))) return Language::go;
    if (s.found(p.swift)) return Language::swift;
    if (s.found(p.python)) return Language::python;
    if (s.found(p.rubyDef) && s.found(p.rubyEnd)) return Language::ruby;

    if (s.found(p.kotlinDeclaration) || s.found(p.kotlinTypedBinding)) return Language::kotlin;
    const bool packageOrImport = s.found(p.packageOrImport);
    const bool withSemicolon = s.found(p.packageOrImportWithSemicolon);
    if (packageOrImport && !withSemicolon) return Language::kotlin;

    if (s.found(p.usingSystem) || s.found(p.consoleWrite) || (s.found(p.csharpNamespace) && s.found(p.csharpUsing)))
        return Language::csharp;
    if (s.found(p.javaMain) || s.found(p.javaSystemOut) || withSemicolon || s.found(p.javaClass)) return Language::java;
    if (s.found(p.rustMain) || s.found(p.rustStd)) return Language::rust;
    if (s.found(p.objcInterface) || s.found(p.objcImplementation) ||
        (s.found(p.objcImport) && s.found(p.objcFramework)))
        return Language::objectiveC;
    if (s.found(p.cpp) || s.found(p.cppIostream)) return Language::cpp;
    if (s.found(p.cInclude) || s.found(p.cMain) || s.found(p.cPrintf)) return Language::c;
    if (s.found(p.typescript)) return Language::typescript;
    if (s.found(p.javascript)) return Language::javascript;
    return std::nullopt;
}

}  // namespace

TextPreviewLanguage TextPreviewLanguageDetector::detect(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return Language::plainText;
    if ((t.startsWith(u'{') || t.startsWith(u'[')) && !checkJson(t)) return Language::json;
    if (t.startsWith(u'<') &&
        (!checkXml(t) || t.startsWith(QStringLiteral("<!DOCTYPE")) || t.startsWith(QStringLiteral("<html"))))
        return Language::xml;
    Scope scope(patternScope(t));
    return detectByPatterns(scope, t.startsWith(QStringLiteral("---")), t.startsWith(QStringLiteral("#!")))
        .value_or(Language::plainText);
}

}  // namespace kavra
