// The command-line entry on Windows, decided before any window exists:
// --help, --version and --check-in-now print to the console of the program
// that started this one (or to the handles it was given) and end.
#pragma once

#include <optional>

namespace ck {

// The exit code when the command line asks for something other than the
// window; nullopt when the window is to open.
std::optional<int> run_command_line();

}  // namespace ck
