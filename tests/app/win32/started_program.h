// vipcheckin.exe of this build started as a user or a scheduled task starts
// it, with arguments and, where a test reads them, its standard output and
// error into pipes; killed if the test leaves it running.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace ck::testing {

class StartedProgram {
 public:
  // `arguments` follow the quoted program path on the command line.
  // `capture`: standard output and error go to pipes that output() reads.
  StartedProgram(const std::filesystem::path& exe, const std::wstring& arguments = L"", bool capture = false);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool started() const { return started_; }
  bool running() const;
  // The exit code once it ended within `ms`; STILL_ACTIVE otherwise.
  DWORD exit_code(DWORD ms) const;
  // Its visible main window within `ms`, or nullptr.
  HWND wait_for_window(DWORD ms) const;
  // Everything written to standard output and to standard error so far
  // (call after it ended), as bytes.
  std::string output();
  std::string errors();
  void kill();

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  HANDLE out_read_ = nullptr;
  HANDLE err_read_ = nullptr;
};

// Runs `command_line` (a program of the prefix, e.g. reg.exe) to its end and
// answers its standard output.
std::string run_and_read(const std::wstring& command_line);

}  // namespace ck::testing
