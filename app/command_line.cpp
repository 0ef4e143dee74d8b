/*
 * Turns the arguments after the program's name into one Command and supplies the texts that --help
 * and --version print; the caller acts on the Command and picks the exit code.
 */
#include "app/command_line.h"

#ifndef CK_VERSION
// Used when the build does not define CK_VERSION, so the version text then reads "vipcheckin 0".
#define CK_VERSION "0"
#endif

namespace ck {

// At most one argument is accepted: none opens the window, and two or more are unknown even when
// each would be valid alone, e.g. "--help --version".
Command parse_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Command::window;
  if (arguments.size() > 1) return Command::unknown;
  const std::string_view a = arguments[0];
  if (a == "--check-in-now") return Command::check_in_now;
  if (a == "--help" || a == "-h") return Command::help;
  if (a == "--version") return Command::version;
  return Command::unknown;
}

std::string usage_text() {
  return "Usage: vipcheckin [--check-in-now | --help | --version]\n"
         "\n"
         "  (no argument)    open the window, which checks in every day at the chosen time\n"
         "  --check-in-now   check in once now, without a window: the session refresh,\n"
         "                   both check-ins and the notice, with the settings file and\n"
         "                   the result file beside the program; the log goes to\n"
         "                   standard output\n"
         "  --help           print this text\n"
         "  --version        print the version\n"
         "\n"
         "Exit status of --check-in-now: 0 both check-ins succeeded, 1 one of them did\n"
         "not, 2 it could not run (no settings file, an empty cookie, or a copy of the\n"
         "program already running in this folder).\n";
}

std::string version_text() { return "vipcheckin " CK_VERSION "\n"; }

}  // namespace ck
