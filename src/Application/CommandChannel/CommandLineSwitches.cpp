/*
 * Reads the command line into one outcome: an ordinary run, help, version, a usage error or a
 * request for the running instance. A single pass over the words skips the test and toolkit
 * switches, looks up the others in kSwitches and collects their values by name. Rules that depend
 * on the whole line, such as modifiers needing --list, are checked after the pass, and only then
 * is the request put together. The first error found ends the reading.
 */
#include "Application/CommandChannel/CommandLineSwitches.h"

#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>

namespace kavra {

namespace {

// One row per switch, matched by its full name. A row without a command only has its value stored;
// it never becomes the request.
struct Switch {
    const char* name;
    const char* command;  // the request's command; none for a modifier of --list
    bool takesValue;
    bool startsInstance;
};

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
constexpr std::array kToolkitFlagSwitches{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

template <typename List>
bool contains(const List& list, const std::string& word) {
    for (const char* entry : list)
        if (word == entry) return true;
    return false;
}

// Points into the constant table, so the result stays valid; null means the name is unknown.
const Switch* findSwitch(const std::string& name) {
    for (const Switch& entry : kSwitches)
        if (name == entry.name) return &entry;
    return nullptr;
}

CommandLineReading usageError(std::string error) {
    return {.kind = CommandLineReading::Kind::usageError,
            .error = std::move(error),
            .request = {},
            .startsInstance = false};
}

CommandLineReading only(CommandLineReading::Kind kind) {
    return {.kind = kind, .error = {}, .request = {}, .startsInstance = false};
}

// A whole number in decimal with an optional "-", as the application's own
// number reading took it.
std::optional<long long> number(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // All the text must be used up: "12a" stops at the "a" and is refused, as are "+5", " 5" and a
    // number too large for long long.
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

// Refuses "0" and "-5" as well as text that is no number.
bool isPositiveNumber(const std::string& text) {
    const std::optional<long long> value = number(text);
    return value && *value > 0;
}

}  // namespace

CommandLineReading readCommandLine(const std::vector<std::string>& arguments) {
    const Switch* command = nullptr;
    std::map<std::string, std::string> values;  // switch name -> value ("" for a flag)
    // --help and --version are commands of their own: mixed with another,
    // which one is meant is not clear.
    std::optional<std::string> helpOrVersion;
    // Gives an error when a command, --help or --version came earlier, and nothing when `name` is
    // the first. "--show --quit" yields "--show and --quit cannot go together".
    const auto secondCommand = [&](const std::string& name) -> std::optional<CommandLineReading> {
        const std::optional<std::string> first = helpOrVersion ? helpOrVersion
                                                 : command    ? std::optional<std::string>(command->name)
                                                              : std::nullopt;
        if (!first) return std::nullopt;
        // Reached for --help and --version, as in "-h --help"; a repeated switch from the table is
        // caught earlier, by the `values` check.
        if (*first == name) return usageError(name + " is given twice");
        return usageError(*first + " and " + name + " cannot go together");
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // As in GNU tools, "--" ends the options; no operand is taken.
        if (word == "--") {
            if (i + 1 < arguments.size()) return usageError("unexpected argument: " + arguments[i + 1]);
            break;
        }
        if (word == "-h" || word == "--help" || word == "--version") {
            const std::string name = word == "-h" ? std::string("--help") : word;
            if (auto error = secondCommand(name)) return *error;
            helpOrVersion = name;
            continue;
        }
        // The automated runs' switches.
        if (word == "--uitest-mode" || word == "--uitest-reset") continue;
        if (word == "--uitest-env") {
            // Skips the two words that follow; running past the end simply finishes the loop.
            i += 2;
            continue;
        }
        if (contains(kToolkitValueSwitches, word)) {
            // The value is skipped unread, so it is not mistaken for an unknown option.
            ++i;
            continue;
        }
        if (contains(kToolkitFlagSwitches, word)) continue;

        std::string name = word;
        std::optional<std::string> value;
        // Splits at the first "=": "--limit=5" becomes "--limit" and "5", and "--search=a=b" looks
        // for "a=b". A word such as "--=x" has no name before the sign, so it stays whole and is
        // reported as unknown.
        if (const std::size_t equals = word.find('=');
            word.starts_with("--") && equals != std::string::npos && equals > 2) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        const Switch* found = findSwitch(name);
        if (!found) return usageError("unknown option: " + word);
        // "--search=" counts as given, with an empty value. Without "=", the next word is taken
        // whatever it looks like, so "--search --json" searches for "--json".
        if (found->takesValue && !value) {
            if (i + 1 >= arguments.size()) return usageError(name + " needs a value");
            value = arguments[++i];
        } else if (!found->takesValue && value) {
            return usageError(name + " takes no value");
        }
        // Comes before the secondCommand check, so "--show --show" is reported as given twice.
        if (values.contains(name)) return usageError(name + " is given twice");
        values.emplace(name, value.value_or(std::string()));
        if (found->command) {
            if (auto error = secondCommand(name)) return *error;
            command = found;
        }
    }
    // Decided before the modifier check, so "--help --limit 5" still prints the help; an error met
    // during the pass has already won.
    if (helpOrVersion)
        return only(*helpOrVersion == "--version" ? CommandLineReading::Kind::version : CommandLineReading::Kind::help);

    // Modifiers may stand before or after --list, which is why their place is checked only once
    // all words are read.
    const bool isList = command && std::strcmp(command->name, "--list") == 0;
    for (const char* modifier : {"--limit", "--search", "--json"})
        if (values.contains(modifier) && !isList) return usageError(std::string(modifier) + " goes only with --list");
    // The default reading is an ordinary run: no words at all, or only skipped ones.
    if (!command) return {};

    InstanceRequestWords request{.command = command->command, .arguments = {}};
    if (command->takesValue) {
        const std::string& id = values[command->name];
        // Only checked here; the request carries the text as typed, so "007" is sent as "007".
        if (!isPositiveNumber(id))
            return usageError(std::string(command->name) + " needs a clip ID, not \"" + id + "\"");
        request.arguments.emplace("id", id);
    }
    if (isList) {
        const auto given = values.find("--limit");
        // Without --limit the request still names a limit, "100", so the receiver always gets one
        // with a list.
        const std::string limit = given != values.end() ? given->second : std::to_string(defaultListLimit);
        // The first test must come first: it makes sure number() has a value before it is
        // dereferenced. 1000000 passes, 1000001 and 0 do not.
        if (!isPositiveNumber(limit) || *number(limit) > 1'000'000)
            return usageError("--limit needs a number from 1 to 1000000, not \"" + limit + "\"");
        request.arguments.emplace("limit", limit);
        // An empty search is passed on as given, which keeps it distinct from no search at all.
        if (const auto search = values.find("--search"); search != values.end())
            request.arguments.emplace("search", search->second);
        // The flag has no value of its own; "1" marks its presence, and without the switch the key
        // is absent.
        if (values.contains("--json")) request.arguments.emplace("json", "1");
    }
    return {.kind = CommandLineReading::Kind::command,
            .error = {},
            .request = std::move(request),
            .startsInstance = command->startsInstance};
}

const char* commandLineUsageText() {
    // Written by hand, so it has to be kept in step with the code: "default 100" repeats
    // defaultListLimit, and "the first four start it" mirrors the startsInstance column of
    // kSwitches.
    return "Usage: kavra [OPTION]\n"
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
           "2 wrong usage, 3 the vault is locked.\n";
}

}  // namespace kavra
