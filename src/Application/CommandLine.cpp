/*
 * Turns the words after the program's name into one choice: an ordinary launch, help, the version,
 * a usage error or a request for the running instance. The parser walks the words once, looks each
 * up in constant tables and gathers the command and its modifiers; how these fit together is
 * checked only after the walk, so their order is free. The first mistake met ends the parse with a
 * usage error. The usage text is written by hand, so a new switch has to be added both there and
 * to the table.
 */
#include "Application/CommandLine.h"

#include <QMap>

#include <array>
#include <optional>

namespace kavra {

namespace {

// One row of the table below. takesValue tells the parser whether to consume a value;
// startsInstance is handed on in the choice.
struct Switch {
    const char* name;
    const char* command;  // the request's command; none for a modifier of --list
    bool takesValue;
    bool startsInstance;
};

// Rows with a command exclude each other. A new row without one also has to join the modifier loop
// in parseCommandLine, or it would be accepted without --list and then ignored.
constexpr std::array kSwitches{
    Switch{"--toggle-sidebar", "toggle-sidebar", false, true},
    Switch{"--show-sidebar", "show-sidebar", false, true},
    Switch{"--show", "show", false, true},
    Switch{"--settings", "settings", false, true},
    Switch{"--quit", "quit", false, false},
    Switch{"--list", "list", false, false},
    Switch{"--print", "print", true, false},
    Switch{"--copy", "copy", true, false},
    Switch{"--limit", nullptr, true, false},
    Switch{"--search", nullptr, true, false},
    Switch{"--json", nullptr, false, false},
};

// The GUI toolkit's own switches that take a value.
constexpr std::array kToolkitValueSwitches{
    "-platform",        "-platformpluginpath",
    "-platformtheme",   "-plugin",
    "-qwindowgeometry", "-qwindowtitle",
    "-qwindowicon",     "-display",
    "-geometry",        "-style",
    "-stylesheet",      "-session",
    "-qmljsdebugger",
};
// These stand alone, so the word after one is still read as an option.
constexpr std::array kToolkitFlagSwitches{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// A template because each std::array above carries its own length in its type.
template <typename List>
bool contains(const List& list, const QString& word) {
    for (const char* entry : list)
        if (word == QLatin1String(entry)) return true;
    return false;
}

// The pointer leads into the constant table, so it stays valid after the call and the parser can
// keep it as the chosen command.
const Switch* findSwitch(const QString& name) {
    for (const Switch& entry : kSwitches)
        if (name == QLatin1String(entry.name)) return &entry;
    return nullptr;
}

CommandLineChoice usageError(const QString& error) {
    return {.kind = CommandLineChoice::Kind::usageError, .error = error, .request = {}, .startsInstance = false};
}

// An overflowing number fails the conversion and is refused like any other bad text. "+5" would
// convert to 5, so the plus sign is ruled out separately.
bool isPositiveNumber(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value > 0 && !text.startsWith(u'+');
}

}  // namespace

CommandLineChoice parseCommandLine(const QStringList& arguments) {
    const Switch* command = nullptr;
    // Doubles as the record of which switches were given: for a flag only the key's presence
    // counts.
    QMap<QString, QString> values;  // switch name -> value ("" for a flag)
    // --help and --version are commands of their own: mixed with another,
    // which one is meant is not clear.
    std::optional<QString> helpOrVersion;
    // Compares a new command with the one already held, and gives none when it is the first.
    // "--help --list" yields "--help and --list cannot go together", and "-h --help" yields
    // "--help is given twice".
    const auto secondCommand = [&](const QString& name) -> std::optional<CommandLineChoice> {
        const std::optional<QString> first = helpOrVersion ? helpOrVersion
                                             : command    ? std::optional<QString>(QLatin1String(command->name))
                                                          : std::nullopt;
        if (!first) return std::nullopt;
        if (*first == name) return usageError(QStringLiteral("%1 is given twice").arg(name));
        return usageError(QStringLiteral("%1 and %2 cannot go together").arg(*first, name));
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // As in GNU tools, "--" ends the options; no operand is taken.
        if (word == QStringLiteral("--")) {
            // A closing "--" with nothing after it is accepted.
            if (i + 1 < arguments.size())
                return usageError(QStringLiteral("unexpected argument: %1").arg(arguments[i + 1]));
            break;
        }
        if (word == QStringLiteral("-h") || word == QStringLiteral("--help") || word == QStringLiteral("--version")) {
            // Both spellings become one name, so the check for a repeated command sees them as the
            // same.
            const QString name = word == QStringLiteral("-h") ? QStringLiteral("--help") : word;
            if (auto error = secondCommand(name)) return *error;
            helpOrVersion = name;
            continue;
        }
        // The automated runs' switches.
        if (word == QStringLiteral("--uitest-mode") || word == QStringLiteral("--uitest-reset")) continue;
        // Two words belong to this switch, and both are stepped over unread.
        if (word == QStringLiteral("--uitest-env")) {
            i += 2;
            continue;
        }
        // The value is skipped along with its switch; otherwise it would be looked up as an option
        // of ours and refused.
        if (contains(kToolkitValueSwitches, word)) {
            ++i;
            continue;
        }
        if (contains(kToolkitFlagSwitches, word)) continue;

        QString name = word;
        std::optional<QString> value;
        // Splits at the first "=" only: "--limit=5" has it at index 7 and gives "--limit" and "5",
        // while "--search=a=b" searches for "a=b". An index above 2 means there is a name after
        // the dashes, so "--=x" stays whole and ends as an unknown option.
        if (const qsizetype equals = word.indexOf(u'='); word.startsWith(QStringLiteral("--")) && equals > 2) {
            name = word.first(equals);
            value = word.sliced(equals + 1);
        }
        const Switch* found = findSwitch(name);
        if (!found) return usageError(QStringLiteral("unknown option: %1").arg(word));
        // "--search=" counts as having a value, an empty one. Without "=", the next word is the
        // value whatever it looks like: "--search --json" searches for "--json".
        if (found->takesValue && !value) {
            if (i + 1 >= arguments.size()) return usageError(QStringLiteral("%1 needs a value").arg(name));
            value = arguments[++i];
        } else if (!found->takesValue && value) {
            return usageError(QStringLiteral("%1 takes no value").arg(name));
        }
        // Comes before the command check, so "--list --list" is reported as a repetition here.
        if (values.contains(name)) return usageError(QStringLiteral("%1 is given twice").arg(name));
        values.insert(name, value.value_or(QString()));
        if (found->command) {
            if (auto error = secondCommand(name)) return *error;
            command = found;
        }
    }
    // Help and version win over modifiers, whose rules are checked further down: "--help --limit
    // 5" prints the help.
    if (helpOrVersion)
        return {.kind = *helpOrVersion == QStringLiteral("--version") ? CommandLineChoice::Kind::version
                                                                      : CommandLineChoice::Kind::help,
                .error = {},
                .request = {},
                .startsInstance = false};

    // Known only after the walk, which lets "--limit 5 --list" mean the same as "--list --limit
    // 5".
    const bool isList = command && QLatin1String(command->name) == QLatin1String("--list");
    for (const char* modifier : {"--limit", "--search", "--json"})
        if (values.contains(QLatin1String(modifier)) && !isList)
            return usageError(QStringLiteral("%1 goes only with --list").arg(QLatin1String(modifier)));
    // No command and no modifier left over: the default choice is an ordinary launch.
    if (!command) return {};

    InstanceRequest request{.command = QLatin1String(command->command), .arguments = {}};
    if (command->takesValue) {
        const QString id = values.value(QLatin1String(command->name));
        // The ID travels as the text that was typed; the number is checked here so that a typing
        // error is reported without contacting an instance.
        if (!isPositiveNumber(id))
            return usageError(QStringLiteral("%1 needs a clip ID, not \"%2\"").arg(command->name, id));
        request.arguments.insert(QStringLiteral("id"), id);
    }
    if (isList) {
        // The default is filled in here, so a list request built by this parser carries a limit
        // every time.
        const QString limit = values.value(QStringLiteral("--limit"), QString::number(defaultListLimit));
        // The first test guarantees that the conversion in the second succeeds.
        if (!isPositiveNumber(limit) || limit.toLongLong() > 1'000'000)
            return usageError(QStringLiteral("--limit needs a number from 1 to 1000000, not \"%1\"").arg(limit));
        request.arguments.insert(QStringLiteral("limit"), limit);
        if (values.contains(QStringLiteral("--search")))
            request.arguments.insert(QStringLiteral("search"), values.value(QStringLiteral("--search")));
        // The receiver asks only whether the argument is there; the "1" is a filler.
        if (values.contains(QStringLiteral("--json")))
            request.arguments.insert(QStringLiteral("json"), QStringLiteral("1"));
    }
    return {.kind = CommandLineChoice::Kind::command,
            .error = {},
            .request = std::move(request),
            .startsInstance = command->startsInstance};
}

// The default of 100 and the exit codes are written out here, so they have to be kept in step with
// defaultListLimit and instanceProtocol::Status.
QString commandLineUsage() {
    return QStringLiteral(
        "Usage: kavra [OPTION]\n"
        "Kavra Clipboard Manager. Without an option it starts, or brings back the running one's window.\n"
        "\n"
        "  -h, --help          print this help and exit\n"
        "      --version       print the version and exit\n"
        "\n"
        "Commands to the running Kavra (the first four start it when none runs):\n"
        "      --toggle-sidebar  open the sidebar as the hot key does, or close it\n"
        "      --show-sidebar    open the sidebar\n"
        "      --show            show the main window\n"
        "      --settings        open the Settings window\n"
        "      --quit            quit Kavra and wait until it has ended\n"
        "\n"
        "The history:\n"
        "      --list            the newest clips, one a line: ID, a tab, the first line\n"
        "        --limit N         at most N clips (default 100)\n"
        "        --search QUERY    only those the search field would find for QUERY\n"
        "        --json            one JSON array instead of lines\n"
        "      --print ID        write the clip's whole text (an image: its PNG) to standard output\n"
        "      --copy ID         put the clip on the clipboard\n"
        "\n"
        "Exit status: 0 done, 1 failed (or, for --quit and the history commands, no Kavra runs),\n"
        "2 wrong usage, 3 the vault is locked.\n");
}

}  // namespace kavra
