#pragma once

namespace kavra {

// Where the `kavra` front names itself for the application it hands over to
// (CommandLineProgram), without Qt.
inline constexpr const char* kCommandPathVariable = "KAVRA_COMMAND_PATH";

}  // namespace kavra
