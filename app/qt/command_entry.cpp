/*
 * Decides the command line before any GUI object exists: help and version print to standard
 * output, an unknown argument prints the usage to standard error, and --check-in-now claims the
 * folder's guard and runs HeadlessRun, whose GBK log and problem lines are written as UTF-8.
 */
#include "app/qt/command_entry.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/literals.h"
#include "app/qt/single_copy.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace ck {
namespace {

// GBK lines to UTF-8, with the log's CR LF as a terminal's LF.
void write_utf8(std::FILE* stream, std::string_view gbk) {
  std::string utf8 = platform::gbk_to_utf8_edge(gbk);
  std::string lines;
  lines.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) lines.push_back(utf8[i]);
  std::fwrite(lines.data(), 1, lines.size(), stream);
  std::fflush(stream);
}

int check_in_now(int argc, char** argv) {
  // Core only: the guard's local socket needs an application object, the
  // GUI platform is never loaded.
  QCoreApplication core(argc, argv);
  SingleCopy single_copy(platform::program_folder());
  const auto err = [](std::string_view line) {
    write_utf8(stderr, line);
    std::fputc('\n', stderr);
  };
  // The guard is claimed before HeadlessRun reads anything, since run() expects no other copy in
  // the folder; a copy that answers ends this with exit code 2.
  if (!single_copy.claim()) {
    err(literals::copy_running());
    return kExitCouldNotRun;
  }
  HeadlessRun run([](std::string_view line) { write_utf8(stdout, line); }, err);
  return run.run();
}

}  // namespace

std::optional<int> run_command_line(int argc, char** argv) {
  // Skips argv[0], the program's name; with argc 0 the range is empty and the window opens.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (parse_command_line(arguments)) {
    case Command::window: return std::nullopt;
    case Command::help: std::fputs(usage_text().c_str(), stdout); return 0;
    case Command::version: std::fputs(version_text().c_str(), stdout); return 0;
    case Command::check_in_now: return check_in_now(argc, argv);
    case Command::unknown: break;
  }
  std::string given;
  for (const std::string& a : arguments) given += " " + a;
  std::fputs(("vipcheckin: cannot take the arguments" + given + "\n\n" + usage_text()).c_str(), stderr);
  return kExitCouldNotRun;
}

}  // namespace ck
