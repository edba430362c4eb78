#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"

#include "Platform/BoundedRegex.h"
#include "Views/Components/TextPreview/StrictJson.h"
#include "Views/Components/TextPreview/WellFormedXml.h"

#include <algorithm>
#include <initializer_list>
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

// A pattern and the texts of which a match must hold at least one: a text
// with none of them is not searched (most texts give most rules nothing).
// A pattern that begins at a line start, after white space within the line,
// names the texts one of which must stand there (`lineStart`); `alsoRequired`
// must occur somewhere besides. Required texts of a case-insensitive rule are
// looked for only in ASCII text, where simple and full case folding agree.
struct Rule {
    Rule(QStringView source, std::initializer_list<QStringView> required, RegexCase letterCase = RegexCase::sensitive)
        : pattern(source, letterCase), letterCase(letterCase), required(required) {}

    struct AtLineStart {
        std::initializer_list<QStringView> lineStart;
        QStringView alsoRequired = {};
    };
    Rule(QStringView source, AtLineStart at)
        : pattern(source),
          letterCase(RegexCase::sensitive),
          required(at.lineStart),
          lineStart(true),
          alsoRequired(at.alsoRequired) {}

    RegexPattern pattern;
    RegexCase letterCase;
    std::vector<QStringView> required;  // string literals
    bool lineStart = false;
    QStringView alsoRequired;
};

