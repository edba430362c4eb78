/*
 * Counts as a terminal only when isatty answers 1, so an error reads as no.
 */
#include "Platform/StandardStreams.h"

#include <unistd.h>

namespace kavra {

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace kavra
