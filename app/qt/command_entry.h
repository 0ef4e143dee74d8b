// The command-line entry on Linux, decided before any Qt GUI object exists:
// --help, --version and --check-in-now print and end without a display.
#pragma once

#include <optional>

namespace ck {

// The exit code when the command line asks for something other than the
// window; nullopt when the window is to open.
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace ck
