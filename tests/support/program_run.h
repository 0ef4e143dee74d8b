// Starting the program binary of this build as a user would: in a folder of
// its own, offscreen, under a clock (libfaketime) that reaches the lists'
// start-up time 0:0:0 a few seconds after the start.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/types.h"
#include "tests/support/fake_service.h"

namespace ck::testing {

// A clock start a few seconds before midnight, and the stamp of the run at
// midnight.
inline constexpr char kFakeStart[] = "@2026-12-11 23:59:56";
inline const RunStamp kRunStamp{"2026/12/12 0:00:0", ""};

// libfaketime's library, or "" when it is not installed.
std::string faketime_library();

// "<stamp><words>\r\n" lines, and nothing else, with the stamp of the run
// at midnight.
inline void expect_run_lines(const std::string& bytes, const std::vector<Text>& words) {
  expect_run_lines(bytes, 0, words, kRunStamp);
}

// An X server of the test's own (Xvfb, on the first free display), for a
// program whose window is to be handled as on a desktop.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N"; "" when Xvfb could not be started.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct ProgramOptions {
  std::vector<std::string> arguments{};
  // No display at all: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset
  // (instead of the offscreen platform).
  bool without_display = false;
  // Standard error into a file of its own instead of `log`.
  std::filesystem::path error_log{};
  // The X display (":N") to show the window on; "" for the offscreen platform.
  std::string display{};
};

class Program {
 public:
  // Starts `binary` in its own folder under the fake clock, its output into
  // `log`: offscreen, or on the X display `options.display` when one is named. It
  // gets SIGKILL should the test die first.
  Program(const std::filesystem::path& binary, const std::filesystem::path& log,
          const std::string& fake_start = kFakeStart, const ProgramOptions& options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool exited();
  // The wait status once the program has ended by itself (-1 when it did
  // not within `patience`).
  int wait(std::chrono::milliseconds patience);
  // SIGTERM, then the wait status (-1 when it did not end in time).
  int terminate(std::chrono::seconds patience);
  // SIGKILL, and the process is reaped.
  void kill();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

template <class Done>
bool wait_for(Done done, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace ck::testing
