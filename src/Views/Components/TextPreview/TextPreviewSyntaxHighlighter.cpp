/*
 * Turns a text and a language into a list of colour runs for display. Each language has an ordered
 * list of pattern rules; highlighting gives every UTF-16 unit of the text a role, lets the rules
 * paint over that array one after another, and then joins equal neighbours into runs. Because a
 * later rule overwrites an earlier one wherever they overlap, the order inside a rule list decides
 * the result. Rules with a fixed opener and closer are found by a plain text scan, the others by
 * compiled patterns kept in one process-wide cache. That cache is what calls on different threads
 * share, and a mutex guards its map.
 */
#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include "Platform/BoundedRegex.h"

#include <QHash>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kavra {
namespace {

using Role = TextPreviewColourRole;
using Language = TextPreviewLanguage;

// Patterns shared by many rule sets.
constexpr QStringView kDoubleQuoted = uR"re(\"([^\"\\]|\\.)*\")re";
// A backslash takes the next character with it, so 'it\'s' is one match and not two halves. The
// negated class also accepts line breaks, so a quoted string may run over several lines.
constexpr QStringView kSingleQuoted = uR"re('([^'\\]|\\.)*')re";
// [\s\S] stands for any character including a line break, which a plain dot would not match, and
// the lazy *? stops at the first closer. The exact text of this constant is also how kDelimited
// recognises the rule.
constexpr QStringView kBlockComment = uR"re(\/\*[\s\S]*?\*\/)re";
// The hexadecimal branch is needed for 0xFF: the decimal one finds no word boundary between 0 and
// x and would leave it uncoloured. The same boundaries keep the 2 of x2 out, while 1.5 is taken as
// one number.
constexpr QStringView kHexOrDecimal = uR"re(\b0x[0-9a-fA-F]+\b|\b\d+(?:\.\d+)?\b)re";
// (?m) lets $ match at the end of each line; the dot stops at a line break, so the match never
// reaches into the next line.
constexpr QStringView kLineComment = uR"re((?m)\/\/.*$)re";
constexpr QStringView kHashComment = uR"re((?m)#.*$)re";
constexpr QStringView kDecimal = uR"re(\b\d+(?:\.\d+)?\b)re";
constexpr QStringView kTripleDoubleQuoted = uR"re(\"\"\"[\s\S]*?\"\"\")re";
constexpr QStringView kAnnotation = uR"re(@\w+)re";
constexpr QStringView kTripleSingleQuoted = uR"re(\'\'\'[\s\S]*?\'\'\')re";
constexpr QStringView kXmlComment = uR"re(<!--[\s\S]*?-->)re";
// (?s) lets the dot cross line breaks, so one match covers a whole fenced block with both fences.
constexpr QStringView kMarkdownFence = uR"re((?s)```.*?```)re";
constexpr QStringView kCPreprocessor =
    uR"re((?m)^\s*#\s*(include|define|if|ifdef|ifndef|elif|else|endif|pragma|error|warning)\b.*$)re";

// Rule lists state letter case with this enum; it becomes the caseInsensitive flag of a rule and,
// when the rule is applied, the RegexCase that is part of the cache key.
enum class Case { sensitive, insensitive };

struct HighlightRule {
    QStringView pattern;
    Role role;
    Case options = Case::sensitive;
};

// "\b(" + the keywords joined by "|" + ")\b", built at each call; the cache
// finds it by its text.
QString keywordPattern(std::initializer_list<QStringView> keywords, std::initializer_list<QStringView> more = {}) {
    QString pattern = QStringLiteral(R"(\b()");
    bool first = true;
    // Both lists share the flag `first`, so the join between them gets exactly one bar and an
    // empty second list adds nothing: {if, else} with {type} gives \b(if|else|type)\b.
    for (const auto& list : {keywords, more}) {
        for (QStringView keyword : list) {
            if (!first) pattern += u'|';
            // Keywords go in unescaped, so they must hold no regex metacharacters. Their order
            // does not matter: on "double" the branch "do" matches but the closing \b fails before
            // the u, and the engine goes on to the branch "double".
            pattern += keyword;
            first = false;
        }
    }
    return pattern + QStringLiteral(R"()\b)");
}

// Copies the pattern text into a QString of its own, so the rule does not depend on how long the
// viewed characters live.
TextHighlightRule rule(QStringView pattern, Role role, Case options = Case::sensitive) {
    return {.pattern = pattern.toString(), .caseInsensitive = options == Case::insensitive, .role = role};
}

// Like rule(), for a pattern already built as a QString, which is moved in and not copied.
TextHighlightRule keywords(QString pattern, Role role, Case options = Case::sensitive) {
    return {.pattern = std::move(pattern), .caseInsensitive = options == Case::insensitive, .role = role};
}

std::vector<TextHighlightRule> rulesOf(std::initializer_list<TextHighlightRule> list) { return list; }

// Short names for the rule lists. textPrimary has none because no rule paints it: it is the colour
// left on whatever no rule matched.
constexpr auto accent = Role::accent;
constexpr auto secondary = Role::textSecondary;
constexpr auto tertiary = Role::textTertiary;
constexpr auto insensitive = Case::insensitive;

// Both languages share every rule but the keyword one: TypeScript adds its extra words to the base
// list, so a word added to the base list is coloured in both.
std::vector<TextHighlightRule> javaScriptRules(bool isTypeScript) {
    const std::initializer_list<QStringView> base = {
        u"const",  u"let",    u"var",    u"function", u"return", u"if",       u"else",   u"for",
        u"while",  u"switch", u"case",   u"default",  u"break",  u"continue", u"async",  u"await",
        u"import", u"from",   u"export", u"class",    u"new",    u"this",     u"typeof", u"instanceof"};
    const std::initializer_list<QStringView> typeScript = {u"interface", u"type",   u"implements", u"extends",
                                                           u"enum",      u"public", u"private",    u"protected"};
    // The template literal rule allows a backslash escape, so an escaped backquote does not end
    // the literal; like the quoted strings it may span lines.
    return rulesOf({
        rule(kLineComment, tertiary),
        rule(kBlockComment, tertiary),
        rule(kDoubleQuoted, secondary),
        rule(kSingleQuoted, secondary),
        rule(uR"re(`([^`\\]|\\.)*`)re", secondary),
        keywords(isTypeScript ? keywordPattern(base, typeScript) : keywordPattern(base), accent),
        rule(kDecimal, tertiary),
    });
}

}  // namespace

