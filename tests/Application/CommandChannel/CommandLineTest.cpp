// The command line's reading (what each switch asks of the instance, and the
// usage errors) and the channel's lines, which another version's or a
// stranger's bytes must not get past.
#include "Application/CommandChannel/CommandLine.h"
#include "Application/CommandChannel/InstanceProtocol.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using Kind = CommandLineChoice::Kind;

// Tests the command line's parser, the shell completions and the channel's one-line messages, with
// no state shared between the three tests. The first runs argument lists through parseCommandLine
// and compares the kind of choice, then the error text or the request that goes with it. The
// second pulls the switches out of the usage text and looks for them in the completion files on
// disk. The last encodes a request and an answer's head, decodes them again, and hands both
// decoders malformed lines that must give nothing.
TEST(CommandLine, SwitchesBecomeRequestsAndMistakesUsageErrors) {
    struct Case {
        QStringList arguments;
        Kind kind;
        QString command;  // the request's, or the error's text
        // The request's named values, with an underscore because `arguments` is already the input
        // list. The map is compared whole, so a key too many fails a case just as a missing one
        // does.
        QMap<QString, QString> arguments_{};
        // Rows that leave this out expect false, as --quit, --list, --print and --copy do; the
        // four switches that show or toggle a window expect true.
        bool startsInstance = false;
    };
    // An option that needs a value takes the next argument as it stands: in `--search -- --list`
    // the `--` becomes the search text, so it does not end the options and --list is still read as
    // the command. In the same way `--print -3` fails on its value, not as an unknown option. A
    // listing without --limit is expected to carry a limit of 100.
    const Case cases[] = {
        {{}, Kind::run, {}},
        {{QStringLiteral("--uitest-mode"), QStringLiteral("--uitest-env"), QStringLiteral("A"), QStringLiteral("--b"),
          QStringLiteral("-platform"), QStringLiteral("xcb")},
         Kind::run,
         {}},
        {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-h")}, Kind::help, {}},
        {{QStringLiteral("--version")}, Kind::version, {}},
        // --help and --version are commands: with another, a usage error.
        {{QStringLiteral("--toggle-sidebar"), QStringLiteral("--help")},
         Kind::usageError,
         QStringLiteral("--toggle-sidebar and --help cannot go together")},
        {{QStringLiteral("--version"), QStringLiteral("--list")},
         Kind::usageError,
         QStringLiteral("--version and --list cannot go together")},
        {{QStringLiteral("-h"), QStringLiteral("--version")},
         Kind::usageError,
         QStringLiteral("--help and --version cannot go together")},
        // "--" ends the options, and no operand is taken.
        {{QStringLiteral("--")}, Kind::run, {}},
        {{QStringLiteral("--quit"), QStringLiteral("--")}, Kind::command, QStringLiteral("quit")},
        {{QStringLiteral("--"), QStringLiteral("--list")},
         Kind::usageError,
         QStringLiteral("unexpected argument: --list")},
        {{QStringLiteral("--search"), QStringLiteral("--"), QStringLiteral("--list")},
         Kind::command,
         QStringLiteral("list"),
         {{QStringLiteral("limit"), QStringLiteral("100")}, {QStringLiteral("search"), QStringLiteral("--")}}},
        {{QStringLiteral("--toggle-sidebar")}, Kind::command, QStringLiteral("toggle-sidebar"), {}, true},
        {{QStringLiteral("--show-sidebar")}, Kind::command, QStringLiteral("show-sidebar"), {}, true},
        {{QStringLiteral("--show")}, Kind::command, QStringLiteral("show"), {}, true},
        {{QStringLiteral("--settings")}, Kind::command, QStringLiteral("settings"), {}, true},
        {{QStringLiteral("--quit")}, Kind::command, QStringLiteral("quit")},
        {{QStringLiteral("--list")},
         Kind::command,
         QStringLiteral("list"),
         {{QStringLiteral("limit"), QStringLiteral("100")}}},
        {{QStringLiteral("--json"), QStringLiteral("--list"), QStringLiteral("--search=@term \"a b\" OR c"),
          QStringLiteral("--limit"), QStringLiteral("7")},
         Kind::command,
         QStringLiteral("list"),
         {{QStringLiteral("limit"), QStringLiteral("7")},
          {QStringLiteral("search"), QStringLiteral("@term \"a b\" OR c")},
          {QStringLiteral("json"), QStringLiteral("1")}}},
        {{QStringLiteral("--print"), QStringLiteral("42")},
         Kind::command,
         QStringLiteral("print"),
         {{QStringLiteral("id"), QStringLiteral("42")}}},
        {{QStringLiteral("--copy=9")},
         Kind::command,
         QStringLiteral("copy"),
         {{QStringLiteral("id"), QStringLiteral("9")}}},
        {{QStringLiteral("--nope")}, Kind::usageError, QStringLiteral("unknown option: --nope")},
        {{QStringLiteral("stray")}, Kind::usageError, QStringLiteral("unknown option: stray")},
        {{QStringLiteral("--copy")}, Kind::usageError, QStringLiteral("--copy needs a value")},
        {{QStringLiteral("--print"), QStringLiteral("-3")},
         Kind::usageError,
         QStringLiteral("--print needs a clip ID, not \"-3\"")},
        {{QStringLiteral("--list"), QStringLiteral("--limit"), QStringLiteral("0")},
         Kind::usageError,
         QStringLiteral("--limit needs a number from 1 to 1000000, not \"0\"")},
        {{QStringLiteral("--search"), QStringLiteral("x")},
         Kind::usageError,
         QStringLiteral("--search goes only with --list")},
        {{QStringLiteral("--quit"), QStringLiteral("--show")},
         Kind::usageError,
         QStringLiteral("--quit and --show cannot go together")},
        {{QStringLiteral("--list"), QStringLiteral("--list")},
         Kind::usageError,
         QStringLiteral("--list is given twice")},
        {{QStringLiteral("--json=1"), QStringLiteral("--list")},
         Kind::usageError,
         QStringLiteral("--json takes no value")},
    };
    for (const Case& c : cases) {
        // All rows fail on the same source lines, so the joined arguments are what tells which row
        // it was.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLineChoice choice = parseCommandLine(c.arguments);
        EXPECT_EQ(choice.kind, c.kind);
        if (c.kind == Kind::usageError) {
            EXPECT_EQ(choice.error, c.command);
        }
        // The request is compared for commands alone: in a usage error's row `command` holds the
        // error text, which must not be held against the request's name.
        if (c.kind != Kind::command) continue;
        EXPECT_EQ(choice.request.command, c.command);
        EXPECT_EQ(choice.request.arguments, c.arguments_);
        EXPECT_EQ(choice.startsInstance, c.startsInstance);
    }
}

TEST(CommandLine, EachShellsCompletionOffersEverySwitchOfTheUsage) {
    QStringList switches;
    // The lookbehind rejects dashes that follow a word character or another dash, and the letter
    // required after them skips a bare `--`. The match stops at the first character that is
    // neither a lowercase letter nor a dash, so `--limit=7` would give `--limit`.
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*")).globalMatch(commandLineUsage()))
        switches << match.captured();
    switches.removeDuplicates();
    // Guards against an empty pass: if the pattern stopped matching the usage text, the loops
    // below would have nothing to look for and would succeed. Repeats are removed first so that
    // they cannot make up the number.
    ASSERT_GE(switches.size(), 13) << switches.join(u' ').toStdString();
    for (const char* name : {"kavra.bash", "_kavra", "kavra.fish"}) {
        QFile file(QDir(QStringLiteral(KAVRA_COMPLETIONS_DIR)).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(file.readAll());
        const bool fish = QLatin1String(name).endsWith(QLatin1String(".fish"));
        for (const QString& option : std::as_const(switches)) {
            // The fish file is searched for the long name without its dashes, so `--show` becomes
            // `-l show ` there. The closing space matters: without it `-l show-sidebar` would also
            // satisfy the search for `--show`.
            const QString written = fish ? QStringLiteral("-l ") + option.mid(2) + u' ' : option;
            EXPECT_TRUE(text.contains(written)) << name << " lacks " << option.toStdString();
        }
    }
}

TEST(InstanceProtocol, LinesRoundTripAndAnythingElseIsRefused) {
    // The search text holds a tab, a newline, spaces and a percent sign, which could be mistaken
    // for the line's own structure or its escapes, and a letter outside ASCII.
    const InstanceRequest request{
        .command = QStringLiteral("list"),
        .arguments = {{QStringLiteral("search"), QStringLiteral("tab\there\nand a line, 100% é")},
                      {QStringLiteral("limit"), QStringLiteral("5")}}};
    const QByteArray line = request.encode();
    // The one newline is the line's end; the one inside the search text has to be escaped, or the
    // reader would see two lines.
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_FALSE(line.contains('\t'));
    const auto decoded = InstanceRequest::decode(line);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->command, request.command);
    EXPECT_EQ(decoded->arguments, request.arguments);

    // Each line breaks one rule: the `kavra/1` prefix, the closing newline, a command being there
    // and in lowercase, `=` in an argument, no key twice, and no path characters in a key. The
    // last is well formed but for its length, a command of 71,680 letters.
    for (const QByteArray& bad :
         {QByteArray("reopen\n"), QByteArray("kavra/2 list\n"), QByteArray("kavra/1 list"), QByteArray("kavra/1\n"),
          QByteArray("kavra/1 LIST\n"), QByteArray("kavra/1 list limit\n"), QByteArray("kavra/1 list a=1 a=2\n"),
          QByteArray("kavra/1 list ../x=1\n"), QByteArray("kavra/1 " + QByteArray(70 * 1024, 'a') + "\n")})
        EXPECT_FALSE(InstanceRequest::decode(bad)) << bad.left(40).toStdString();

    const InstanceAnswerHead head{.status = 3, .message = QStringLiteral("The vault is locked\nsecond")};
    const auto back = InstanceAnswerHead::decode(head.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 3);
    EXPECT_EQ(back->message, head.message);
    const InstanceAnswerHead plain{.status = 0, .message = QStringLiteral("The vault is locked")};
    // Pins the exact bytes: status, one space, the message with its own spaces left readable, and
    // a newline.
    EXPECT_EQ(plain.encode(), "0 The vault is locked\n");
    for (const QByteArray& bad : {QByteArray("0"), QByteArray("x done\n"), QByteArray("999 big\n"), QByteArray("\n")})
        EXPECT_FALSE(InstanceAnswerHead::decode(bad)) << bad.toStdString();
}

}  // namespace
}  // namespace kavra
