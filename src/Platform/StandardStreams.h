#pragma once

namespace kavra {

// Whether this process's standard output goes to a terminal.
bool standardOutputIsTerminal();

}  // namespace kavra
