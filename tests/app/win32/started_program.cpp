/*
 * Starts a program as a child process in its own folder and watches it: whether it runs, its exit
 * code, and its visible window of one class. With capture set, its standard output and error go to
 * two pipes whose read ends the object keeps. The destructor kills a child still running and
 * closes every handle it holds. output() and errors() read until the child's write ends close, so
 * they block while it runs. run_and_read starts a command line with both streams on one pipe,
 * reads everything, then waits for the end.
 */
#include "started_program.h"

namespace ck::testing {
namespace {

constexpr wchar_t kWindowClass[] = L"VipCheckinMainWindow";

bool make_pipe(HANDLE* read, HANDLE* write) {
  // Both pipe handles start inheritable so the child receives the write end; the read end's
  // inheritance is then cleared so it stays with this process only.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  if (!::CreatePipe(read, write, &inherit, 0)) return false;
  ::SetHandleInformation(*read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

std::string drain(HANDLE read) {
  std::string all;
  char buffer[4096];
  DWORD n = 0;
  while (read && ::ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) all.append(buffer, n);
  return all;
}

}  // namespace

StartedProgram::StartedProgram(const std::filesystem::path& exe, const std::wstring& arguments, bool capture) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HANDLE out_write = nullptr;
  HANDLE err_write = nullptr;
  // If either pipe fails, the child keeps its own standard handles; any write end already made is
  // still closed below.
  if (capture && make_pipe(&out_read_, &out_write) && make_pipe(&err_read_, &err_write)) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
  }
  std::wstring command = L"\"" + exe.wstring() + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  const std::wstring folder = exe.parent_path().wstring();
  started_ = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, capture ? TRUE : FALSE, 0, nullptr,
                              folder.c_str(), &startup, &process_) != 0;
  // Only the child holds the write ends now, so a read ends when it does.
  if (out_write) ::CloseHandle(out_write);
  if (err_write) ::CloseHandle(err_write);
}

StartedProgram::~StartedProgram() {
  if (started_) {
    if (running()) kill();
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  if (out_read_) ::CloseHandle(out_read_);
  if (err_read_) ::CloseHandle(err_read_);
}

// A zero timeout only polls: WAIT_TIMEOUT means the process handle is not yet signalled.
bool StartedProgram::running() const { return started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

DWORD StartedProgram::exit_code(DWORD ms) const {
  DWORD code = STILL_ACTIVE;
  if (started_ && ::WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

HWND StartedProgram::wait_for_window(DWORD ms) const {
  struct Search {
    DWORD pid;
    HWND found;
  };
  const ULONGLONG end = ::GetTickCount64() + ms;
  for (;;) {
    Search search{process_.dwProcessId, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
          auto* s = reinterpret_cast<Search*>(l);
          DWORD pid = 0;
          ::GetWindowThreadProcessId(h, &pid);
          wchar_t name[64] = {};
          ::GetClassNameW(h, name, 64);
          if (pid != s->pid || std::wstring(name) != kWindowClass || !::IsWindowVisible(h)) return TRUE;
          s->found = h;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    // An ended process stops the search early instead of waiting out `ms`; the deadline is checked
    // after each enumeration, so a window that appears just before the deadline is still found.
    if (!running() || ::GetTickCount64() > end) return nullptr;
    ::Sleep(50);
  }
}

std::string StartedProgram::output() { return drain(out_read_); }
std::string StartedProgram::errors() { return drain(err_read_); }

void StartedProgram::kill() {
  ::TerminateProcess(process_.hProcess, 9);
  ::WaitForSingleObject(process_.hProcess, 10000);
}

std::string run_and_read(const std::wstring& command_line) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!make_pipe(&read, &write)) return {};
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION process{};
  std::wstring command = command_line;
  const bool ok = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &process) != 0;
  ::CloseHandle(write);
  std::string all;
  if (ok) {
    all = drain(read);
    ::WaitForSingleObject(process.hProcess, 30000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(read);
  return all;
}

}  // namespace ck::testing
