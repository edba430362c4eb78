#pragma once

#include "Platform/CommandPathVariable.h"

#include <QString>

namespace kavra {

// The program a user runs for Kavra's command line: the small `kavra` front
// that started this application (it names itself in KAVRA_COMMAND_PATH when
// it hands over), else this executable. What a key binding or an autostart
// entry should run.
QString commandLineProgramPath();

// Reads and removes KAVRA_COMMAND_PATH, so that our own children never take
// it up. The entry, before any thread exists.
void takeCommandLineProgramFromEnvironment();

}  // namespace kavra