// Compiled once, shared by every thread; never freed, so a detection still
// running while the process exits cannot meet a destroyed pattern.
struct Patterns {
    Rule php{uR"(<\?php)", {u"<?"}, kInsensitive};
    RegexPattern tomlHeader{uR"(^\s*\[[A-Za-z0-9_.-]+\]\s*$)"};
    RegexPattern tomlKeyValue{uR"(^\s*[A-Za-z0-9_.-]+\s*=\s*.+$)"};
    RegexPattern yamlKey{uR"(^\s*[\w-]+\s*:)"};
    RegexPattern heading{uR"((?m)^\s{0,3}#{1,6}\s+\S+)"};
    Rule listItem{withinLine(uR"((?m)^\s*(?:[-*+]|[0-9]+\.)\s+\S+)"),
                  Rule::AtLineStart{{u"-", u"*", u"+", u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}}};
    Rule quotation{withinLine(uR"((?m)^\s*>\s+\S+)"), Rule::AtLineStart{{u">"}}};
    Rule shell{withinLine(uR"((?m)^\s*(export\s+|set\s+-))"), Rule::AtLineStart{{u"export", u"set"}}};
    Rule sql{uR"(\bSELECT\b|\bINSERT\b|\bUPDATE\b|\bDELETE\b|\bCREATE\b)",
             {u"select", u"insert", u"update", u"delete", u"create"},
             kInsensitive};
    Rule goPackage{withinLine(uR"((?m)^\s*package\s+\w+)"), Rule::AtLineStart{{u"package"}}};
    Rule goMain{uR"(\bfunc\s+main\s*\()", {u"func"}};
    Rule goFmtCall{uR"(\bfmt\.\w+\s*\()", {u"fmt."}};
    Rule swift{uR"(\b(import\s+SwiftUI|struct\s+\w+\s*:\s*View|func\s+\w+\s*\())", {u"import", u"struct", u"func"}};
    Rule python{withinLine(uR"((?m)^\s*(def|class)\s+\w+.*:\s*$)"), Rule::AtLineStart{{u"def", u"class"}, u":"}};
    Rule rubyDef{withinLine(uR"((?m)^\s*def\s+\w+)"), Rule::AtLineStart{{u"def"}}};
    Rule rubyEnd{withinLine(uR"((?m)^\s*end\s*$)"), Rule::AtLineStart{{u"end"}}};
    Rule kotlinDeclaration{uR"(\b(fun\s+main\s*\(|data\s+class\b|when\s*\())", {u"fun", u"data", u"when"}};
    Rule kotlinTypedBinding{uR"(\b(val|var)\s+\w+\s*:)", {u"val", u"var"}};
    Rule packageOrImport{withinLine(uR"((?m)^\s*(package|import)\s+[\w.]+)"),
                         Rule::AtLineStart{{u"package", u"import"}}};
    Rule packageOrImportWithSemicolon{withinLine(uR"((?m)^\s*(package|import)\s+[\w.]+\s*;)"),
                                      Rule::AtLineStart{{u"package", u"import"}, u";"}};
    Rule usingSystem{withinLine(uR"((?m)^\s*using\s+System\b)"), Rule::AtLineStart{{u"using"}, u"System"}};
    Rule consoleWrite{uR"(\bConsole\.Write(Line)?\s*\()", {u"Console.Write"}};
    Rule csharpNamespace{withinLine(uR"((?m)^\s*namespace\s+[\w.]+)"), Rule::AtLineStart{{u"namespace"}}};
    Rule csharpUsing{withinLine(uR"((?m)^\s*using\s+[\w.]+)"), Rule::AtLineStart{{u"using"}}};
    Rule javaMain{uR"(\bpublic\s+static\s+void\s+main\s*\()", {u"static"}, kInsensitive};
    Rule javaSystemOut{uR"(\bSystem\.out\.)", {u"System.out."}};
    Rule javaClass{withinLine(uR"((?m)^\s*(public|private|protected)\s+(final\s+)?class\s+\w+)"),
                   Rule::AtLineStart{{u"public", u"private", u"protected"}, u"class"}};
    Rule rustMain{uR"(\bfn\s+main\s*\()", {u"fn"}};
    Rule rustStd{uR"(\b(use\s+std::|println!\s*\())", {u"use", u"println!"}};
    Rule objcInterface{withinLine(uR"((?m)^\s*@interface\b)"), Rule::AtLineStart{{u"@interface"}}};
    Rule objcImplementation{withinLine(uR"((?m)^\s*@implementation\b)"), Rule::AtLineStart{{u"@implementation"}}};
    Rule objcImport{withinLine(uR"((?m)^\s*#\s*import\b)"), Rule::AtLineStart{{u"#"}, u"import"}};
    Rule objcFramework{uR"(\b(Foundation|UIKit)\b)", {u"Foundation", u"UIKit"}};
    Rule cpp{uR"(\b(std::|using\s+namespace\s+std\b|cout\s*<<|cin\s*>>))", {u"std", u"cout", u"cin"}};
    Rule cppIostream{withinLine(uR"((?m)^\s*#\s*include\s*<iostream>)"), Rule::AtLineStart{{u"#"}, u"<iostream>"}};
    Rule cInclude{withinLine(uR"((?m)^\s*#\s*include\b)"), Rule::AtLineStart{{u"#"}, u"include"}};
    Rule cMain{uR"(\bint\s+main\s*\()", {u"main"}};
    Rule cPrintf{uR"(\bprintf\s*\()", {u"printf"}};
    Rule typescript{uR"(\b(interface|type)\s+\w+\s*=)", {u"interface", u"type"}};
    Rule javascript{uR"(\b(function|const|let|var)\b|=>)", {u"function", u"const", u"let", u"var", u"=>"}};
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
QStringView patternScope(QStringView t) {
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
        if (isLineBreak(t[cut - 1].unicode())) return t.first(cut);
    }
    return t.first(end);
}

qsizetype skipSpace(QStringView line, qsizetype at) {
    while (at < line.size() && line[at].isSpace()) ++at;
    return at;
}

// Lines that "^\s*[A-Za-z0-9_.-]+\s*=\s*.+$" may match: a key, "=" and at
// least one character after it. Asking the engine costs a few microseconds
// a line, most of a detection's time on code full of "=".
bool mayBeKeyValue(QStringView line) {
    const auto isKey = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' ||
               u == u'.' || u == u'-';
    };
    qsizetype at = skipSpace(line, 0);
    const qsizetype keyStart = at;
    while (at < line.size() && isKey(line[at])) ++at;
    if (at == keyStart) return false;
    at = skipSpace(line, at);
    return at + 1 < line.size() && line[at] == u'=';
}

