#pragma once

#include <QString>

namespace kavra {

// What the process prints by default: warnings and errors only. Debug and
// info lines (the monitor's heartbeat, a line per clipboard change, each
// write) come back with KAVRA_DEBUG=1, or per category with QT_LOGGING_RULES,
// which Qt applies over these rules. An automated run keeps Qt's defaults:
// its trace is what the harness reads.
QString defaultLoggingRules(bool debugRequested, bool automatedRun);

// Installs the rules for this process: KAVRA_DEBUG set to anything but "" or
// "0" asks for debug output.
void installDefaultLoggingRules(bool automatedRun);

}  // namespace kavra
