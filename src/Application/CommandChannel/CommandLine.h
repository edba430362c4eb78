#pragma once

#include "Application/CommandChannel/CommandLineSwitches.h"
#include "Application/CommandChannel/InstanceProtocol.h"

#include <QString>
#include <QStringList>

namespace kavra {

// What the command line asks for, read before anything else exists: no
// application object, no display (CommandLineSwitches, in the application's
// types).
struct CommandLineChoice {
    using Kind = CommandLineReading::Kind;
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

}  // namespace kavra