// Lines that "^\s*[\w-]+\s*:" may match: before the first colon, one word
// with white space around it.
bool mayBeYamlKey(QStringView line) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return false;
    const QStringView key = line.first(colon).trimmed();
    return !key.isEmpty() && std::none_of(key.begin(), key.end(), [](QChar c) { return c.isSpace(); });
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

    bool found(const Rule& rule) {
        if (rule.lineStart) {
            if (!rule.alsoRequired.isEmpty() && !text_.contains(rule.alsoRequired)) return false;
            const bool mayMatch = std::any_of(rule.required.begin(), rule.required.end(),
                                              [&](QStringView needle) { return atLineStart(needle); });
            return mayMatch && found(rule.pattern);
        }
        if (rule.letterCase == RegexCase::sensitive || isAscii()) {
            const Qt::CaseSensitivity cs =
                rule.letterCase == RegexCase::sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
            const bool mayMatch = std::any_of(rule.required.begin(), rule.required.end(),
                                              [&](QStringView needle) { return text_.contains(needle, cs); });
            if (!mayMatch) return false;
        }
        return found(rule.pattern);
    }
    bool contains(QStringView needle) const { return text_.contains(needle); }

    // The number of lines (up to cap) in which pattern is found, each searched
    // as a text of its own. A line without `required` cannot match and is not
    // searched; with `excluded` it does not count.
    // `mayMatch` is false for lines that the pattern cannot match.
    int lineCount(const RegexPattern& pattern, int cap, QStringView required, QStringView excluded = {},
                  bool (*mayMatch)(QStringView line) = nullptr) {
        const std::vector<Line>& all = lines();
        RegexPass pass(pattern, text_);
        int count = 0;
        for (const Line& line : all) {
            const QStringView view = text_.sliced(line.start, line.end - line.start);
            if (!std::all_of(required.begin(), required.end(), [&](QChar c) { return view.contains(c); })) continue;
            if (!excluded.isEmpty() && view.contains(excluded)) continue;
            if (mayMatch && !mayMatch(view)) continue;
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
    // Whether needle stands somewhere at the start of a line, after nothing
    // but white space within that line. Each occurrence looks back only over
    // the white space before it, so the whole scan is linear.
    bool atLineStart(QStringView needle) const {
        for (qsizetype at = text_.indexOf(needle); at >= 0; at = text_.indexOf(needle, at + 1)) {
            qsizetype before = at;
            while (before > 0 && text_[before - 1].isSpace() && !isLineBreak(text_[before - 1].unicode())) --before;
            if (before == 0 || isLineBreak(text_[before - 1].unicode())) return true;
        }
        return false;
    }

    bool isAscii() {
        if (!ascii_) ascii_ = std::all_of(text_.begin(), text_.end(), [](QChar c) { return c.unicode() < 0x80; });
        return *ascii_;
    }

    const std::vector<Line>& lines() {
        if (!lines_) lines_ = splitLines(text_);
        return *lines_;
    }

    QStringView text_;
    std::optional<std::vector<Line>> lines_;
    std::optional<bool> ascii_;
};

std::optional<Language> detectByPatterns(Scope& s, bool startsWithYamlMarker, bool startsWithShebang) {
    const Patterns& p = patterns();
    if (s.found(p.php)) return Language::php;

    const int tableHeaders = s.lineCount(p.tomlHeader, 1, u"[]");
    const int keyValues = s.lineCount(p.tomlKeyValue, 2, u"=", {}, mayBeKeyValue);
    if (keyValues >= 2 || (tableHeaders >= 1 && keyValues == 1)) return Language::toml;

    const int yamlKeys = s.lineCount(p.yamlKey, 2, u":", u"://", mayBeYamlKey);
    if (yamlKeys >= (startsWithYamlMarker ? 1 : 2)) return Language::yaml;

    const bool fence = s.contains(u"```");
    const int headings = s.contains(u"#") ? s.matchCount(p.heading, 2) : 0;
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
    // A view: trimming an 8 MiB clip must not copy it.
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty()) return Language::plainText;
    if ((t.startsWith(u'{') || t.startsWith(u'[')) && !checkJson(t)) return Language::json;
    if (t.startsWith(u'<') && (!checkXml(t) || t.startsWith(u"<!DOCTYPE") || t.startsWith(u"<html")))
        return Language::xml;
    Scope scope(patternScope(t));
    return detectByPatterns(scope, t.startsWith(u"---"), t.startsWith(u"#!")).value_or(Language::plainText);
}

}  // namespace kavra