// Builds the list anew at each call; only the compiled patterns are cached, by pattern text. When
// adding a rule, choose its place by what it must paint over: what comes later in the list wins.
std::vector<TextHighlightRule> TextPreviewSyntaxHighlighter::rules(TextPreviewLanguage language) {
    // There is no default branch, so a compiler that checks switches over enums can report an
    // enumerator added without a case here.
    switch (language) {
        case Language::automatic:
        // An empty list makes highlight() return the whole text as a single run in the primary
        // colour.
        case Language::plainText: return {};
        // In the number rule the look-behind refuses a start inside a word or after a dot, so the
        // 1 of a1 is not taken, while -12.5e3 is one match with its sign and exponent.
        case Language::json:
            return rulesOf({
                rule(uR"re((?m)\"([^\"\\]|\\.)*\"(?=\s*:))re", secondary),
                rule(kDoubleQuoted, accent),
                rule(uR"re((?m)(?<![\w.])-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)re", tertiary),
                rule(uR"re(\b(true|false|null)\b)re", secondary, insensitive),
            });
        // The tag rule takes the bracket, an optional slash and the name, so of </a> the final >
        // keeps the primary colour. The attribute name rule stops before the equals sign, which
        // the value rule then paints together with the quoted value.
        case Language::xml:
            return rulesOf({
                rule(kXmlComment, tertiary),
                rule(uR"re(<\/?[\w:\-\.]+)re", accent),
                rule(uR"re((?m)\s+[\w:\-\.]+(?=\s*=))re", secondary),
                rule(uR"re(=\"[^\"]*\")re", tertiary),
            });
        // The look-ahead in the key rule requires a colon but leaves it out of the match, so in
        // "name: x" only "name" gets the accent. Anchors (&a), aliases (*a) and tags (!a) get the
        // accent too.
        case Language::yaml:
            return rulesOf({
                rule(kHashComment, tertiary),
                rule(uR"re((?m)^\s*[\w-]+(?=\s*:))re", accent),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(kHexOrDecimal, tertiary),
                rule(uR"re(\b(true|false|null|yes|no|on|off)\b)re", secondary, insensitive),
                rule(uR"re([&*][\w-]+)re", accent),
                rule(uR"re(![\w-]+)re", accent),
            });
        // A key is coloured only up to the white space before its equals sign, as the look-ahead
        // does not consume it. A table header must stand alone on its line, apart from white
        // space.
        case Language::toml:
            return rulesOf({
                rule(kHashComment, tertiary),
                rule(uR"re((?m)^\s*\[[A-Za-z0-9_.-]+\]\s*$)re", accent),
                rule(uR"re((?m)^\s*[A-Za-z0-9_.-]+(?=\s*=))re", accent),
                rule(kTripleDoubleQuoted, secondary),
                rule(kTripleSingleQuoted, secondary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(uR"re(\b(true|false)\b)re", secondary, insensitive),
                rule(kHexOrDecimal, tertiary),
            });
        // The fence rule comes last so that it covers what the line rules painted inside a code
        // block: a line "# note" between two fences first gets the heading's accent and then the
        // fence's secondary colour.
        case Language::markdown:
            return rulesOf({
                rule(uR"re((?m)^\s{0,3}#{1,6}\s.*$)re", accent),
                rule(uR"re((?m)^\s{0,3}>.*$)re", tertiary),
                rule(uR"re(`[^`]+`)re", secondary),
                rule(kMarkdownFence, secondary),
            });
        case Language::shell:
            return rulesOf({
                rule(uR"re((?m)^\s*#!.*$)re", tertiary),
                rule(kHashComment, tertiary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                keywords(keywordPattern(
                             {u"if", u"then", u"fi", u"for", u"in", u"do", u"done", u"case", u"esac", u"function"}),
                         accent),
            });
        // The keywords are listed in lower case and matched without regard to case, so SELECT and
        // select are both coloured. Double-quoted text has no string rule here.
        case Language::sql:
            return rulesOf({
                rule(uR"re((?m)--.*$)re", tertiary),
                rule(kBlockComment, tertiary),
                rule(kSingleQuoted, secondary),
                keywords(
                    keywordPattern({u"select", u"from",  u"where",  u"insert", u"into",  u"values", u"update", u"set",
                                    u"delete", u"join",  u"left",   u"right",  u"inner", u"outer",  u"group",  u"by",
                                    u"order",  u"limit", u"offset", u"and",    u"or",    u"not",    u"null",   u"is",
                                    u"in",     u"like",  u"create", u"table",  u"alter", u"drop"}),
                    accent, insensitive),
                rule(kDecimal, tertiary),
            });
        case Language::javascript: return javaScriptRules(false);
        case Language::typescript: return javaScriptRules(true);
        // Keywords are matched with their case, so True, False and None are coloured but true is
        // not.
        case Language::python:
            return rulesOf({
                rule(kHashComment, tertiary),
                rule(kTripleDoubleQuoted, secondary),
                rule(kTripleSingleQuoted, secondary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                keywords(keywordPattern({u"def", u"class", u"import", u"from", u"as", u"if", u"elif", u"else", u"for",
                                         u"while", u"return", u"try", u"except", u"finally", u"with", u"lambda",
                                         u"True", u"False", u"None"}),
                         accent),
                rule(kDecimal, tertiary),
            });
        case Language::ruby:
            return rulesOf({
                rule(kHashComment, tertiary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(uR"re(:[A-Za-z_][A-Za-z0-9_]*)re", secondary),
                keywords(keywordPattern({u"def",    u"class",  u"module", u"end",     u"if",      u"elsif",
                                         u"else",   u"unless", u"while",  u"until",   u"for",     u"in",
                                         u"do",     u"return", u"yield",  u"require", u"include", u"extend",
                                         u"self",   u"super",  u"true",   u"false",   u"nil",     u"begin",
                                         u"rescue", u"ensure", u"case",   u"when",    u"then"}),
                         accent),
                rule(kDecimal, tertiary),
            });
        case Language::php:
            return rulesOf({
                rule(uR"re(<\?php)re", accent, insensitive),
                rule(kLineComment, tertiary),
                rule(kHashComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(uR"re(\$[A-Za-z_][A-Za-z0-9_]*)re", accent),
                keywords(keywordPattern({u"function", u"class",   u"public",     u"private", u"protected", u"static",
                                         u"var",      u"return",  u"if",         u"else",    u"elseif",    u"foreach",
                                         u"for",      u"while",   u"do",         u"switch",  u"case",      u"break",
                                         u"continue", u"try",     u"catch",      u"finally", u"namespace", u"use",
                                         u"new",      u"extends", u"implements", u"echo",    u"print",     u"true",
                                         u"false",    u"null"}),
                         accent),
                rule(kHexOrDecimal, tertiary),
            });
        // Any word that begins with an ASCII capital letter is coloured like a type name, so
        // String gets the secondary colour. All the listed keywords begin in lower case, so the
        // two rules never compete for the same word.
        case Language::swift:
            return rulesOf({
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(kDoubleQuoted, secondary),
                keywords(keywordPattern({u"import", u"let",      u"var",         u"func",        u"class",  u"struct",
                                         u"enum",   u"protocol", u"extension",   u"if",          u"else",   u"for",
                                         u"while",  u"switch",   u"case",        u"default",     u"return", u"throw",
                                         u"try",    u"catch",    u"do",          u"guard",       u"in",     u"where",
                                         u"public", u"private",  u"internal",    u"fileprivate", u"open",   u"final",
                                         u"static", u"mutating", u"nonmutating", u"async",       u"await",  u"actor"}),
                         accent),
                rule(uR"re(\b[A-Z][A-Za-z0-9_]*\b)re", secondary),
                rule(kDecimal, tertiary),
            });
        // The @"..." rule is there for the at sign, which the plain string rule after it does not
        // reach. The annotation rule needs a word character after the sign, so it takes @interface
        // but leaves such strings alone.
        case Language::objectiveC:
            return rulesOf({
                rule(uR"re((?m)^\s*#\s*(import|include|define|if|ifdef|ifndef|elif|else|endif|pragma)\b.*$)re", accent,
                     insensitive),
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(uR"re(@\"([^\"\\]|\\.)*\")re", secondary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(kAnnotation, accent),
                rule(uR"re(\b(nil|YES|NO|id|instancetype)\b)re", accent),
                rule(kHexOrDecimal, tertiary),
            });
        // The directive rule paints its whole line and must come first, so that the later rules
        // can give parts of it their own colours: in #include "a.h" // x the path ends as a string
        // and the tail as a comment.
        case Language::c:
            return rulesOf({
                rule(kCPreprocessor, accent, insensitive),
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                keywords(keywordPattern({u"auto",      u"break",    u"case",     u"char",   u"const",   u"continue",
                                         u"default",   u"do",       u"double",   u"else",   u"enum",    u"extern",
                                         u"float",     u"for",      u"goto",     u"if",     u"inline",  u"int",
                                         u"long",      u"register", u"restrict", u"return", u"short",   u"signed",
                                         u"sizeof",    u"static",   u"struct",   u"switch", u"typedef", u"union",
                                         u"unsigned",  u"void",     u"volatile", u"while",  u"_Bool",   u"_Complex",
                                         u"_Imaginary"}),
                         accent),
                rule(kHexOrDecimal, tertiary),
            });
        // The std:: rule follows the keywords and paints the prefix and the name as one, so
        // std::string is wholly secondary. As in C, the directive rule comes first and the rules
        // after it recolour parts of its line.
        case Language::cpp:
            return rulesOf({
                rule(kCPreprocessor, accent, insensitive),
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                keywords(keywordPattern({u"alignas",      u"alignof",
                                         u"and",          u"and_eq",
                                         u"asm",          u"auto",
                                         u"bitand",       u"bitor",
                                         u"bool",         u"break",
                                         u"case",         u"catch",
                                         u"char",         u"char16_t",
                                         u"char32_t",     u"class",
                                         u"compl",        u"const",
                                         u"constexpr",    u"const_cast",
                                         u"continue",     u"decltype",
                                         u"default",      u"delete",
                                         u"do",           u"double",
                                         u"dynamic_cast", u"else",
                                         u"enum",         u"explicit",
                                         u"export",       u"extern",
                                         u"false",        u"float",
                                         u"for",          u"friend",
                                         u"goto",         u"if",
                                         u"inline",       u"int",
                                         u"long",         u"mutable",
                                         u"namespace",    u"new",
                                         u"noexcept",     u"not",
                                         u"not_eq",       u"nullptr",
                                         u"operator",     u"or",
                                         u"or_eq",        u"private",
                                         u"protected",    u"public",
                                         u"register",     u"reinterpret_cast",
                                         u"return",       u"short",
                                         u"signed",       u"sizeof",
                                         u"static",       u"static_assert",
                                         u"static_cast",  u"struct",
                                         u"switch",       u"template",
                                         u"this",         u"thread_local",
                                         u"throw",        u"true",
                                         u"try",          u"typedef",
                                         u"typeid",       u"typename",
                                         u"union",        u"unsigned",
                                         u"using",        u"virtual",
                                         u"void",         u"volatile",
                                         u"wchar_t",      u"while",
                                         u"xor",          u"xor_eq",
                                         u"override",     u"final"}),
                         accent),
                rule(uR"re(\bstd::[A-Za-z_][A-Za-z0-9_]*\b)re", secondary),
                rule(kHexOrDecimal, tertiary),
            });
        // In a verbatim string (@"...") a doubled quote belongs to the string and a backslash is
        // an ordinary character, which is why it has a pattern of its own. The bracket rule takes
        // any bracket that opens with a word: [Test], and equally the [i] of a[i].
        case Language::csharp:
            return rulesOf({
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(uR"re(@\"([^\"]|\"\")*\")re", secondary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(uR"re(\[\s*\w+[^\]]*\])re", accent),
                keywords(keywordPattern({u"using",   u"namespace", u"class",     u"struct",   u"interface", u"enum",
                                         u"public",  u"private",   u"protected", u"internal", u"static",    u"readonly",
                                         u"const",   u"var",       u"new",       u"return",   u"if",        u"else",
                                         u"switch",  u"case",      u"default",   u"break",    u"continue",  u"for",
                                         u"foreach", u"while",     u"do",        u"try",      u"catch",     u"finally",
                                         u"throw",   u"async",     u"await",     u"true",     u"false",     u"null",
                                         u"get",     u"set",       u"init",      u"this",     u"base"}),
                         accent),
                rule(kHexOrDecimal, tertiary),
            });
        // The literals true, false and null stand in the keyword list, so they get the accent like
        // any keyword.
        case Language::java:
            return rulesOf({
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(kAnnotation, accent),
                keywords(
                    keywordPattern({u"abstract", u"assert",     u"boolean",  u"break",     u"byte",     u"case",
                                    u"catch",    u"char",       u"class",    u"const",     u"continue", u"default",
                                    u"do",       u"double",     u"else",     u"enum",      u"extends",  u"final",
                                    u"finally",  u"float",      u"for",      u"goto",      u"if",       u"implements",
                                    u"import",   u"instanceof", u"int",      u"interface", u"long",     u"native",
                                    u"new",      u"package",    u"private",  u"protected", u"public",   u"return",
                                    u"short",    u"static",     u"strictfp", u"super",     u"switch",   u"synchronized",
                                    u"this",     u"throw",      u"throws",   u"transient", u"try",      u"var",
                                    u"void",     u"volatile",   u"while",    u"true",      u"false",    u"null"}),
                    accent),
                rule(kHexOrDecimal, tertiary),
            });
        case Language::kotlin:
            return rulesOf({
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(kTripleDoubleQuoted, secondary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(kAnnotation, accent),
                keywords(keywordPattern({u"as",       u"break",      u"class",    u"continue",  u"data",    u"do",
                                         u"else",     u"enum",       u"false",    u"for",       u"fun",     u"if",
                                         u"in",       u"interface",  u"is",       u"null",      u"object",  u"package",
                                         u"return",   u"sealed",     u"super",    u"this",      u"throw",   u"true",
                                         u"try",      u"typealias",  u"val",      u"var",       u"when",    u"while",
                                         u"private",  u"protected",  u"public",   u"internal",  u"open",    u"final",
                                         u"abstract", u"override",   u"lateinit", u"companion", u"suspend", u"inline",
                                         u"noinline", u"crossinline"}),
                         accent),
                rule(kHexOrDecimal, tertiary),
            });
        // A raw string in backquotes knows no escapes: it runs to the next backquote, over line
        // breaks if need be, unlike the JavaScript template rule.
        case Language::go:
            return rulesOf({
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(kDoubleQuoted, secondary),
                rule(kSingleQuoted, secondary),
                rule(uR"re(`[^`]*`)re", secondary),
                keywords(
                    keywordPattern({u"package", u"import", u"func",   u"return",    u"if",    u"else",     u"for",
                                    u"range",   u"switch", u"case",   u"default",   u"break", u"continue", u"go",
                                    u"defer",   u"type",   u"struct", u"interface", u"map",   u"chan",     u"select",
                                    u"const",   u"var",    u"true",   u"false",     u"nil"}),
                    accent),
                rule(kHexOrDecimal, tertiary),
            });
        // The lifetime rule must follow the keywords: in 'static the keyword rule first paints the
        // word with the accent, and the lifetime rule then recolours the word and its apostrophe
        // as one. A name directly followed by an exclamation mark, such as println!, gets the
        // accent.
        case Language::rust:
            return rulesOf({
                rule(kLineComment, tertiary),
                rule(kBlockComment, tertiary),
                rule(uR"re(r#*\"[\s\S]*?\"#*)re", secondary),
                rule(uR"re(b?\"([^\"\\]|\\.)*\")re", secondary),
                rule(kSingleQuoted, secondary),
                keywords(keywordPattern({u"fn",     u"let",      u"mut",   u"pub",    u"struct", u"enum", u"impl",
                                         u"trait",  u"use",      u"mod",   u"crate",  u"super",  u"self", u"match",
                                         u"if",     u"else",     u"for",   u"while",  u"loop",   u"in",   u"return",
                                         u"break",  u"continue", u"async", u"await",  u"move",   u"ref",  u"const",
                                         u"static", u"where",    u"type",  u"unsafe", u"extern", u"as",   u"dyn",
                                         u"true",   u"false"}),
                         accent),
                rule(uR"re('[A-Za-z_][A-Za-z0-9_]*\b)re", secondary),
                rule(uR"re(\b[A-Za-z_][A-Za-z0-9_]*!)re", accent),
                rule(kHexOrDecimal, tertiary),
            });
    }
    // Reached only for a value that is none of the enumerators; the text is then shown uncoloured.
    return {};
}

namespace {

// The case option belongs to the key because the same pattern text compiles to a different matcher
// with it. Languages that use the same pattern with the same option share one entry.
struct RegexCacheKey {
    QString pattern;
    RegexCase options;
    // The map needs equality besides the hash, to tell apart two keys that fall into the same
    // bucket.
    friend bool operator==(const RegexCacheKey&, const RegexCacheKey&) = default;
};

// Must hash nothing that equality ignores, or equal keys could land in different buckets and a
// stored pattern would not be found again.
struct RegexCacheKeyHash {
    std::size_t operator()(const RegexCacheKey& key) const {
        return qHashMulti(0, key.pattern, static_cast<int>(key.options));
    }
};

// The mutex guards `entries` alone; `compiled` is atomic and is changed and read without it.
// Nothing here removes an entry, so the map grows to the number of distinct valid patterns used
// and stays there.
struct RegexCache {
    std::mutex lock;
    // Shared ownership lets a caller go on using a pattern after the lock is released, even if
    // another thread replaces the entry meanwhile. The patterns are const because several searches
    // may use one at the same time.
    std::unordered_map<RegexCacheKey, std::shared_ptr<const RegexPattern>, RegexCacheKeyHash> entries;
    std::atomic<std::size_t> compiled{0};
};

// Never freed, so that a highlight still running while the process exits
// cannot meet a destroyed cache.
RegexCache& regexCache() {
    // The language guarantees that a local static is initialised once, even when several threads
    // arrive here together for the first time.
    static RegexCache* const cache = new RegexCache;
    return *cache;
}

// The compiled pattern, or null when it does not compile (not remembered: it
// is compiled again at the next call).
std::shared_ptr<const RegexPattern> cachedRegex(const QString& pattern, RegexCase options) {
    RegexCache& cache = regexCache();
    RegexCacheKey key{.pattern = pattern, .options = options};
    {
        // The lock is held for the lookup only and released before compiling, so a slow
        // compilation does not hold up other threads. The price is that two threads missing the
        // same key at once both compile it.
        const std::lock_guard guard(cache.lock);
        if (auto found = cache.entries.find(key); found != cache.entries.end()) return found->second;
    }
    auto compiled = std::make_shared<const RegexPattern>(pattern, options);
    // Counted before the validity check, so a failed compilation counts too. Relaxed order is
    // enough, as no other data is published through this number.
    cache.compiled.fetch_add(1, std::memory_order_relaxed);
    if (!compiled->isValid()) return nullptr;
    const std::lock_guard guard(cache.lock);
    // If another thread stored the same key in the meantime, its pattern is replaced. Both callers
    // keep a working pointer of their own; the map still has one entry while the count rose by
    // two.
    cache.entries.insert_or_assign(std::move(key), compiled);
    return compiled;
}

// Rules of the form opener, anything (shortest first), closer. The engine
// tries the opener at every position and, with no closer after it, reads on
// to the end each time: quadratic on a run of openers ("/* /* /* ..." spent
// the whole search budget on 256 KiB). Scanning from each opener to the next
// closer finds the same matches in one pass.
struct Delimited {
    // Compared by its text with a rule's pattern, so it must be the very constant that the rule
    // lists use.
    QStringView pattern;
    // Opener and closer are the literal texts, not regex source. They must be changed together
    // with the pattern, or the scan would find other matches than the pattern describes.
    QStringView opener;
    QStringView closer;
};

// Only patterns that allow anything at all between opener and closer belong here; one with
// escapes, such as the quoted strings, would end at the wrong place.
constexpr Delimited kDelimited[] = {
    {kBlockComment, u"/*", u"*/"},         {kTripleDoubleQuoted, u"\"\"\"", u"\"\"\""},
    {kTripleSingleQuoted, u"'''", u"'''"}, {kXmlComment, u"<!--", u"-->"},
    {kMarkdownFence, u"```", u"```"},
};

const Delimited* delimitedRule(const TextHighlightRule& rule) {
    // The scan compares opener and closer exactly, so a rule that ignores case is left to the
    // regex engine.
    if (rule.caseInsensitive) return nullptr;
    // Comparing a handful of strings per rule is cheap beside the search itself. The result points
    // into a constant table with static lifetime, so the caller need not care who owns it.
    for (const Delimited& each : kDelimited)
        if (rule.pattern == each.pattern) return &each;
    return nullptr;
}

// Leftmost opener, then the first closer after it, then on from its end, as
// the lazy pattern matches. Without a closer after an opener there is none
// after any later opener either.
void applyDelimited(const Delimited& rule, Role role, QStringView text, std::vector<Role>& roles) {
    for (qsizetype from = 0;;) {
        const qsizetype open = text.indexOf(rule.opener, from);
        if (open < 0) return;
        const qsizetype close = text.indexOf(rule.closer, open + rule.opener.size());
        if (close < 0) return;
        // Going on behind the closer keeps a closing fence or triple quote from being taken as the
        // opener of the next block.
        from = close + rule.closer.size();
        // Positions in the text index `roles` directly, since it holds one role per UTF-16 unit;
        // `from` is exclusive, so the closer is painted and the unit after it is not.
        std::fill(roles.begin() + open, roles.begin() + from, role);
    }
}

// Colours every match of the rule in roles; a search the engine abandons ends
// the rule with the colours it has set.
void apply(const TextHighlightRule& rule, QStringView text, std::vector<Role>& roles) {
    // These rules never reach the cache, so their patterns are neither compiled nor counted by a
    // highlight.
    if (const Delimited* delimited = delimitedRule(rule)) {
        applyDelimited(*delimited, rule.role, text, roles);
        return;
    }
    // Held in a local variable so that the pattern outlives the pass below, which works on it.
    const std::shared_ptr<const RegexPattern> pattern =
        cachedRegex(rule.pattern, rule.caseInsensitive ? RegexCase::insensitive : RegexCase::sensitive);
    // A pattern that does not compile costs only its own rule; the other rules of the language
    // still run.
    if (!pattern) return;
    RegexPass pass(*pattern, text);
    while (pass.next() == RegexResult::found) {
        const RegexRange match = pass.range();
        // The match is painted without regard to what is there already, and this is what gives
        // later rules their precedence.
        std::fill(roles.begin() + match.start, roles.begin() + match.end, rule.role);
    }
}

}  // namespace

// One run over the whole text, or no run at all for an empty text, so a run never has length zero.
std::vector<TextColourRun> TextPreviewSyntaxHighlighter::plain(QStringView text) {
    if (text.isEmpty()) return {};
    return {TextColourRun{.start = 0, .length = text.size(), .role = Role::textPrimary}};
}

// The runs cover the text from start to end without gaps or overlaps, and two neighbours always
// differ in role. Their positions and lengths are in UTF-16 units, like those of the view.
std::vector<TextColourRun> TextPreviewSyntaxHighlighter::highlight(QStringView text, TextPreviewLanguage language) {
    const std::vector<TextHighlightRule> list = rules(language);
    if (list.empty() || text.isEmpty()) return plain(text);
    // Starting from the primary role means that whatever no rule matches needs no handling of its
    // own. The array takes one element per unit, so its memory grows with the text.
    std::vector<Role> roles(static_cast<std::size_t>(text.size()), Role::textPrimary);
    for (const TextHighlightRule& each : list) apply(each, text, roles);
    std::vector<TextColourRun> runs;
    qsizetype start = 0;
    // The loop runs one step past the last unit so that the final run is closed too. With the
    // roles P P A A A, i = 2 emits start 0, length 2, and i = 5 emits start 2, length 3.
    for (qsizetype i = 1; i <= text.size(); ++i) {
        // The bound is tested first, because at the last step roles[i] would lie beyond the end of
        // the array.
        if (i < text.size() && roles[i] == roles[start]) continue;
        runs.push_back({.start = start, .length = i - start, .role = roles[start]});
        start = i;
    }
    return runs;
}

// The number of valid patterns stored so far. The lock is needed even for this read, as another
// thread may be inserting.
std::size_t TextPreviewSyntaxHighlighter::regexCacheSize() {
    RegexCache& cache = regexCache();
    const std::lock_guard guard(cache.lock);
    return cache.entries.size();
}

// Every compilation since the process began, so it can exceed the cache size when a pattern was
// invalid or two threads compiled the same one. Highlighting again in a language whose patterns
// are all cached leaves it unchanged.
std::size_t TextPreviewSyntaxHighlighter::regexCompileCount() {
    return regexCache().compiled.load(std::memory_order_relaxed);
}

}  // namespace kavra
