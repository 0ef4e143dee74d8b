/*
 * Starts the program under test and an Xvfb server as forked children, each set by
 * PR_SET_PDEATHSIG to be killed if the test process dies. Program builds the child's environment,
 * sends its output to the log, moves into the binary's folder and execs. It keeps pid_ until kill,
 * exited or the destructor reaps the child. wait polls exited through wait_for, and terminate
 * sends SIGTERM before waiting. VirtualDisplay reads the display number that Xvfb writes to a
 * pipe.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/support.h"

extern char** environ;

namespace ck::testing {

namespace fs = std::filesystem;

std::string faketime_library() {
  // The first path that exists is returned. When none exists the result is empty, so the child
  // gets an empty LD_PRELOAD.
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketimeMT.so.1",
                           "/usr/lib/faketime/libfaketimeMT.so.1", "/usr/local/lib/faketime/libfaketimeMT.so.1"})
    if (fs::exists(path)) return path;
  return {};
}

// libfaketime is preloaded straight into the program (the faketime command
// would stand between the test and the program's signals).
Program::Program(const fs::path& binary, const fs::path& log, const std::string& fake_start,
                 const ProgramOptions& options) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    // These inherited variables are dropped so that each one appears only once in the environment,
    // with the value appended below.
    if (v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("TZ=", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 ||
        v.rfind("FAKETIME", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
        v.rfind("XAUTHORITY=", 0) == 0)
      continue;
    if (options.without_display && (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0)) continue;
    env_strings.emplace_back(v);
  }
  // This reads the test process's own environment, so the caller's ASAN options survive the filter
  // above. For example, "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
  const char* asan = std::getenv("ASAN_OPTIONS");
  env_strings.push_back("LD_PRELOAD=" + faketime_library());
  env_strings.push_back("FAKETIME=" + fake_start);
  // Qt's timers and libcurl's timeouts keep the real monotonic clock.
  env_strings.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  // A named display wins over without_display. With without_display and no display,
  // QT_QPA_PLATFORM stays unset.
  if (!options.display.empty()) {
    env_strings.push_back("QT_QPA_PLATFORM=xcb");
    env_strings.push_back("DISPLAY=" + options.display);
  } else if (!options.without_display) {
    env_strings.push_back("QT_QPA_PLATFORM=offscreen");
  }
  env_strings.push_back("TZ=UTC");
  // libfaketime comes ahead of a sanitizer runtime.
  env_strings.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                        "verify_asan_link_order=0");
  // These pointers point into env_strings' buffers, so env_strings must not change before execve.
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string program = binary.string();
  std::string folder = binary.parent_path().string();
  std::string log_path = log.string();
  std::string error_path = options.error_log.string();
  std::vector<std::string> argument_strings = options.arguments;
  std::vector<char*> argv{program.data()};
  for (auto& a : argument_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The parent's pid is taken before fork so the child can notice a parent that died before prctl
  // took effect.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent is already gone, the death signal would never come, so the child exits with
    // 127.
    if (::getppid() != parent) ::_exit(127);
    // O_CLOEXEC closes the original descriptor at exec, but the dup2 copies on 1 and 2 survive. If
    // open fails, the inherited streams stay.
    const int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // This second dup2 on 2 replaces the log for standard error only.
    if (!error_path.empty()) {
      const int err = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (err >= 0) ::dup2(err, 2);
    }
    // A failed chdir or execve ends the child with 127, which wait reports as the exit code in the
    // status.
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), env.data());
    ::_exit(127);
  }
}

Program::~Program() { kill(); }

// Xvfb names the display it took on a pipe (-displayfd) once it accepts
// connections.
VirtualDisplay::VirtualDisplay() {
  int ready[2];
  // If the pipe fails, pid_ stays -1 and name_ stays empty.
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  const std::string fd = std::to_string(ready[1]);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::fcntl(ready[1], F_SETFD, 0);  // Xvfb writes into it
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // The parent closes its write end, so read returns end-of-file if Xvfb dies without writing.
  // Bytes are collected up to a newline: "1\n" gives ":1".
  std::string number;
  char c = 0;
  while (pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  if (!number.empty()) name_ = ":" + number;
}

// SIGTERM lets Xvfb shut down; waitpid then reaps it.
VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Program::kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // With pid_ at -1, later kill calls do nothing and exited returns true.
    pid_ = -1;
  }
}

bool Program::exited() {
  if (pid_ <= 0) return true;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs, or -1 on error; both cases count as not
  // exited.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = status;
  pid_ = -1;
  return true;
}

int Program::wait(std::chrono::milliseconds patience) {
  // The result is the raw wait status stored by exited, or -1 when patience runs out first.
  return wait_for([this] { return exited(); }, patience) ? status_ : -1;
}

int Program::terminate(std::chrono::seconds patience) {
  // No signal is sent when nothing runs; wait then returns status_ at once.
  if (pid_ > 0) ::kill(pid_, SIGTERM);
  return wait(patience);
}

}  // namespace ck::testing
