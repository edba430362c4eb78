#pragma once

#include "Application/InstanceProtocol.h"

#include <QString>
#include <QStringList>

namespace kavra {

// What the command line asks for, read before anything else exists: no
// application object, no display. Only the switches below are read; the
// automated runs' ("--uitest-…") and the GUI toolkit's own ("-platform"
// and the like) pass on to the application untouched.
struct CommandLineChoice {
    enum class Kind {
        run,         // an ordinary launch
        help,        // print the usage
        version,     // print the version
        usageError,  // `error` names what is wrong
        command,     // `request` for the running instance
    };
    Kind kind = Kind::run;
    QString error;
    InstanceRequest request;
    // With no instance running, this process becomes it and then does the
    // command; otherwise the command fails.
    bool startsInstance = false;
};

// `arguments` without the program's name.
CommandLineChoice parseCommandLine(const QStringList& arguments);

// The usage with every switch a user may need, one line each.
QString commandLineUsage();

// The list's length when --limit is not given.
inline constexpr int defaultListLimit = 100;

}  // namespace kavra
