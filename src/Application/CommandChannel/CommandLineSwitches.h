#pragma once

#include "Application/CommandChannel/InstanceWire.h"

#include <string>
#include <vector>

namespace kavra {

// The command line's switches read without Qt, so that the small `kavra`
// front program and the application read them alike (CommandLine gives the
// application's types). Only the switches below are read; the automated
// runs' ("--uitest-…") and the GUI toolkit's own ("-platform" and the like)
// pass on to the application untouched.
struct CommandLineReading {
    enum class Kind {
        run,         // an ordinary launch
        help,        // print the usage
        version,     // print the version
        usageError,  // `error` names what is wrong
        command,     // `request` for the running instance
    };
    Kind kind = Kind::run;
    std::string error;
    InstanceRequestWords request;
    // With no instance running, this process becomes it and then does the
    // command; otherwise the command fails.
    bool startsInstance = false;
};

// `arguments` without the program's name, as the process got them.
CommandLineReading readCommandLine(const std::vector<std::string>& arguments);

// The usage with every switch a user may need, one line each.
const char* commandLineUsageText();

// The list's length when --limit is not given.
inline constexpr int defaultListLimit = 100;

}  // namespace kavra
