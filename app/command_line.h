// The program's command line: no argument opens the window;
// --check-in-now runs the day's check-in once without one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ck {

enum class Command { window, check_in_now, help, version, unknown };

// The arguments after the program's name, as UTF-8.
Command parse_command_line(const std::vector<std::string>& arguments);

// What --help prints (and an unknown argument, on standard error).
std::string usage_text();
// What --version prints.
std::string version_text();

// The exit codes of --check-in-now.
inline constexpr int kExitBothSucceeded = 0;
inline constexpr int kExitOneFailed = 1;
inline constexpr int kExitCouldNotRun = 2;

}  // namespace ck
